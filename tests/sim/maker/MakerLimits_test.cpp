// What a hostile or careless client cannot do to the maker's services simulator: stop it with slow or
// silent connections, dripped heads or bodies, fill its memory with request bodies (with a length or
// chunked), or grow its journal with them.

#include "MakerTestClient.h"

#include "mac/SecretDigest.h"
#include "support/ChildProgram.h"
#include "support/RawConnection.h"
#include "support/SlowCrowd.h"
#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace simmaker::test {
namespace {

using namespace std::chrono_literals;
using testsupport::RawConnection;

constexpr std::size_t kMaxBody = 1u << 20;

TEST(MakerLimits, TheJournalKeepsABodysSizeAndDigestNotTheBody) {
    MakerFixture f;
    const std::string body = softwareRequest("Ktx-Vd52", "1.0");
    ASSERT_TRUE(post(std::string("http://") + kUpdate + kUpdatePath, body).ok());
    ASSERT_TRUE(f.maker().waitForRequests(1, 30s));
    const mac::Value entry = f.maker().journal().back();
    EXPECT_FALSE(entry.contains("Body"));
    EXPECT_EQ(entry["BodyBytes"].asInteger(), static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(entry["BodyDigest"].asString(), mac::secretDigest(body));
    EXPECT_EQ(entry["Members"]["InstalledSoftwareVersion"].asString(), "1.0");

    // A large SOAP request leaves a bounded entry.
    const std::string large =
        soapEnvelope("GetSoftwareByTypeRequest", kUpdateNamespace,
                     "<InstalledSoftwareType>" + std::string(500000, 't') + "</InstalledSoftwareType>");
    ASSERT_TRUE(post(std::string("http://") + kUpdate + kUpdatePath, large).ok());
    ASSERT_TRUE(f.maker().waitForRequests(2, 30s));
    EXPECT_LT(f.maker().journal().back().description().size(), 4096u);
}

struct ChunkedCase {
    const char* name;
    std::size_t size;
    bool served;
};

TEST(MakerLimits, ChunkedBodiesOverTheCapAreRefused) {
    MakerFixture f;
    const ChunkedCase cases[] = {
        // The body's bytes as sent count toward the cap, its chunk lines and line ends included.
        {"just under the cap", testsupport::chunkedDataWithin(kMaxBody - 1), true},
        {"just over the cap", kMaxBody + 1, false},
        {"far over the cap", 40 * kMaxBody, false},
    };
    for (const ChunkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.maker().clearJournal();
        RawConnection client(f.maker().loopback(), f.maker().httpPort());
        ASSERT_TRUE(client.connected());
        client.send(std::string("POST /redir/update/fenro/lantrove/?bt=kqm HTTP/1.1\r\nHost: ") + kUpdate +
                    "\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                    testsupport::chunkedBody(c.size));
        const int status = testsupport::httpStatus(client.read(60s, "\r\n\r\n"));
        if (c.served) {
            // Not a SOAP request: the service refuses it, having read it all.
            EXPECT_EQ(status, 500);
            ASSERT_TRUE(f.maker().waitForRequests(1, 30s));
            EXPECT_EQ(f.maker().journal().back()["BodyBytes"].asInteger(), static_cast<std::int64_t>(c.size));
        } else {
            EXPECT_TRUE(status == 413 || status == 0) << status;
            EXPECT_TRUE(f.maker().journal().empty());
        }
    }
    EXPECT_TRUE(get(std::string("http://") + kSupport + "/help.html").ok());
}

// A client that sends its request head one byte at a time and never finishes it.
class Dribbler {
public:
    Dribbler(const std::string& address, int port) : connection_(address, port) {}
    bool connected() const { return connection_.connected(); }
    void sendNextByte() {
        static const std::string kHead = std::string("GET /internetcheck/index.html HTTP/1.1\r\nHost: ") + kWeb +
                                         "\r\nX-Slow: " + std::string(4000, 's');
        if (sent_ < kHead.size() && connection_.send(std::string_view(kHead).substr(sent_, 1)))
            ++sent_;
    }

private:
    RawConnection connection_;
    std::size_t sent_ = 0;
};

TEST(MakerLimits, SlowAndSilentClientsDoNotStopIt) {
    MakerFixture f;
    const std::string address = f.maker().loopback();
    std::vector<std::unique_ptr<Dribbler>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<Dribbler>(address, f.maker().httpPort()));
        ASSERT_TRUE(slow.back()->connected());
    }
    // TLS clients that never send a hello, and plain ones that never send a request.
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 80; ++i) {
        silent.push_back(std::make_unique<RawConnection>(address, f.maker().httpsPort()));
        ASSERT_TRUE(silent.back()->connected());
    }
    for (int i = 0; i < 16; ++i) {
        silent.push_back(std::make_unique<RawConnection>(address, f.maker().httpPort()));
        ASSERT_TRUE(silent.back()->connected());
    }
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        for (int round = 0; round < 600 && !done; ++round) {
            for (auto& client : slow)
                client->sendNextByte();
            std::this_thread::sleep_for(100ms);
        }
    });
    FetchRequest https{std::string("https://") + kSupport + "/help.html"};
    https.timeout = 30s;
    const FetchReply secure = fetch(https);
    FetchRequest http{std::string("http://") + kSupport + "/help.html"};
    http.timeout = 30s;
    const FetchReply plain = fetch(http);
    done = true;
    dribble.join();
    EXPECT_TRUE(secure.ok()) << secure.error;
    EXPECT_EQ(secure.status, 200);
    EXPECT_TRUE(plain.ok()) << plain.error;
    EXPECT_EQ(plain.status, 200);
}

#ifdef MAKER_SIM_PROGRAM
// The demo's maker services started as ./run starts them (the demo world, the run's clock ten times faster),
// amid 80 clients that hold more than the web server's 64 workers: clients dripping a request head a byte at a
// time, then clients that sent a whole head with a long body and drip that. Each is cut at its deadline on
// the simulator's clock (a head 10 s after its first bytes, a body of a million bytes 15 s after its head, both
// a tenth of that in real time), and a client that asks at once is served, while the crowd drips on.
TEST(MakerSimProgram, SlowClientsHoldItsWorkersNoLongerThanTheirDeadlines) {
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    testsupport::ChildProgram program(MAKER_SIM_PROGRAM, {"--root", root.path().string(), "--time", "10"});
    // "maker-sim: http 127.0.0.3:<port> https 127.0.0.3:<port>"
    const std::string line = program.readLine();
    const std::string prefix = "maker-sim: http ";
    const auto colon = line.find(':', prefix.size());
    ASSERT_TRUE(line.starts_with(prefix) && colon != std::string::npos) << line;
    const std::string address = line.substr(prefix.size(), colon - prefix.size());
    const int port = std::stoi(line.substr(colon + 1));

    const std::string call = "POST /redir/update/fenro/lantrove/ HTTP/1.1\r\nHost: redir.tarvolk.lan\r\n"
                             "Content-Type: text/xml\r\n";
    const struct {
        const char* name;
        std::string opening;
        std::chrono::milliseconds notBefore; // the deadline in real time
    } cases[] = {
        {"heads dripped a byte at a time", call + "X-Slow: ", 1000ms},
        {"a long body dripped after its head", call + "Content-Length: 1000000\r\n\r\n", 1500ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SlowCrowd crowd(address, port, 80, c.opening);
        ASSERT_EQ(crowd.started(), 80u);
        const testsupport::AmidTheCrowd asked =
            testsupport::askAmid(crowd, address, port, "GET / HTTP/1.1\r\nHost: www.tarvolk.lan\r\n\r\n", 500ms, 60s);
        EXPECT_EQ(asked.status, 200);
        EXPECT_TRUE(asked.crowdClosed);
        EXPECT_GE(asked.servedAfter, c.notBefore) << "the crowd holds every worker until its deadline";
    }
    EXPECT_EQ(program.terminate(), 0);
}
#endif

} // namespace
} // namespace simmaker::test
