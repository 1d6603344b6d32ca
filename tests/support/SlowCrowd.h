#pragma once
// Many loopback clients that hold a server's workers as slow or hostile clients do: each sends an opening
// (part of a request head, or a whole head and the start of a long body) and then one byte more each time
// the crowd drips, never finishing. Every wait is for an event with a deadline.

#include "support/RawConnection.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class SlowCrowd {
public:
    using Clock = std::chrono::steady_clock;

    // count connections that each send opening at once; drips send one byte of drip after another.
    SlowCrowd(const std::string& address, int port, std::size_t count, const std::string& opening,
              std::string drip = "s");

    // How many connected and sent their opening.
    std::size_t started() const { return started_; }
    // When the first opening was sent.
    Clock::time_point startedAt() const { return startedAt_; }
    // One more byte on every connection the server has not closed.
    void drip();
    // The connections the server has not closed, noticed without waiting (what it sent is dropped).
    std::size_t stillOpen();
    // Waits until the server sends something on or closes one of the open connections, or wait passes.
    void waitForNews(std::chrono::milliseconds wait);

private:
    std::vector<std::unique_ptr<RawConnection>> connections_;
    std::string drip_;
    std::size_t dripped_ = 0;
    std::size_t started_ = 0;
    Clock::time_point startedAt_;
};

// What became of a client that asked amid a crowd.
struct AmidTheCrowd {
    // The reply's status (0: none came within the limit).
    int status = 0;
    // From the crowd's first bytes to the reply's head.
    std::chrono::steady_clock::duration servedAfter{};
    // Whether the server closed every connection of the crowd within the limit.
    bool crowdClosed = false;
};

// Sends request on a new connection while the crowd drips a byte every pace (each of the crowd's reads
// ends well within the server's read time-out), waits for the reply's head, then, dripping on, for the
// server to close every connection of the crowd; both within limit from the start.
AmidTheCrowd askAmid(SlowCrowd& crowd, const std::string& address, int port, const std::string& request,
                     std::chrono::milliseconds pace, std::chrono::milliseconds limit);

} // namespace testsupport
