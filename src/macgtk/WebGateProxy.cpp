#include "macgtk/WebGateProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include "mac/HttpGate.h"

namespace macgtk {

namespace {

std::atomic<std::uint64_t> refused{0};

constexpr std::size_t kLargestHead = 64 * 1024;

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The request head (through the blank line) and whatever came after it.
std::optional<std::pair<std::string, std::string>> readHead(int fd) {
    std::string buffer;
    char chunk[4096];
    while (buffer.size() < kLargestHead) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (const std::size_t end = buffer.find("\r\n\r\n"); end != std::string::npos)
            return std::pair{buffer.substr(0, end + 4), buffer.substr(end + 4)};
    }
    return std::nullopt;
}

// A connected socket to "<loopback ip>:<port>"; -1 for anything else.
int connectLoopback(const std::string& endpoint) {
    const std::size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos || !mac::HttpGate::isLoopbackAddress(endpoint.substr(0, colon)))
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const unsigned long port = std::strtoul(endpoint.c_str() + colon + 1, nullptr, 10);
    if (port == 0 || port > 65535 || inet_pton(AF_INET, endpoint.substr(0, colon).c_str(), &address.sin_addr) != 1)
        return -1;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies both ways until both sides have finished.
void relay(int a, int b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    bool open[2] = {true, true};
    char chunk[16384];
    while (open[0] || open[1]) {
        for (int i = 0; i < 2; ++i)
            fds[i].events = open[i] ? POLLIN : 0;
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || !writeAll(fds[1 - i].fd, chunk, static_cast<std::size_t>(n))) {
                open[i] = false;
                ::shutdown(fds[1 - i].fd, SHUT_WR);
            }
        }
    }
}

// The head with the request line's target in origin form and one request per connection.
std::string originFormHead(const std::string& head, const std::string& method, const std::string& path,
                           const std::string& version) {
    std::string out = method + " " + path + " " + version + "\r\n";
    std::size_t line = head.find("\r\n") + 2;
    while (line < head.size()) {
        const std::size_t end = head.find("\r\n", line);
        const std::string header = head.substr(line, end - line);
        line = end + 2;
        if (header.empty())
            break;
        const std::string name = header.substr(0, header.find(':'));
        if (g_ascii_strcasecmp(name.c_str(), "Connection") == 0 ||
            g_ascii_strcasecmp(name.c_str(), "Proxy-Connection") == 0 ||
            g_ascii_strcasecmp(name.c_str(), "Keep-Alive") == 0)
            continue;
        out += header + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

void serve(int client) {
    const auto head = readHead(client);
    if (!head)
        return;
    const std::string& text = head->first;
    const std::string requestLine = text.substr(0, text.find("\r\n"));
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    auto refuse = [&] {
        ++refused;
        static constexpr char kForbidden[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        writeAll(client, kForbidden, sizeof kForbidden - 1);
    };
    if (firstSpace == std::string::npos || lastSpace == firstSpace)
        return refuse();
    const std::string method = requestLine.substr(0, firstSpace);
    const std::string target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string version = requestLine.substr(lastSpace + 1);
    const bool tunnel = method == "CONNECT";
    const std::string url = tunnel ? "https://" + target + "/" : target;
    const mac::HttpDestination destination = mac::HttpGate::resolve(url.c_str());
    if (!destination.allowed || destination.connectTo.empty())
        return refuse();
    const int upstream = connectLoopback(destination.connectTo);
    if (upstream < 0)
        return refuse();
    bool sent = false;
    if (tunnel) {
        static constexpr char kEstablished[] = "HTTP/1.1 200 Connection Established\r\n\r\n";
        sent = writeAll(client, kEstablished, sizeof kEstablished - 1);
    } else {
        // The path starts at the first slash after "scheme://authority".
        const std::size_t authority = url.find("://");
        const std::size_t slash = authority == std::string::npos ? std::string::npos : url.find('/', authority + 3);
        const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
        const std::string forwarded = originFormHead(text, method, path, version);
        sent = writeAll(upstream, forwarded.data(), forwarded.size());
    }
    if (sent && writeAll(upstream, head->second.data(), head->second.size()))
        relay(client, upstream);
    ::close(upstream);
}

gboolean onRun(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer) {
    // GIO keeps its sockets non-blocking; this thread reads and writes the descriptor itself, blocking.
    const int fd = g_socket_get_fd(g_socket_connection_get_socket(connection));
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        serve(fd);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}

} // namespace

WebGateProxy& WebGateProxy::shared() {
    static WebGateProxy* const proxy = new WebGateProxy();
    return *proxy;
}

std::uint64_t WebGateProxy::refusedRequests() {
    return refused.load();
}

WebGateProxy::WebGateProxy() {
    // Kept for the life of the process, as the web engine's context that points at it.
    GSocketService* service = g_threaded_socket_service_new(16);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                      nullptr, &bound, nullptr)) {
        url_ = "http://127.0.0.1:" + std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound)));
        g_object_unref(bound);
        g_signal_connect(service, "run", G_CALLBACK(onRun), nullptr);
        g_socket_service_start(service);
    }
    g_object_unref(address);
    g_object_unref(loopback);
}

} // namespace macgtk
