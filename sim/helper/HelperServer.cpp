#include "HelperServer.h"

#include "HelperCommands.h"

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "mac/Journal.h"

#include <unistd.h>

namespace helper {

void serveConnection(int fd) {
    if (!mac::HelperWire::peerCredentialsAllowed(mac::HelperWire::peerUserID(fd), ::geteuid())) {
        auto uid = mac::HelperWire::peerUserID(fd);
        mac::Journal::record("HelperPeerRefused",
                             mac::Value::dictionary({{"PeerUID", uid ? static_cast<long long>(*uid) : -1LL}}));
        ::close(fd);
        return;
    }
    // What this client located (its Wi-Fi tool) lives as long as its connection.
    Session session;
    session.peer = mac::HelperWire::peerProcessID(fd).value_or(-1);
    const mac::HelperWire::FrameLimits limits{mac::HelperWire::kMaxRequestBytes, mac::HelperWire::kFrameTimeoutMs};
    // A client keeps its connection between requests for as long as it runs; only the first
    // request has a deadline.
    std::uint64_t idleDeadline = mac::Clock::monotonicMs() + kFirstRequestTimeoutMs;
    for (;;) {
        mac::Value request;
        if (mac::HelperWire::readFrame(fd, &request, idleDeadline, limits) != mac::HelperWire::IoStatus::Ok)
            break;
        idleDeadline = mac::Clock::kForever;
        std::string selector;
        Arguments arguments;
        if (!mac::HelperWire::parseRequest(request, &selector, &arguments))
            break;
        mac::Value reply = handleMessage(session, selector, arguments);
        const std::uint64_t deadline = mac::Clock::monotonicMs() + mac::HelperWire::kFrameTimeoutMs;
        if (mac::HelperWire::writeFrame(fd, reply, deadline) != mac::HelperWire::IoStatus::Ok)
            break;
    }
    ::close(fd);
}

} // namespace helper
