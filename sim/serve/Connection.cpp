/*
 * Finds a request's socket by walking the process's open descriptors and comparing both ends of
 * each IPv4 connection with the addresses httplib recorded. Dropping a connection starts from that
 * search and does nothing when it fails. The check for a departed client takes a descriptor
 * instead, and reads a negative one as not gone.
 */
#include "serve/Connection.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

namespace simserve {

namespace {

bool endsAre(const sockaddr_in& end, const std::string& address, int port) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &end.sin_addr, text, sizeof text);
    return ntohs(end.sin_port) == port && address == text;
}

} // namespace

bool isLoopbackAddress(const char* address) {
    in_addr a{};
    return address && ::inet_pton(AF_INET, address, &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

int connectionSocket(const httplib::Request& request) {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int found = -1;
    while (const dirent* item = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(item->d_name, &end, 10);
        // Passes over "." and "..", which are no numbers, and the descriptor this listing itself
        // holds open.
        if (end == item->d_name || *end != '\0' || fd == ::dirfd(folder))
            continue;
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET)
            continue;
        // getsockname has written the length it used into size, so it is set afresh.
        size = sizeof peer;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;
        if (endsAre(local, request.local_addr, request.local_port) &&
            endsAre(peer, request.remote_addr, request.remote_port)) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

void dropConnection(const httplib::Request& request) {
    const int fd = connectionSocket(request);
    if (fd < 0)
        return;
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(fd, SHUT_RDWR);
}

bool clientGone(int socket) {
    if (socket < 0)
        return false;
    pollfd p{socket, POLLRDHUP, 0};
    // A zero time-out makes this a glance, never a wait. POLLRDHUP also reports a peer that has
    // only shut down its sending side.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

} // namespace simserve
