// The helper connection's wire: frames, requests with nil arguments, the peer check, deep roots,
// and what a client sees of a peer that breaks the protocol.

#include <gtest/gtest.h>

#include "mac/Clock.h"
#include "mac/HelperConnection.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

using mac::Value;
namespace wire = mac::HelperWire;

// A connected pair of stream sockets inside one process, so that a frame written to fds[0] can be
// read from fds[1] without any service. The -1 defaults keep the destructor from closing anything
// if socketpair fails.
struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    int fds[2] = {-1, -1};
};

// An absolute deadline on the monotonic clock, not a duration; it is worked out anew for each
// call, so every read or write gets its own five seconds.
std::uint64_t soon() {
    return mac::Clock::monotonicMs() + 5000;
}

TEST(HelperWireTest, RequestsKeepNilArgumentsInPlace) {
    // The null second argument must come back as an element in its own place; if it were dropped,
    // the argument count would no longer fit the selector.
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
    // The first four bytes give the length, highest byte first: 0 0 0 3 announces the three bytes
    // "abc", while 0 0 0 0x10 announces sixteen of which three arrive. The last literal is split
    // because "abc" would otherwise be read as more hex digits of the escape.
    struct Case {
        const char* name;
        // Built with an explicit size, since the zero bytes would end an ordinary C string.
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
        // These few bytes fit in the socket buffer, so one thread can write first and read later.
        // Shutting down the writing side then gives the reader an end of stream instead of a wait
        // for the deadline.
        ASSERT_EQ(::write(pair.fds[0], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        ::shutdown(pair.fds[0], SHUT_WR);
        Value v;
        EXPECT_EQ(wire::readFrame(pair.fds[1], &v, soon()), c.expected);
    }
    std::string selector;
    std::vector<Value> arguments;
    EXPECT_FALSE(wire::parseRequest(Value("GetName"), &selector, &arguments));
    // The value is a dictionary with a selector, but it claims 1000 arguments and carries none.
    EXPECT_FALSE(
        wire::parseRequest(Value::dictionary({{"Selector", "x"}, {"ArgumentCount", 1000}}), &selector, &arguments));
}

TEST(HelperWireTest, PeerMustRunAsTheSameUser) {
    const uid_t own = ::geteuid();
    EXPECT_TRUE(wire::peerCredentialsAllowed(own, own));
    EXPECT_FALSE(wire::peerCredentialsAllowed(own + 1, own));
    // Root gets no exception. If the test itself runs as root, the second ID becomes 1 so that the
    // two still differ.
    EXPECT_FALSE(wire::peerCredentialsAllowed(0, own == 0 ? 1 : own));
    // A peer whose user cannot be determined is refused.
    EXPECT_FALSE(wire::peerCredentialsAllowed(std::nullopt, own));
    SocketPair pair;
    EXPECT_EQ(wire::peerUserID(pair.fds[0]), own);
}

TEST(HelperWireTest, ServiceNamesStayPlainFileNames) {
    // The name becomes part of a socket path, so separators and dot names could point outside the
    // intended folder.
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
    // The two 60-character folders alone exceed the 108 bytes that sun_path holds on Linux.
    ASSERT_GT(wire::socketPath("svc").string().size(), 108u);

    // Listening starts before the client connects, so the connection can wait in the backlog even
    // if the server thread has not reached accept.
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
    // Two bytes are not even a whole length field, so the call yields no reply and the connection
    // turns invalid.
    EXPECT_FALSE(conn->sendMessage("FlushDNSCache"));
    EXPECT_FALSE(conn->isValid());
    EXPECT_FALSE(conn->sendMessage("FlushDNSCache")) << "a broken connection stays broken";
    server.join();
    ::close(listener);
    EXPECT_FALSE(mac::HelperConnection::connectionWithRegisteredName("nobody-listens"));
    mac::PlatformRoot::setPath(root.path());
}

} // namespace
