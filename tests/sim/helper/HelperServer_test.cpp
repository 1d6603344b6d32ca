// One connection of the helper, served in this process with the clock in virtual time: a
// connection that sends nothing is closed once its first request is late, one that has spoken is
// kept however long it then stays quiet.

#include "HelperServer.h"

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace {

namespace wire = mac::HelperWire;

// Whether the helper's end closed: waits for that event up to the real time given.
bool serverClosed(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

bool answersItsName(int fd) {
    if (wire::writeFrame(fd, wire::makeRequest("GetName", {}), mac::Clock::kForever) != wire::IoStatus::Ok)
        return false;
    mac::Value reply;
    return wire::readFrame(fd, &reply, mac::Clock::kForever) == wire::IoStatus::Ok && reply.isString();
}

TEST(HelperServer, ASilentConnectionIsClosedWhenItsFirstRequestIsLateAndASpeakingOneIsKept) {
    testsupport::TempRoot root;
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    const struct {
        const char* name;
        bool speaksFirst;
    } cases[] = {
        {"says nothing", false},
        {"asks once, then stays quiet", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        auto served = std::async(std::launch::async, [fd = pair[0]] { helper::serveConnection(fd); });
        if (c.speaksFirst) {
            ASSERT_TRUE(answersItsName(pair[1]));
            mac::Clock::advance(helper::kFirstRequestTimeoutMs + 1);
            EXPECT_TRUE(answersItsName(pair[1]));
        } else {
            // The serving thread may take its deadline only after time moved on once: time moves
            // again until the connection closes, or it is plainly kept.
            bool closed = false;
            for (int round = 0; round < 20 && !closed; ++round) {
                mac::Clock::advance(helper::kFirstRequestTimeoutMs + 1);
                closed = serverClosed(pair[1], 3000);
            }
            EXPECT_TRUE(closed);
        }
        // Gone from this side too, so the connection ends whatever the helper did.
        ::shutdown(pair[1], SHUT_RDWR);
        EXPECT_EQ(served.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        ::close(pair[1]);
    }
}

} // namespace
