// What one client may take of a simulator's server: bodies over the cap are refused whether they come
// with a length or chunked, bodies nothing reads are never read, connections that send nothing take no
// worker, and request heads and bodies have whole deadlines.
#include "serve/JournalBounds.h"
#include "serve/ServerLimits.h"
#include "support/RawConnection.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::RawConnection;

constexpr std::size_t kCap = 4096;

// A bounded echo server: answers the body's size.
class LimitedServer {
public:
    explicit LimitedServer(simserve::ServerLimits limits) {
        limits.maxBodyBytes = kCap;
        port_ = simserve::serveBounded(
            server_, {"test server", "127.0.0.1", 0}, {"/echo"},
            [this](const httplib::Request&, const std::string& body, httplib::Response& response) {
                ++handled_;
                response.set_content(std::to_string(body.size()), "text/plain");
            },
            limits);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~LimitedServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    int handled() const { return handled_; }

private:
    simserve::BoundedServer server_;
    std::thread thread_;
    std::atomic<int> handled_{0};
    int port_ = 0;
};

struct BodyCase {
    const char* name;
    const char* method;
    std::string framing; // the head's Content-Length or Transfer-Encoding line
    std::string body;
    int status;       // 200: served; else the refusal's status (or the connection closed before it)
    std::size_t data; // what a served body holds
};

BodyCase withLength(const char* name, const char* method, std::size_t size, int status) {
    return {name, method, "Content-Length: " + std::to_string(size) + "\r\n", std::string(size, 'b'), status, size};
}

// A chunked body of encoded bytes in all, chunk lines and line ends included.
BodyCase chunked(const char* name, const char* method, std::size_t encoded, int status) {
    const std::size_t data = testsupport::chunkedDataWithin(encoded, 1000);
    std::string body = testsupport::chunkedBody(data, 1000);
    EXPECT_EQ(body.size(), encoded) << name;
    return {name, method, "Transfer-Encoding: chunked\r\n", std::move(body), status, data};
}

TEST(ServerLimits, BodiesOverTheCapAreRefusedWithALengthOrChunked) {
    LimitedServer server({});
    std::string extended;
    for (int i = 0; i < 100; ++i)
        extended += "1;ext=" + std::string(50, 'e') + "\r\nx\r\n";
    const BodyCase cases[] = {
        chunked("chunked, at the cap", "POST", kCap, 200),
        chunked("chunked, one byte over", "POST", kCap + 1, 413),
        chunked("chunked, far over", "POST", 64 * kCap, 413),
        {"chunked, its chunk lines counted: 100 bytes of data over the cap with their extensions", "POST",
         "Transfer-Encoding: chunked\r\n", extended + "0\r\n\r\n", 413, 0},
        {"chunked, a chunk announcing more than the cap", "POST", "Transfer-Encoding: chunked\r\n", "1001\r\nabc", 413,
         0},
        withLength("with a length, at the cap", "POST", kCap, 200),
        withLength("with a length, one byte over", "POST", kCap + 1, 413),
        chunked("chunked PUT, which nothing reads", "PUT", 64 * kCap, 405),
        withLength("PATCH with a length", "PATCH", kCap, 405),
    };
    int served = 0;
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client("127.0.0.1", server.port());
        ASSERT_TRUE(client.connected());
        // A refusing server may close before it has read everything.
        client.send(std::string(c.method) + " /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.framing + "\r\n" + c.body);
        const std::string reply = client.read(60s);
        if (c.status == 200) {
            ++served;
            EXPECT_EQ(testsupport::httpStatus(reply), 200) << reply;
            EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), std::to_string(c.data));
        } else {
            const int status = testsupport::httpStatus(reply);
            EXPECT_TRUE(status == c.status || status == 0) << reply;
        }
        EXPECT_EQ(server.handled(), served);
    }
}

// A Content-Length that is no plain decimal number, or two that differ, is refused before anything is read:
// httplib alone would read "0x10" or "abc" as no length at all and hand the handler an empty body.
TEST(ServerLimits, MalformedLengthsAreRefused) {
    LimitedServer server({});
    const struct {
        const char* lengths;
        int status;
    } cases[] = {
        {"Content-Length: 16\r\n", 200},
        {"Content-Length: 0x10\r\n", 400},
        {"Content-Length: abc\r\n", 400},
        {"Content-Length: -16\r\n", 400},
        {"Content-Length: +16\r\n", 400},
        {"Content-Length: 1 6\r\n", 400},
        {"Content-Length: 16\r\nContent-Length: 17\r\n", 400},
    };
    int served = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengths);
        RawConnection client("127.0.0.1", server.port());
        client.send(std::string("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n") + c.lengths + "\r\n" +
                    std::string(16, 'b'));
        const std::string reply = client.read(60s);
        EXPECT_EQ(testsupport::httpStatus(reply), c.status) << reply;
        served += c.status == 200 ? 1 : 0;
        EXPECT_EQ(server.handled(), served);
    }
}

// What became of a client that sent an opening and then a piece again and again, as fast as the server took it.
struct Pushed {
    std::size_t sent = 0;
    bool ended = false; // the server answered, closed or reset the connection before all was sent
};

Pushed pushEndlessly(RawConnection& client, const std::string& opening, const std::string& piece, std::size_t limit) {
    Pushed pushed;
    std::string block;
    while (block.size() < 64 * 1024)
        block += piece;
    std::string_view next = opening;
    while (pushed.sent < limit) {
        if (next.empty())
            next = block;
        pollfd p{client.fd(), POLLIN | POLLOUT, 0};
        // Generous: a server that reads on takes the bytes at once.
        if (::poll(&p, 1, 30000) <= 0)
            return pushed;
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
            pushed.ended = true;
            return pushed;
        }
        const ssize_t n = ::send(client.fd(), next.data(), next.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0) {
            pushed.ended = true;
            return pushed;
        }
        pushed.sent += static_cast<std::size_t>(n);
        next.remove_prefix(static_cast<std::size_t>(n));
    }
    return pushed;
}

// Lines that never end, and heads and bodies that grow for ever, sent as fast as the server reads: each is
// refused once it passes its bound (a line of the head, the head, a chunk line, a trailer line, the body's
// cap), long before the 64 MiB the client would send, so that no line or head is held beyond its bound.
TEST(ServerLimits, EndlessLinesAndBodiesAreRefusedAtTheirBounds) {
    LimitedServer server({});
    const std::string head = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::string opening;
        std::string piece;
    } cases[] = {
        {"a chunk line's endless extension", chunkedHead + "1;", "e"},
        {"a chunk size of endless zeros", chunkedHead, "0"},
        {"an endless trailer line", chunkedHead + "1\r\nx\r\n0\r\nX-Trailer: ", "t"},
        {"endless chunks of a byte with extensions", chunkedHead, "1;e=1\r\nx\r\n"},
        {"an endless header line", head + "X-Long: ", "h"},
        {"endless header lines", head, "X-More: m\r\n"},
    };
    constexpr std::size_t kEndless = 64u << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client("127.0.0.1", server.port());
        ASSERT_TRUE(client.connected());
        const Pushed pushed = pushEndlessly(client, c.opening, c.piece, kEndless);
        EXPECT_TRUE(pushed.ended) << pushed.sent << " bytes sent";
        // What the socket buffers on both sides take, and far less than all.
        EXPECT_LT(pushed.sent, kEndless / 2);
    }
    RawConnection client("127.0.0.1", server.port());
    ASSERT_TRUE(client.send(head + "Content-Length: 3\r\n\r\nabc"));
    EXPECT_EQ(testsupport::httpStatus(client.read(30s, "\r\n\r\n")), 200);
    EXPECT_EQ(server.handled(), 1);
}

TEST(ServerLimits, ConnectionsThatSendNothingTakeNoWorker) {
    // Two workers and reads that would wait a minute: without the kernel holding silent connections
    // back, the first two would keep the request below waiting for that minute.
    simserve::ServerLimits limits;
    limits.workers = 2;
    limits.readTimeout = 120s;
    limits.silentConnection = 120s;
    LimitedServer server(limits);
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<RawConnection>("127.0.0.1", server.port()));
        ASSERT_TRUE(silent.back()->connected());
    }
    RawConnection client("127.0.0.1", server.port());
    ASSERT_TRUE(client.send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(testsupport::httpStatus(client.read(30s, "\r\n\r\n")), 200);
}

// Clients that drip their request heads, a line at a time, each within the read time-out, as a slow
// client or an attacker would, and more of them than there are workers: each is cut at the head deadline
// whatever it sent meanwhile, and a client that sends its request at once, queued behind them for a
// worker, is served.
TEST(ServerLimits, DrippedHeadsAreCutAtTheirDeadlineAndWholeOnesServed) {
    simserve::ServerLimits limits;
    limits.workers = 2;
    limits.readTimeout = 120s; // every line of a drip arrives within it
    limits.headDeadline = 500ms;
    LimitedServer server(limits);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawConnection>> drips;
    for (int i = 0; i < 4; ++i) {
        drips.push_back(std::make_unique<RawConnection>("127.0.0.1", server.port()));
        ASSERT_TRUE(drips.back()->send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    RawConnection client("127.0.0.1", server.port());
    ASSERT_TRUE(client.send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    for (const auto& drip : drips)
        drip->send("X-Drip: more\r\n");
    EXPECT_EQ(testsupport::httpStatus(client.read(30s, "\r\n\r\n")), 200);
    for (const auto& drip : drips)
        EXPECT_TRUE(drip->closedWithin(30s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, limits.headDeadline) << "no head is cut before its deadline";
    EXPECT_EQ(server.handled(), 1);
}

// Bodies that stop arriving after their heads, with reads that would wait two minutes: each is cut at its
// whole deadline from the end of its head, the time its length takes at the pace and never less than the
// floor (a chunked body counts as the cap), and a whole request is served meanwhile.
TEST(ServerLimits, StalledBodiesAreCutAtADeadlineByTheirLength) {
    simserve::ServerLimits limits;
    limits.readTimeout = 120s;
    limits.bodyDeadline = 300ms;
    limits.bodyBytesPerSecond = 4000;
    LimitedServer server(limits);
    const struct {
        const char* name;
        std::string head;
        std::string bodyStart;
        std::chrono::milliseconds deadline;
    } cases[] = {
        {"a short body has the floor", "Content-Length: 10\r\n", "abcde", 300ms},
        {"a long body has the time its length takes", "Content-Length: 4000\r\n", "abcde", 1000ms},
        {"a chunked body counts as the cap", "Transfer-Encoding: chunked\r\n", "10\r\nabc", 1024ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection stalled("127.0.0.1", server.port());
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(stalled.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.head + "\r\n" + c.bodyStart));
        RawConnection whole("127.0.0.1", server.port());
        ASSERT_TRUE(whole.send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"));
        EXPECT_EQ(testsupport::httpStatus(whole.read(30s, "\r\n\r\n")), 200);
        EXPECT_TRUE(stalled.closedWithin(30s));
        EXPECT_GE(std::chrono::steady_clock::now() - sent, c.deadline) << "no body is cut before its deadline";
    }
    EXPECT_EQ(server.handled(), 3);
}

TEST(JournalBounds, TheJournalStopsAtItsCapKeepingTheNewest) {
    std::vector<mac::Value> journal;
    for (int i = 0; i < 250; ++i) {
        simserve::appendCapped(journal, mac::Value(i), 100);
        ASSERT_LE(journal.size(), 110u);
    }
    EXPECT_GE(journal.size(), 100u);
    EXPECT_EQ(journal.back().asInteger(), 249);
    EXPECT_EQ(journal.front().asInteger(), 250 - static_cast<int>(journal.size()));
}

TEST(JournalBounds, ABodyIsKeptAsItsSizeAndDigestAndMembersAreBounded) {
    const std::string body(100000, 'q');
    mac::Value entry = mac::Value(mac::Dictionary{});
    simserve::journalBody(entry, body);
    EXPECT_EQ(entry["BodyBytes"].asInteger(), 100000);
    EXPECT_EQ(entry["BodyDigest"].asString().rfind("sha256:", 0), 0u);
    EXPECT_LT(entry.description().size(), 200u);

    mac::Value members = mac::Value(mac::Dictionary{});
    for (int i = 0; i < 500; ++i)
        members.set("M" + std::to_string(i), std::string(1000, 'm'));
    members.set("Key", "the-secret");
    const mac::Value bounded = simserve::journalValue(members, [](const std::string& name) { return name == "Key"; });
    EXPECT_EQ(bounded.size(), simserve::kJournalItems);
    EXPECT_EQ(bounded.description().find("the-secret"), std::string::npos);
    EXPECT_LT(bounded.description().size(), 64u * 400);
}

} // namespace
