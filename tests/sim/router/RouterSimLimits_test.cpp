// What a hostile or careless client cannot do to the router simulator: put a secret in clear into
// its journals, grow an entry without bound, or stop it serving by sending its headers or its body slowly.

#include "HnapTestClient.h"

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/SecretDigest.h"
#include "mac/SystemLog.h"
#include "mac/WorldState.h"
#include "support/ChildProgram.h"
#include "support/RawConnection.h"
#include "support/SlowCrowd.h"
#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace simrouter::test {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<RouterSim> startJournallingRouter() {
    RouterOptions o;
    o.state = loadScenario("factory-fresh.plist");
    o.worldState = true;
    o.platformJournal = true;
    auto router = std::make_unique<RouterSim>(std::move(o));
    router->start();
    return router;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(RouterJournal, SecretsAreRecordedAsDigestsInPrivateFiles) {
    testsupport::TempRoot root;
    auto router = startJournallingRouter();
    HnapTestClient client(*router);
    client.password = "guess-number-1";
    EXPECT_EQ(client.core("GetDeviceSettings2").status, 401);
    client.password = "tukel";
    EXPECT_EQ(client
                  .core("SetDeviceSettings", "<DeviceName>den</DeviceName><AdminPassword>new-admin-pw"
                                             "</AdminPassword>")
                  .status,
              200);
    client.password = "new-admin-pw";
    client.core("SetWLanRadioSecurity", "<RadioID>RADIO_2.4GHz</RadioID><Enabled>true</Enabled><Type>WPA2-PSK</Type>"
                                        "<Encryption>AES</Encryption><Key>the-wifi-key-42</Key>");
    router->stop();

    const char* secrets[] = {"guess-number-1", "tukel", "new-admin-pw", "the-wifi-key-42"};
    const std::string journal = fileText(mac::Journal::file());
    const std::string log = fileText(root.host(mac::SystemLog::logFileMacPath()));
    ASSERT_NE(journal.find("RouterCall"), std::string::npos);
    for (const char* secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(journal.find(secret), std::string::npos);
        EXPECT_EQ(log.find(secret), std::string::npos);
        for (const auto& entry : router->journal())
            EXPECT_EQ(entry.description().find(secret), std::string::npos);
    }
    // Which candidate was sent still shows.
    auto calls = mac::Journal::entries("RouterCall");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["Password"].asString(), mac::secretDigest("guess-number-1"));
    EXPECT_EQ(calls[1]["Members"]["AdminPassword"].asString(), mac::secretDigest("new-admin-pw"));
    EXPECT_EQ(calls[1]["Members"]["DeviceName"].asString(), "den");
    EXPECT_EQ(calls[2]["Members"]["Key"].asString(), mac::secretDigest("the-wifi-key-42"));
    EXPECT_NE(mac::secretDigest("tukel"), mac::secretDigest("tukel2"));
    EXPECT_EQ(mac::secretDigest("tukel").size(), std::string("sha256:").size() + 12);

    // The journal, the world's documents and the salt are for the world's own processes.
    const fs::path state = mac::PlatformRoot::stateFolder();
    EXPECT_EQ(modeOf(state), 0700u);
    EXPECT_EQ(modeOf(state / "state"), 0700u);
    for (const fs::path& file : {mac::Journal::file(), mac::secretSaltFile(), state / "state" / "Endpoints.plist",
                                 state / "state" / "WiFi.plist", state / "world.plist"}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(modeOf(file), 0600u);
    }
}

TEST(RouterJournal, AnEntryHoldsABoundedPartOfARequest) {
    testsupport::TempRoot root;
    auto router = startJournallingRouter();
    HnapTestClient client(*router);
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "<Extra" + std::to_string(i) + ">x</Extra" + std::to_string(i) + ">";
    client.core("SetDeviceSettings", "<DeviceName>" + std::string(100000, 'n') + "</DeviceName>" + many);
    const mac::Value members = router->journal().back()["Members"];
    EXPECT_LE(members.size(), 64u);
    EXPECT_LT(members["DeviceName"].asString().size(), 300u);
    EXPECT_NE(members["DeviceName"].asString().find("(100000 bytes)"), std::string::npos);
    EXPECT_LT(fs::file_size(mac::Journal::file()), 64u * 1024);

    // A request beyond the router's limit is refused, and the router serves on.
    const HnapReply huge =
        client.core("SetDeviceSettings", "<DeviceName>" + std::string(2u << 20, 'h') + "</DeviceName>");
    EXPECT_NE(huge.status, 200);
    EXPECT_EQ(client.get().status, 200);
}

TEST(RouterServing, ChunkedBodiesOverTheCapAreRefused) {
    auto router = startRouter("factory-fresh.plist");
    constexpr std::size_t kMaxBody = 1u << 20;
    struct Case {
        const char* name;
        std::size_t size;
        bool served;
    } cases[] = {
        // The body's bytes as sent count toward the cap, its chunk lines and line ends included.
        {"just under the cap", testsupport::chunkedDataWithin(kMaxBody - 1), true},
        {"just over the cap", kMaxBody + 1, false},
        {"far over the cap", 40 * kMaxBody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router->clearJournal();
        testsupport::RawConnection client(router->loopback(), router->loopbackPort());
        ASSERT_TRUE(client.connected());
        client.send("POST /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\nContent-Type: text/xml\r\n"
                    "SOAPAction: \"" +
                    Namespaces::action("HNAP1", "GetDeviceSettings", false) +
                    "\"\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n" +
                    testsupport::chunkedBody(c.size));
        const int status = testsupport::httpStatus(client.read(std::chrono::seconds(60), "\r\n\r\n"));
        if (c.served) {
            // Read whole, then refused as no SOAP envelope.
            EXPECT_EQ(status, 500);
            EXPECT_EQ(router->journal().size(), 1u);
        } else {
            EXPECT_TRUE(status == 413 || status == 0) << status;
            EXPECT_TRUE(router->journal().empty());
        }
    }
    HnapTestClient client(*router);
    EXPECT_EQ(client.get().status, 200);
}

// A length that is no decimal number is refused as malformed, before the router reads a body.
TEST(RouterServing, AMalformedContentLengthIsRefused) {
    auto router = startRouter("factory-fresh.plist");
    for (const char* length : {"0x10", "sixteen"}) {
        SCOPED_TRACE(length);
        router->clearJournal();
        testsupport::RawConnection client(router->loopback(), router->loopbackPort());
        client.send("POST /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\nContent-Type: text/xml\r\nSOAPAction: \"" +
                    Namespaces::action("HNAP1", "GetDeviceSettings", false) + "\"\r\nContent-Length: " + length +
                    "\r\n\r\n0123456789abcdef");
        EXPECT_EQ(testsupport::httpStatus(client.read(std::chrono::seconds(60), "\r\n\r\n")), 400);
        EXPECT_TRUE(router->journal().empty());
    }
}

// A client that sends its request line and headers one byte at a time and never finishes.
class SlowHeaderClient {
public:
    SlowHeaderClient(const std::string& host, int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SlowHeaderClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    void sendNextByte() {
        static const std::string kHeaders =
            "POST /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\nX-Slow: " + std::string(4000, 's');
        if (sent_ < kHeaders.size())
            sent_ += ::send(fd_, kHeaders.data() + sent_, 1, MSG_NOSIGNAL) == 1 ? 1 : 0;
    }

private:
    int fd_;
    bool connected_ = false;
    std::size_t sent_ = 0;
};

TEST(RouterServing, SlowHeaderClientsDoNotStopTheRouter) {
    auto router = startRouter("factory-fresh.plist");
    std::vector<std::unique_ptr<SlowHeaderClient>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<SlowHeaderClient>(router->loopback(), router->loopbackPort()));
        ASSERT_TRUE(slow.back()->connected());
    }
    // They keep their connections busy, a byte at a time, while a real client asks.
    std::atomic<bool> done{false};
    std::thread dribble([&] {
        for (int round = 0; round < 300 && !done; ++round) {
            for (auto& client : slow)
                client->sendNextByte();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    HnapTestClient client(*router);
    client.readTimeout = std::chrono::seconds(30);
    const HnapReply reply = client.get();
    done = true;
    dribble.join();
    EXPECT_TRUE(reply.connected);
    EXPECT_EQ(reply.status, 200);
}

#ifdef ROUTER_SIM_PROGRAM
// Where a router-sim program serves its one router, from the line it prints once it does; the Mac is put
// on the router's network, as once Setup has joined it, so that the router answers it.
struct ProgramEndpoint {
    std::string address;
    int port = 0;
};

ProgramEndpoint joinedRouter(testsupport::ChildProgram& program) {
    // "router-sim: 192.168.0.1:80 -> 127.0.0.2:<port>"
    const std::string line = program.readLine();
    const auto arrow = line.find(" -> ");
    const auto colon = line.rfind(':');
    EXPECT_TRUE(line.starts_with("router-sim: ") && arrow != std::string::npos && colon > arrow) << line;
    if (arrow == std::string::npos || colon == std::string::npos || colon < arrow)
        return {};
    mac::WorldState::update("Network", [](mac::Value& network) {
        const mac::Value lease = mac::Value::dictionary({{"Router", "192.168.0.1"}});
        network.mutableDictionary()["Services"].set(
            "Joined", mac::Value::dictionary({{"State", mac::Value::dictionary({{"IPv4", lease}})}}));
    });
    return {line.substr(arrow + 4, colon - arrow - 4), std::stoi(line.substr(colon + 1))};
}

std::string getDeviceSettingsCall() {
    return "POST /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\nContent-Type: text/xml\r\n"
           "SOAPAction: \"" +
           Namespaces::action("HNAP1", "GetDeviceSettings", false) + "\"\r\n";
}

// The demo's router started as ./run starts it (the demo world, the run's clock ten times faster), amid 80
// clients that hold more than its 64 workers: clients dripping a request head a byte at a time, then clients
// that sent a whole head with a long body and drip that. Each is cut at its deadline on the simulator's clock
// (a head 10 s after its first bytes, a body of a million bytes 15 s after its head, both a tenth of that in
// real time), and a client that asks at once is served, while the crowd drips on.
TEST(RouterSimProgram, SlowClientsHoldItsWorkersNoLongerThanTheirDeadlines) {
    using namespace std::chrono_literals;
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    testsupport::ChildProgram program(ROUTER_SIM_PROGRAM, {"--root", root.path().string(), "--time", "10"});
    const ProgramEndpoint router = joinedRouter(program);
    ASSERT_GT(router.port, 0);

    const std::string call = getDeviceSettingsCall();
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
        testsupport::SlowCrowd crowd(router.address, router.port, 80, c.opening);
        ASSERT_EQ(crowd.started(), 80u);
        const testsupport::AmidTheCrowd asked = testsupport::askAmid(
            crowd, router.address, router.port, "GET /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\n\r\n", 500ms, 60s);
        EXPECT_EQ(asked.status, 200);
        EXPECT_TRUE(asked.crowdClosed);
        EXPECT_GE(asked.servedAfter, c.notBefore) << "the crowd holds every worker until its deadline";
    }
    EXPECT_EQ(program.terminate(), 0);
}

// The open descriptors of a process, soft and hard, from /proc.
std::pair<std::string, std::string> descriptorLimits(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max open files"))
            continue;
        std::istringstream fields(line.substr(std::string("Max open files").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return {soft, hard};
    }
    return {};
}

// The router run where a process may open few descriptors (soft 48, hard 160), amid 400 clients dripping
// their request heads, more than it may hold: it raises its soft limit to the hard one, keeps room for its
// own work, and leaves the rest waiting in the kernel's queue, so each connection it takes has its deadline
// (a second of real time at this pace) and a client that asks at once is served, the crowd all cut.
TEST(RouterSimProgram, MoreSlowClientsThanDescriptorsLeaveItServing) {
    using namespace std::chrono_literals;
    testsupport::TempRoot root(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    testsupport::ChildProgram program(ROUTER_SIM_PROGRAM, {"--root", root.path().string(), "--time", "10"}, false,
                                      {48, 160});
    const ProgramEndpoint router = joinedRouter(program);
    ASSERT_GT(router.port, 0);
    EXPECT_EQ(descriptorLimits(program.pid()), (std::pair<std::string, std::string>("160", "160")));

    testsupport::SlowCrowd crowd(router.address, router.port, 400, getDeviceSettingsCall() + "X-Slow: ");
    ASSERT_EQ(crowd.started(), 400u);
    const testsupport::AmidTheCrowd asked = testsupport::askAmid(
        crowd, router.address, router.port, "GET /HNAP1/ HTTP/1.1\r\nHost: 192.168.0.1\r\n\r\n", 500ms, 90s);
    EXPECT_EQ(asked.status, 200);
    EXPECT_TRUE(asked.crowdClosed);
    // Served again, once the crowd is gone.
    EXPECT_EQ(HnapTestClient(router.address, router.port).get().status, 200);
    EXPECT_EQ(program.terminate(), 0);
}
#endif

} // namespace
} // namespace simrouter::test
