// sim-helper: the privileged helper stand-in, started by the job-blessing stand-in.
// It serves the helper's Mach service on a socket under the platform root ($RS_PLATFORM_ROOT),
// answers only peers of its own user, and ends when its socket is taken over or the root goes away, and, started
// in a set-up that ./run started (RS_RUN_LOCK, handed on by Setup), once no process holds the run's lock.

#include "HelperCommands.h"
#include "HelperServer.h"

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "world/RunLock.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Connections served at once; more are closed as they come, so a flood of idle or half-sent
// frames cannot hold every thread and byte the helper has (a silent one leaves after
// helper::kFirstRequestTimeoutMs).
constexpr int kMaxConnections = 32;
std::atomic<int> gConnections{0};

void acceptClient(int fd) {
    if (gConnections.fetch_add(1) >= kMaxConnections) {
        gConnections.fetch_sub(1);
        ::close(fd);
        return;
    }
    std::thread([fd] {
        helper::serveConnection(fd);
        gConnections.fetch_sub(1);
    }).detach();
}

ino_t socketInode(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The helper never needs root: started as root, it becomes the owner of the platform root. A root
// that belongs to root itself (a container running everything as root) leaves it as it is: it then
// has no more rights than the client that started it.
bool dropRootPrivileges() {
    if (::geteuid() != 0)
        return true;
    struct stat st {};
    if (::stat(mac::PlatformRoot::path().c_str(), &st) != 0) {
        std::fprintf(stderr, "sim-helper: no platform root\n");
        return false;
    }
    if (st.st_uid == 0)
        return true;
    if (::setgid(st.st_gid) != 0 || ::setuid(st.st_uid) != 0 || ::geteuid() == 0) {
        std::fprintf(stderr, "sim-helper: cannot give up root\n");
        return false;
    }
    return true;
}

} // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit fails with EFBIG and is answered as a failure.
    ::signal(SIGXFSZ, SIG_IGN);
    if (!dropRootPrivileges())
        return 1;
    std::string error;
    int listener = mac::HelperWire::listenOnService(helper::kHelperServiceName, &error);
    if (listener < 0) {
        std::fprintf(stderr, "sim-helper: %s\n", error.c_str());
        return 1;
    }
    const auto socketPath = mac::HelperWire::socketPath(helper::kHelperServiceName);
    const ino_t ours = socketInode(socketPath);
    mac::Journal::record("HelperStarted", mac::Value::dictionary({{"Service", helper::kHelperServiceName}}));

    auto lastCheck = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p{listener, POLLIN, 0};
        int rc = ::poll(&p, 1, 200);
        if (rc > 0 && (p.revents & POLLIN)) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                acceptClient(fd);
        }
        // Housekeeping on the host's clock: a helper whose root was removed, whose service was
        // taken over by a newer helper, or whose run is gone with its guard has nobody left to serve.
        auto now = std::chrono::steady_clock::now();
        if (now - lastCheck > std::chrono::milliseconds(500)) {
            lastCheck = now;
            if (socketInode(socketPath) != ours || !sim::startingRunLives())
                return 0;
        }
    }
}
