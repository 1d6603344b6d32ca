// The web views' loopback proxy against clients other than the web engine (headless: it needs no display).
// Idle connections, half-sent heads and open tunnels do not keep page requests out; a silent connection and
// an idle tunnel are closed after their time-outs (virtual time); each request is checked (its Host header
// must name its destination, its body goes by length) and only the first request of a connection is
// forwarded; and many connections at once, with the main loop on another thread, leave it serving.

#include "macgtk/WebGateProxy.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "mac/Clock.h"
#include "mac/WorldState.h"
#include "support/CannedHttpServer.h"
#include "support/RawConnection.h"
#include "support/TempRoot.h"

namespace macgtk {
namespace {

using namespace std::chrono_literals;
using testsupport::RawConnection;

// The longest a test waits for something it expects. Where it is added to the steady clock it is
// real time, even while mac::Clock is virtual.
constexpr auto kPatience = 60s;

// A loopback port that listens and never accepts: a tunnel to it stays open until someone closes it.
class HoldingPort {
public:
    // The kernel completes connections to a listening socket without accept(), as long as the
    // backlog has room. One load case expects 64 tunnels on top of the 40 of an earlier case, all
    // on the same port, so a small backlog would not do.
    HoldingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The zeroed address asks for port 0, which lets the kernel pick a free one; getsockname()
        // reads back which. If a step fails, port_ stays 0.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 1024) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~HoldingPort() { ::close(fd_); }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

// A root whose "Endpoints" map page.test to a canned page server, other.test to another one and
// held.test:443 to a port that holds tunnels open.
class ProxyWorld {
public:
    ProxyWorld() {
        page_.setDefaultReply(testsupport::CannedReply::make(200, "page", "text/plain"));
        other_.setDefaultReply(testsupport::CannedReply::make(200, "other", "text/plain"));
        mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"page.test:80", page_.endpoint()},
                                                                       {"other.test:80", other_.endpoint()},
                                                                       {"held.test:443", holding_.endpoint()}}));
    }
    testsupport::CannedHttpServer& page() { return page_; }
    testsupport::CannedHttpServer& other() { return other_; }

private:
    // Declared first, so it exists before the constructor writes "Endpoints" and is destroyed
    // after the servers and the port that document names.
    testsupport::TempRoot root_;
    testsupport::CannedHttpServer page_;
    testsupport::CannedHttpServer other_;
    HoldingPort holding_;
};

std::unique_ptr<RawConnection> connectTo(const WebGateProxy& proxy) {
    return std::make_unique<RawConnection>("127.0.0.1", proxy.port());
}

// A page request through the proxy; the status it gets (0 when none comes).
int fetchPage(const WebGateProxy& proxy, const std::string& path = "/page") {
    RawConnection client("127.0.0.1", proxy.port());
    // A proxy's client puts the whole URL in the request line. Host has to agree with it, or the
    // proxy answers 400.
    if (!client.send("GET http://page.test" + path + " HTTP/1.1\r\nHost: page.test\r\n\r\n"))
        return 0;
    return testsupport::httpStatus(client.read(kPatience, "\r\n\r\n"));
}

struct LoadCase {
    const char* name;
    std::string opening; // what each of the connections sends, and keeps open
    int count;
    int established; // how many of them the proxy answers "200 Connection Established"
};

// Each case has a proxy of its own, so one load does not weigh on the next, but all share the page
// server. The connections stay in the vector while the page is fetched, so the load is still there
// at that moment.
TEST(WebGateProxyLoad, IdleConnectionsHalfHeadsAndOpenTunnelsDoNotKeepPagesOut) {
    ProxyWorld world;
    const std::string tunnel = "CONNECT held.test:443 HTTP/1.1\r\nHost: held.test:443\r\n\r\n";
    // The last two cases go past the default limits: of 70 tunnels 64 are established, and the
    // other 6 must get something other than 200.
    const LoadCase cases[] = {
        {"idle connections", "", 40, 0},
        {"half-sent heads", "GET http://page.test/ HTTP/1.1\r\nHost: pa", 40, 0},
        {"open tunnels", tunnel, 40, 40},
        {"more tunnels than the proxy keeps", tunnel, 70, 64},
        {"idle connections past the waiting room", "", 300, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebGateProxy proxy(WebGateProxy::Limits{});
        std::vector<std::unique_ptr<RawConnection>> load;
        for (int i = 0; i < c.count; ++i) {
            load.push_back(connectTo(proxy));
            ASSERT_TRUE(load.back()->connected());
            ASSERT_TRUE(load.back()->send(c.opening));
        }
        int established = 0;
        // Only tunnels are read back, as the other openings ask for nothing that could be answered
        // yet. Waiting for these replies also makes sure that the tunnels stand before the page is
        // fetched.
        for (auto& connection : load)
            if (!c.opening.empty() && c.opening.rfind("CONNECT", 0) == 0)
                established += testsupport::httpStatus(connection->read(kPatience, "\r\n\r\n")) == 200;
        EXPECT_EQ(established, c.established);
        const std::size_t before = world.page().requestCount();
        EXPECT_EQ(fetchPage(proxy), 200);
        EXPECT_EQ(world.page().requestCount(), before + 1);
    }
}

struct TimeOutCase {
    const char* name;
    std::string opening;
    std::uint64_t closedAfterMs; // of clock time
};

// Moves the clock to one second before the limit, where the connection must still be open, then to
// one second past it. For a limit of 15000 the checks fall at 14000 and 16000. The tunnel's first
// check, at 119000, also shows that the head time-out no longer applies to it.
TEST(WebGateProxyTimeOuts, ASilentConnectionAndAnIdleTunnelAreClosed) {
    ProxyWorld world;
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    WebGateProxy::Limits limits;
    limits.headTimeoutMs = 15000;
    limits.idleTimeoutMs = 120000;
    const TimeOutCase cases[] = {
        {"a connection that sends nothing", "", 15000},
        {"half a head", "GET http://page.test/ HTTP/1.1\r\nHo", 15000},
        {"a request whose body never comes",
         "POST http://page.test/ HTTP/1.1\r\nHost: page.test\r\n"
         "Content-Length: 10\r\n\r\nabc",
         15000},
        {"an idle tunnel", "CONNECT held.test:443 HTTP/1.1\r\nHost: held.test:443\r\n\r\n", 120000},
    };
    for (const TimeOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebGateProxy proxy(limits);
        RawConnection client("127.0.0.1", proxy.port());
        ASSERT_TRUE(client.send(c.opening));
        // Time is moved only once the proxy holds the connection.
        const auto patience = std::chrono::steady_clock::now() + kPatience;
        while (proxy.openConnections() == 0 && std::chrono::steady_clock::now() < patience)
            std::this_thread::yield();
        // A connection taken up only after the first advance would count its time-out from there:
        // until 14000 + 15000 = 29000, well beyond the second check at 16000.
        ASSERT_EQ(proxy.openConnections(), 1u);
        // The longer limit belongs to an established tunnel, so the reply has to be in before the
        // clock moves.
        if (c.opening.rfind("CONNECT", 0) == 0)
            ASSERT_EQ(testsupport::httpStatus(client.read(kPatience, "\r\n\r\n")), 200);
        mac::Clock::advance(c.closedAfterMs - 1000);
        // This wait is in real time and is spent in full when the connection rightly stays open,
        // so it is short; the wait for the closing can afford to be long.
        EXPECT_FALSE(client.closedWithin(300ms));
        mac::Clock::advance(2000);
        EXPECT_TRUE(client.closedWithin(kPatience));
    }
}

struct CheckCase {
    const char* name;
    std::string request;
    int status;
    std::size_t forwarded; // requests page.test's server receives
};

// Seven requests are refused before anything reaches a server, and three go through. Counts are
// compared with those taken just before each request, because the servers serve all the cases and
// refusedRequests() is static, not tied to one proxy.
TEST(WebGateProxyRequests, EachRequestIsCheckedAndOnlyTheFirstOfAConnectionIsForwarded) {
    ProxyWorld world;
    // Its destination is mapped and its Host agrees, so nothing but its place as second request
    // keeps it from other.test's server, whose count would give it away.
    const std::string secondForOther = "GET http://other.test/secret HTTP/1.1\r\nHost: other.test\r\n\r\n";
    // Two lengths leave the end of the body open: by the 0, "hello" would be the start of another
    // request. PAGE.test:80 passes because host names ignore case and 80 is the port http implies.
    const CheckCase cases[] = {
        {"Host names another host", "GET http://page.test/p HTTP/1.1\r\nHost: other.test\r\n\r\n", 400, 0},
        {"Host names another port", "GET http://page.test/p HTTP/1.1\r\nHost: page.test:8080\r\n\r\n", 400, 0},
        {"two Host headers", "GET http://page.test/p HTTP/1.1\r\nHost: page.test\r\nHost: other.test\r\n\r\n", 400, 0},
        {"no Host header", "GET http://page.test/p HTTP/1.1\r\n\r\n", 400, 0},
        {"a chunked body",
         "POST http://page.test/p HTTP/1.1\r\nHost: page.test\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n",
         411, 0},
        {"two lengths",
         "POST http://page.test/p HTTP/1.1\r\nHost: page.test\r\nContent-Length: 5\r\n"
         "Content-Length: 0\r\n\r\nhello",
         400, 0},
        {"a tunnel whose Host names another host", "CONNECT held.test:443 HTTP/1.1\r\nHost: other.test:443\r\n\r\n",
         400, 0},
        {"Host in capitals with the default port", "GET http://page.test/p HTTP/1.1\r\nHost: PAGE.test:80\r\n\r\n", 200,
         1},
        {"a pipelined request for another host",
         "GET http://page.test/p HTTP/1.1\r\nHost: page.test\r\n\r\n" + secondForOther, 200, 1},
        {"a pipelined request after a body",
         "POST http://page.test/p HTTP/1.1\r\nHost: page.test\r\nContent-Length: 5\r\n\r\nhello" + secondForOther, 200,
         1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        WebGateProxy proxy(WebGateProxy::Limits{});
        const std::size_t pagesBefore = world.page().requestCount();
        const std::size_t othersBefore = world.other().requestCount();
        const std::uint64_t refusedBefore = WebGateProxy::refusedRequests();
        RawConnection client("127.0.0.1", proxy.port());
        ASSERT_TRUE(client.send(c.request));
        const std::string reply = client.read(kPatience);
        EXPECT_EQ(testsupport::httpStatus(reply), c.status) << reply;
        EXPECT_EQ(world.page().requestCount(), pagesBefore + c.forwarded);
        EXPECT_EQ(world.other().requestCount(), othersBefore);
        // The pipelined cases expect 200 and so add 0 here: the dropped second request does not
        // count as refused.
        EXPECT_EQ(WebGateProxy::refusedRequests(), refusedBefore + (c.status == 200 ? 0 : 1));
        if (c.forwarded) {
            // The server gets the path alone, though the client sent the whole URL. A body of
            // exactly "hello" shows that it ends after its 5 bytes and takes in nothing of the
            // request behind it.
            const testsupport::RecordedRequest forwarded = world.page().requests().back();
            EXPECT_EQ(forwarded.target, "/p");
            EXPECT_EQ(forwarded.body, forwarded.method == "POST" ? "hello" : "");
        }
    }
}

TEST(WebGateProxyRequests, AClientThatWaitsToSendItsBodyIsToldToGoOn) {
    ProxyWorld world;
    WebGateProxy proxy(WebGateProxy::Limits{});
    RawConnection client("127.0.0.1", proxy.port());
    ASSERT_TRUE(client.send("POST http://page.test/form HTTP/1.1\r\nHost: page.test\r\nContent-Length: 5\r\n"
                            "Expect: 100-continue\r\n\r\n"));
    // The body is held back until this interim reply. A proxy that silently waited for the body
    // would leave both sides waiting for each other.
    EXPECT_EQ(testsupport::httpStatus(client.read(kPatience, "\r\n\r\n")), 100);
    ASSERT_TRUE(client.send("hello"));
    EXPECT_EQ(testsupport::httpStatus(client.read(kPatience, "page")), 200);
    ASSERT_EQ(world.page().requestCount(), 1u);
    const testsupport::RecordedRequest forwarded = world.page().requests().back();
    EXPECT_EQ(forwarded.body, "hello");
    // The proxy has already answered the expectation itself, so the header is not passed on.
    EXPECT_FALSE(forwarded.hasHeader("Expect"));
}

TEST(WebGateProxyLoad, ManyConnectionsAtOnceWithTheMainLoopOnAnotherThread) {
    ProxyWorld world;
    // The main loop runs on a thread of its own while the process's proxy is busy.
    GMainContext* context = g_main_context_default();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread looper([loop] { g_main_loop_run(loop); });
    WebGateProxy& proxy = WebGateProxy::shared();
    constexpr int kClients = 8;
    constexpr int kRounds = 12;
    // Atomic because the client threads add to them at the same time.
    std::atomic<int> pages{0}, refusals{0}, tunnels{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t)
        clients.emplace_back([&, t] {
            // Keeps this thread's silent connections, three by the last round, open until the
            // thread ends, so the other kinds of request run beside them.
            std::vector<std::unique_ptr<RawConnection>> idle;
            for (int round = 0; round < kRounds; ++round) {
                // Starting from t keeps the threads out of step: in each round two of the eight do
                // each kind. Twelve rounds go through the four kinds three times, so thread 5
                // starts with kind 1 and still does each kind three times.
                switch ((t + round) % 4) {
                case 0:
                    pages += fetchPage(proxy) == 200;
                    break;
                case 1: {
                    RawConnection client("127.0.0.1", proxy.port());
                    // This host is not in "Endpoints", so the answer is 403, unlike the 400 for a
                    // Host that disagrees with the URL.
                    client.send("GET http://away.test/ HTTP/1.1\r\nHost: away.test\r\n\r\n");
                    refusals += testsupport::httpStatus(client.read(kPatience, "\r\n\r\n")) == 403;
                    break;
                }
                case 2: {
                    RawConnection client("127.0.0.1", proxy.port());
                    client.send("CONNECT held.test:443 HTTP/1.1\r\nHost: held.test:443\r\n\r\n");
                    tunnels += testsupport::httpStatus(client.read(kPatience, "\r\n\r\n")) == 200;
                    break;
                }
                default:
                    idle.push_back(connectTo(proxy));
                    break;
                }
            }
        });
    for (auto& client : clients)
        client.join();
    // One more page after the rush, with the main loop still running, shows that the proxy has not
    // got stuck.
    EXPECT_EQ(fetchPage(proxy), 200);
    g_main_loop_quit(loop);
    // The loop may be released only after the join, as the thread uses it until g_main_loop_run()
    // returns.
    looper.join();
    g_main_loop_unref(loop);
    // 8 clients times 12 rounds over 4 kinds makes 24 of each, so a single lost or wrong answer
    // shows.
    EXPECT_EQ(pages.load(), kClients * kRounds / 4);
    EXPECT_EQ(refusals.load(), kClients * kRounds / 4);
    EXPECT_EQ(tunnels.load(), kClients * kRounds / 4);
}

} // namespace
} // namespace macgtk
