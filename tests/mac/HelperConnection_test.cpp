// The helper connection's wire: frames, requests with nil arguments, the peer check, deep roots,
// what a client sees of a peer that breaks the protocol, and virtual time while the helper works.

#include <gtest/gtest.h>

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

using mac::Value;
namespace wire = mac::HelperWire;

struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    int fds[2] = {-1, -1};
};

std::uint64_t soon() {
    return mac::Clock::monotonicMs() + 5000;
}

TEST(HelperWireTest, RequestsKeepNilArgumentsInPlace) {
    Value request = wire::makeRequest("wvt_DidezezTo:withPassword:", {Value("Net"), Value()});
    SocketPair pair;
    ASSERT_EQ(wire::writeFrame(pair.fds[0], request, soon()), wire::IoStatus::Ok);
    Value received;
    ASSERT_EQ(wire::readFrame(pair.fds[1], &received, soon()), wire::IoStatus::Ok);
    std::string selector;
    std::vector<Value> arguments;
    ASSERT_TRUE(wire::parseRequest(received, &selector, &arguments));
    EXPECT_EQ(selector, "wvt_DidezezTo:withPassword:");
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], Value("Net"));
    EXPECT_TRUE(arguments[1].isNull());
}

TEST(HelperWireTest, BadFramesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        wire::IoStatus expected;
    } cases[] = {
        {"empty frame", std::string("\0\0\0\0", 4), wire::IoStatus::Malformed},
        {"oversized", std::string("\x7f\xff\xff\xff", 4), wire::IoStatus::Malformed},
        {"not a property list", std::string("\0\0\0\3abc", 7), wire::IoStatus::Malformed},
        {"cut short",
         std::string("\0\0\0\x10"
                     "abc",
                     7),
         wire::IoStatus::Closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        ASSERT_EQ(::write(pair.fds[0], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::shutdown(pair.fds[0], SHUT_WR);
        Value v;
        EXPECT_EQ(wire::readFrame(pair.fds[1], &v, soon()), c.expected);
    }
    std::string selector;
    std::vector<Value> arguments;
    EXPECT_FALSE(wire::parseRequest(Value("GetName"), &selector, &arguments));
    EXPECT_FALSE(
        wire::parseRequest(Value::dictionary({{"Selector", "x"}, {"ArgumentCount", 1000}}), &selector, &arguments));
}

TEST(HelperWireTest, AFrameMustArriveWithinItsOwnDeadlineOnceItHasBegun) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    const wire::FrameLimits limits{wire::kMaxRequestBytes, wire::kFrameTimeoutMs};
    auto readAsync = [&](int fd) {
        return std::async(std::launch::async, [fd, limits] {
            Value v;
            return wire::readFrame(fd, &v, mac::Clock::kForever, limits);
        });
    };
    // Waiting for a frame to begin is not the frame's time.
    SocketPair idle;
    auto waiting = readAsync(idle.fds[1]);
    mac::Clock::advance(10 * wire::kFrameTimeoutMs);
    EXPECT_NE(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::ready);
    ASSERT_EQ(wire::writeFrame(idle.fds[0], Value("late but whole"), soon()), wire::IoStatus::Ok);
    EXPECT_EQ(waiting.get(), wire::IoStatus::Ok);

    // A header alone, announcing a body that never comes, times out on the clock seam.
    SocketPair half;
    const std::string header = std::string("\x00\x10\x00\x00", 4) + "abc";
    ASSERT_EQ(::write(half.fds[0], header.data(), header.size()), 7);
    auto pending = readAsync(half.fds[1]);
    for (int i = 0; i < 1000 && pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
        mac::Clock::advance(1000);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(pending.get(), wire::IoStatus::TimedOut);

    // Announcing more than the reader takes is refused before any body is read.
    SocketPair big;
    const std::uint32_t n = wire::kMaxRequestBytes + 1;
    const char tooBig[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                            static_cast<char>(n)};
    ASSERT_EQ(::write(big.fds[0], tooBig, 4), 4);
    EXPECT_EQ(readAsync(big.fds[1]).get(), wire::IoStatus::Malformed);
}

TEST(HelperWireTest, PeerMustRunAsTheSameUser) {
    const uid_t own = ::geteuid();
    EXPECT_TRUE(wire::peerCredentialsAllowed(own, own));
    EXPECT_FALSE(wire::peerCredentialsAllowed(own + 1, own));
    EXPECT_FALSE(wire::peerCredentialsAllowed(0, own == 0 ? 1 : own));
    EXPECT_FALSE(wire::peerCredentialsAllowed(std::nullopt, own));
    SocketPair pair;
    EXPECT_EQ(wire::peerUserID(pair.fds[0]), own);
}

TEST(HelperWireTest, ServiceNamesStayPlainFileNames) {
    for (const char* bad : {"", ".", "..", "a/b", "../escape"})
        EXPECT_FALSE(wire::isValidServiceName(bad)) << bad;
    EXPECT_TRUE(wire::isValidServiceName("com.tarvolk.didezez.helper.mach"));
}

TEST(HelperConnectionTest, DeepRootStillConnectsAndABrokenPeerAnswersNothing) {
    testsupport::TempRoot root;
    // Deeper than a socket address can hold.
    auto deep = root.path() / std::string(60, 'd') / std::string(60, 'e');
    std::filesystem::create_directories(deep);
    mac::PlatformRoot::setPath(deep);
    ASSERT_GT(wire::socketPath("svc").string().size(), 108u);

    int listener = wire::listenOnService("svc");
    ASSERT_GE(listener, 0);
    std::thread server([listener] {
        int fd = ::accept(listener, nullptr, nullptr);
        Value request;
        wire::readFrame(fd, &request, mac::Clock::kForever);
        wire::writeFrame(fd, Value::dictionary({{"Result", true}}), mac::Clock::kForever);
        // The second message gets half a frame, then the peer goes away.
        wire::readFrame(fd, &request, mac::Clock::kForever);
        ::write(fd, "\0\0", 2);
        ::close(fd);
    });
    auto conn = mac::HelperConnection::connectionWithRegisteredName("svc");
    ASSERT_TRUE(conn);
    auto first = conn->sendMessage("FlushDNSCache");
    ASSERT_TRUE(first);
    EXPECT_TRUE((*first)["Result"].asBool());
    EXPECT_FALSE(conn->sendMessage("FlushDNSCache"));
    EXPECT_FALSE(conn->isValid());
    EXPECT_FALSE(conn->sendMessage("FlushDNSCache")) << "a broken connection stays broken";
    server.join();
    ::close(listener);
    EXPECT_FALSE(mac::HelperConnection::connectionWithRegisteredName("nobody-listens"));
    mac::PlatformRoot::setPath(root.path());
}

// An in-process helper on a service socket in a fresh root, in virtual time; serve() answers one
// connection on a thread of its own.
class HelperReplyTime : public ::testing::Test {
protected:
    void SetUp() override {
        listener_ = wire::listenOnService("svc");
        ASSERT_GE(listener_, 0);
    }
    void TearDown() override {
        if (server_.joinable())
            server_.join();
        if (listener_ >= 0)
            ::close(listener_);
        wire::announceStall(false);
    }

    // Reads one request, runs work, then answers unless work returns false.
    void serve(std::function<bool(int fd)> work) {
        server_ = std::thread([this, work] {
            int fd = ::accept(listener_, nullptr, nullptr);
            Value request;
            wire::readFrame(fd, &request, mac::Clock::kForever);
            if (work(fd))
                wire::writeFrame(fd, Value::dictionary({{"Result", true}}), mac::Clock::kForever);
            ::close(fd);
        });
    }

    // A helper that announces a stall on the request and never answers.
    void serveStalled() {
        serve([](int fd) {
            wire::announceStall(true);
            waitForHangUp(fd);
            return false;
        });
    }

    // Blocks until the client hangs up.
    static void waitForHangUp(int fd) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        while (::poll(&p, 1, -1) > 0 && ::recv(fd, &byte, 1, 0) > 0) {
        }
    }

    testsupport::TempRoot root_;
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    int listener_ = -1;
    std::thread server_;
};

TEST_F(HelperReplyTime, AWorkingHelperHoldsTheClockSoAnotherSleeperCannotPassTheReplyDeadline) {
    constexpr std::uint64_t kHourMs = 3600 * 1000;
    std::atomic<std::uint64_t> seenByHelper{0};
    std::thread sleeper;
    serve([&](int) {
        // While the helper works, another thread goes to sleep far past the reply deadline.
        const std::size_t before = mac::Clock::virtualWaiterCount();
        sleeper = std::thread([] { mac::Clock::sleepMs(kHourMs); });
        while (mac::Clock::virtualWaiterCount() <= before)
            std::this_thread::yield();
        seenByHelper = mac::Clock::monotonicMs();
        return true;
    });
    auto conn = mac::HelperConnection::connectionWithRegisteredName("svc");
    ASSERT_TRUE(conn);
    conn->setReplyTimeoutMs(1000);
    const std::uint64_t start = mac::Clock::monotonicMs();
    auto reply = conn->sendMessage("FlushDNSCache");
    server_.join();
    sleeper.join();
    ASSERT_TRUE(reply) << "the answer came before the deadline on the clock";
    EXPECT_TRUE((*reply)["Result"].asBool());
    EXPECT_EQ(seenByHelper.load(), start) << "the clock stood still while the helper worked";
    EXPECT_GE(mac::Clock::monotonicMs(), start + kHourMs) << "and ran on once the answer was in";
    EXPECT_TRUE(conn->isValid());
}

TEST_F(HelperReplyTime, AHelperThatAnnouncedItsStallTimesOutOnTheClock) {
    struct Case {
        const char* name;
        std::uint64_t replyTimeoutMs;
    } cases[] = {{"the name query's short time-out", 10000}, {"a command's time-out", 120000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveStalled();
        auto conn = mac::HelperConnection::connectionWithRegisteredName("svc");
        ASSERT_TRUE(conn);
        conn->setReplyTimeoutMs(c.replyTimeoutMs);
        const std::uint64_t start = mac::Clock::monotonicMs();
        auto pending = std::async(std::launch::async, [&] { return conn->sendMessage("GetName"); });
        for (int i = 0; i < 5000 && pending.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
            mac::Clock::advance(1000);
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_FALSE(pending.get());
        EXPECT_GE(mac::Clock::monotonicMs(), start + c.replyTimeoutMs);
        EXPECT_FALSE(conn->isValid()) << "a timed-out conversation is out of step";
        server_.join();
        wire::announceStall(false);
    }
}

// The only thread that could move the clock is the one waiting for the helper (a run loop idles
// without moving it): a hung helper's message still times out, the clock run to its deadline by the
// waiting thread itself, as a sleeper would.
TEST_F(HelperReplyTime, AStalledHelperTimesOutWhenNoOtherThreadMovesTheClock) {
    serveStalled();
    auto conn = mac::HelperConnection::connectionWithRegisteredName("svc");
    ASSERT_TRUE(conn);
    conn->setReplyTimeoutMs(30000);
    const std::uint64_t start = mac::Clock::monotonicMs();
    auto pending = std::async(std::launch::async, [&] { return conn->sendMessage("GetName"); });
    // Generous: the wait ends as soon as the stall is seen, but this machine may be loaded.
    const bool ended = pending.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended)
        mac::Clock::advance(30000); // lets the waiting thread go, so that the test can end
    ASSERT_TRUE(ended) << "the message waited for a clock nobody moved";
    EXPECT_FALSE(pending.get());
    EXPECT_GE(mac::Clock::monotonicMs(), start + 30000) << "the clock ran to the reply deadline";
    EXPECT_FALSE(conn->isValid());
}

} // namespace
