#include "support/SlowCrowd.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace testsupport {

SlowCrowd::SlowCrowd(const std::string& address, int port, std::size_t count, const std::string& opening,
                     std::string drip)
    : drip_(std::move(drip)), startedAt_(Clock::now()) {
    for (std::size_t i = 0; i < count; ++i) {
        connections_.push_back(std::make_unique<RawConnection>(address, port));
        if (connections_.back()->connected() && connections_.back()->send(opening))
            ++started_;
    }
}

void SlowCrowd::drip() {
    if (drip_.empty())
        return;
    const std::string_view next = std::string_view(drip_).substr(dripped_++ % drip_.size(), 1);
    for (const auto& connection : connections_)
        if (connection->connected() && !connection->send(next))
            connection->close();
}

std::size_t SlowCrowd::stillOpen() {
    std::size_t open = 0;
    char chunk[4096];
    for (const auto& connection : connections_) {
        while (connection->connected()) {
            pollfd p{connection->fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                break;
            const ssize_t n = ::recv(connection->fd(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                break;
            if (n <= 0)
                connection->close();
        }
        open += connection->connected() ? 1 : 0;
    }
    return open;
}

void SlowCrowd::waitForNews(std::chrono::milliseconds wait) {
    std::vector<pollfd> open;
    for (const auto& connection : connections_)
        if (connection->connected())
            open.push_back({connection->fd(), POLLIN, 0});
    ::poll(open.data(), open.size(), static_cast<int>(wait.count()));
}

AmidTheCrowd askAmid(SlowCrowd& crowd, const std::string& address, int port, const std::string& request,
                     std::chrono::milliseconds pace, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    AmidTheCrowd outcome;
    const Clock::time_point end = Clock::now() + limit;
    RawConnection client(address, port);
    if (!client.send(request))
        return outcome;
    std::string reply;
    char chunk[4096];
    while (Clock::now() < end) {
        pollfd p{client.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(pace.count()));
        if (ready < 0 && errno != EINTR)
            return outcome;
        if (ready <= 0) {
            crowd.drip();
            continue;
        }
        const ssize_t n = ::recv(client.fd(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Closed without a reply.
        if (n <= 0)
            return outcome;
        reply.append(chunk, static_cast<std::size_t>(n));
        if (reply.find("\r\n\r\n") != std::string::npos) {
            outcome.status = httpStatus(reply);
            outcome.servedAfter = Clock::now() - crowd.startedAt();
            break;
        }
    }
    if (outcome.status == 0)
        return outcome;
    while (crowd.stillOpen() > 0 && Clock::now() < end) {
        crowd.waitForNews(pace);
        crowd.drip();
    }
    outcome.crowdClosed = crowd.stillOpen() == 0;
    return outcome;
}

} // namespace testsupport
