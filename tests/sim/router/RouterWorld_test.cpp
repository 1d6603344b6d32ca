// The router's place in the world state: its "Endpoints" entry follows its LAN address, the
// "Internet" document follows the ISP's decision, and router-sim serves a whole world.

#include "HnapTestClient.h"

#include "mac/Journal.h"
#include "mac/SecretDigest.h"
#include "mac/WorldState.h"
#include "support/ChildProgram.h"
#include "support/TempRoot.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace simrouter::test {
namespace {

// Runs router simulators, some inside the test and some as a child program, and checks what they
// publish in the world state. The in-process tests start a router, change it through HNAP calls or
// a direct state edit, and read the documents back after each step. The program tests write a
// world file, launch the simulator on it and learn the real ports from the lines it prints, so
// those lines must be read before a client can connect. Each test that reads the world state
// creates its TempRoot before the router.
const char* kNewLanWithReservation =
    "<RouterIPAddress>192.168.1.1</RouterIPAddress><RouterSubnetMask>255.255.255.0"
    "</RouterSubnetMask><DHCPServerEnabled>true</DHCPServerEnabled><IPAddressFirst>192.168.1.100"
    "</IPAddressFirst><IPAddressLast>192.168.1.149</IPAddressLast><LeaseTime>1440</LeaseTime>"
    "<DHCPReservations><DHCPReservation><DeviceName>printer</DeviceName><IPAddress>192.168.1.20"
    "</IPAddress><MacAddress>00:16:CB:00:00:09</MacAddress></DHCPReservation></DHCPReservations>";

TEST(RouterWorld, TheEndpointFollowsTheLanAddressAndLeavesWithTheRouter) {
    testsupport::TempRoot root;
    // Written before the start, so that the later check of entry 0 sees this old address replaced
    // by 192.168.1.1.
    mac::WorldState::write("Routers", mac::Value::array({mac::Value::dictionary(
                                          {{"Address", "192.168.0.1"}, {"Port", 80}, {"Loopback", "127.0.0.1"}})}));
    auto router = startRouter("factory-fresh.plist", {}, true);
    const std::string target = "127.0.0.1:" + std::to_string(router->loopbackPort());
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(), target);
    EXPECT_TRUE(mac::WorldState::read("Internet")["Routers"]["192.168.0.1:80"]["Internet"].asBool());

    HnapTestClient client(*router);
    // The world state is read right after this reply, with no polling, so the entries must have
    // moved by the time the client has its answer.
    ASSERT_EQ(client.core("SetRouterLanSettings2", kNewLanWithReservation).result(), "REBOOT");
    const mac::Value endpoints = mac::WorldState::read("Endpoints");
    EXPECT_FALSE(endpoints.contains("192.168.0.1:80"));
    EXPECT_EQ(endpoints["192.168.1.1:80"].asString(), target);
    EXPECT_EQ(mac::WorldState::read("Routers").at(0)["Address"].asString(), "192.168.1.1");
    const mac::Value internet = mac::WorldState::read("Internet")["Routers"];
    EXPECT_FALSE(internet.contains("192.168.0.1:80"));
    EXPECT_TRUE(internet["192.168.1.1:80"]["Internet"].asBool());
    EXPECT_EQ(router->address(), "192.168.1.1");

    // After the reboot the router answers with its new LAN.
    for (int i = 0; i < 2; ++i)
        client.core("IsDeviceReady");
    HnapReply lan = client.core("GetRouterLanSettings2");
    EXPECT_EQ(lan.members["IPAddressFirst"].asString(), "192.168.1.100");
    // The reservation comes back as an array element, and its address lies outside the dynamic
    // range of .100 to .149 sent with it.
    EXPECT_EQ(lan.members["DHCPReservations"].at(0)["IPAddress"].asString(), "192.168.1.20");

    // A factory reset brings the factory address back, and the endpoint with it.
    client.core("IsDeviceReady");
    client.core("IsDeviceReady");
    ASSERT_EQ(client.core("RestoreFactoryDefaults").result(), "REBOOT");
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(), target);

    // The entry is looked up as soon as stop() returns, so its removal must be finished by then.
    router->stop();
    EXPECT_FALSE(mac::WorldState::read("Endpoints").contains("192.168.0.1:80"));
}

// The flag is changed by two routes, an HNAP call and a direct edit of the state, and either one
// must republish the document before it returns.
TEST(RouterWorld, TheInternetFlagFollowsTheIsp) {
    testsupport::TempRoot root;
    auto router = startRouter("cloned-mac.plist", {}, true);
    // Reads the document afresh at each call, so that every check sees what is published at that
    // moment.
    auto internet = [] { return mac::WorldState::read("Internet")["Routers"]["192.168.0.1:80"]; };
    EXPECT_FALSE(internet()["Internet"].asBool());
    EXPECT_EQ(internet()["WANIPAddress"].asString(), "0.0.0.0");
    HnapTestClient client(*router);
    // This change answers OK, not REBOOT as a LAN change does, so the new flag and WAN address are
    // expected at once.
    ASSERT_EQ(client.core("SetWanSettings", "<Type>DHCP</Type><MacAddress>00:16:CB:00:00:02</MacAddress>").result(),
              "OK");
    EXPECT_TRUE(internet()["Internet"].asBool());
    EXPECT_EQ(internet()["WANIPAddress"].asString(), "203.0.113.17");
    // Internet turns false while Connected stays true, so neither flag may simply be copied from
    // the other.
    router->updateState([](mac::Value& s) { s.mutableDictionary()["ISP"].set("Internet", false); });
    EXPECT_FALSE(internet()["Internet"].asBool());
    EXPECT_TRUE(internet()["Connected"].asBool());
}

TEST(RouterWorld, RefusesToBindOutsideLoopback) {
    RouterOptions o;
    o.state = loadScenario("factory-fresh.plist");
    o.loopback = "192.168.0.1";
    // Construction stands outside EXPECT_THROW: the refusal has to come from start(), not from the
    // constructor.
    RouterSim router(o);
    EXPECT_THROW(router.start(), std::runtime_error);
}

// start() and stop() may come from several threads at once: one server, one port, one clean end.
TEST(RouterWorld, StartAndStopFromSeveralThreadsServeOnce) {
    testsupport::TempRoot root;
    RouterOptions o;
    o.state = loadScenario("factory-fresh.plist");
    o.worldState = true;
    RouterSim router(o);
    // Runs the same step on four threads and joins them all before returning, so the references a
    // step captures stay valid and the checks that follow run with no helper thread left.
    auto together = [](const std::function<void()>& step) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(step);
        for (auto& t : threads)
            t.join();
    };
    std::mutex seenLock;
    // Equal ports collapse into one element, so a second server on another port would make the
    // size 2.
    std::set<int> ports;
    together([&] {
        router.start();
        // Taken only after start() has returned: the set needs the lock, but holding it earlier
        // would run the four starts one after another.
        std::lock_guard lock(seenLock);
        ports.insert(router.loopbackPort());
    });
    ASSERT_EQ(ports.size(), 1u);
    // Four equal ports of 0 would also leave one element, so the value is checked as well.
    EXPECT_GT(*ports.begin(), 0);
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(),
              "127.0.0.1:" + std::to_string(*ports.begin()));
    HnapTestClient client(router);
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");

    together([&] { router.stop(); });
    EXPECT_FALSE(mac::WorldState::read("Endpoints").contains("192.168.0.1:80"));
}

// router-sim as a separate process, from a world file.
TEST(RouterSimProgramTest, ServesEveryRouterOfAWorldUntilStopped) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    // Port 0 lets each router take a free port, and the two loopback addresses tell the routers
    // apart. The override gives the second router a password that its client must send.
    world.set("Routers",
              mac::Value::array({mac::Value::dictionary({{"Address", "192.168.0.1"},
                                                         {"Port", 80},
                                                         {"Loopback", "127.0.0.5"},
                                                         {"LoopbackPort", 0},
                                                         {"Scenario", "factory-fresh.plist"}}),
                                 mac::Value::dictionary(
                                     {{"Address", "192.168.2.1"},
                                      {"Port", 80},
                                      {"Loopback", "127.0.0.6"},
                                      {"LoopbackPort", 0},
                                      {"Scenario", "dsl-line.plist"},
                                      {"Overrides", mac::Value::dictionary({{"AdminPassword", "line secret"}})}})}));
    testsupport::TempRoot root(world);
    const auto worldFile = root.path() / "world-under-test.plist";
    ASSERT_TRUE(mac::writePlistFile(worldFile, world));

    testsupport::ChildProgram program(ROUTER_SIM_PROGRAM,
                                      {"--root", root.path().string(), "--world", worldFile.string()});
    std::map<std::string, int> ports;
    // "router-sim: <address>:<port> -> 127.0.0.x:<loopback port>"
    for (int i = 0; i < 2; ++i) {
        std::string text = program.readLine();
        const std::string prefix = "router-sim: ";
        auto arrow = text.find(" -> 127.0.0.");
        // The last colon is the one before the loopback port; the prefix and the simulated address
        // hold earlier ones, hence the check that it comes after the arrow.
        auto colon = text.rfind(':');
        ASSERT_TRUE(text.starts_with(prefix) && arrow != std::string::npos && colon > arrow) << text;
        ports[text.substr(prefix.size(), arrow - prefix.size())] = std::stoi(text.substr(colon + 1));
    }

    HnapTestClient plain("127.0.0.5", ports["192.168.0.1:80"]);
    EXPECT_EQ(plain.get().members["ModelName"].asString(), "Rq230");
    HnapTestClient dsl("127.0.0.6", ports["192.168.2.1:80"]);
    // Sent without the password on purpose; this refused call still counts among the three journal
    // entries below.
    EXPECT_EQ(dsl.core("IsDeviceReady").status, 401);
    dsl.password = "line secret";
    EXPECT_EQ(dsl.call("DSLRouter", "GetWANDidezezionInfo").members["DidezezionType"].asString(), "RJ_11");

    const mac::Value endpoints = mac::WorldState::read("Endpoints");
    EXPECT_EQ(endpoints["192.168.0.1:80"].asString(), "127.0.0.5:" + std::to_string(ports["192.168.0.1:80"]));
    EXPECT_EQ(endpoints["192.168.2.1:80"].asString(), "127.0.0.6:" + std::to_string(ports["192.168.2.1:80"]));
    auto calls = mac::Journal::entries("RouterCall");
    // The entries are the plain get, the refused call and the DSL call, in that order. The size is
    // asserted first because the checks index up to 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]["Method"].asString(), "GetDeviceSettings");
    EXPECT_EQ(calls[2]["Password"].asString(), mac::secretDigest("line secret"));

    EXPECT_EQ(program.terminate(), 0);
    // The child has exited by now, so it must have removed both entries itself on its way out.
    EXPECT_EQ(mac::WorldState::read("Endpoints").size(), 0u);
}

TEST(RouterSimProgramTest, ASecondSimulatorOnATakenAddressRefusesToStart) {
    auto worldWithPort = [](int port) {
        mac::Value world = testsupport::TempRoot::smallWorld();
        world.set("Routers", mac::Value::array({mac::Value::dictionary({{"Address", "192.168.0.1"},
                                                                        {"Port", 80},
                                                                        {"Loopback", "127.0.0.9"},
                                                                        {"LoopbackPort", port},
                                                                        {"Scenario", "factory-fresh.plist"}})}));
        return world;
    };
    testsupport::TempRoot root(worldWithPort(0));
    const auto firstWorld = root.path() / "first.plist";
    ASSERT_TRUE(mac::writePlistFile(firstWorld, worldWithPort(0)));
    testsupport::ChildProgram first(ROUTER_SIM_PROGRAM,
                                    {"--root", root.path().string(), "--world", firstWorld.string()});
    const std::string line = first.readLine();
    const auto colon = line.rfind(':');
    ASSERT_TRUE(line.starts_with("router-sim: 192.168.0.1:80 -> 127.0.0.9:") && colon != std::string::npos) << line;
    const int port = std::stoi(line.substr(colon + 1));

    const auto secondWorld = root.path() / "second.plist";
    // The second world names the very port the first was given, which is known only once the first
    // has printed its line. Both programs share one root, so the failing one could also disturb
    // the first one's entry.
    ASSERT_TRUE(mac::writePlistFile(secondWorld, worldWithPort(port)));
    testsupport::ChildProgram second(ROUTER_SIM_PROGRAM,
                                     {"--root", root.path().string(), "--world", secondWorld.string()}, true);
    EXPECT_EQ(second.readLine(), "router-sim: router simulator cannot listen on 127.0.0.9:" + std::to_string(port) +
                                     ": the address is in use (is another simulator running there?)");
    EXPECT_EQ(second.wait(), 1);

    // The first one still answers every call, and its entry stays.
    HnapTestClient client("127.0.0.9", port);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(client.get().members["ModelName"].asString(), "Rq230");
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(), "127.0.0.9:" + std::to_string(port));
    EXPECT_EQ(first.terminate(), 0);
}

// Two checkouts on one machine run the demo side by side: the demo world's router takes a free port on its
// loopback address, so a second world's router starts next to the first.
TEST(RouterSimProgramTest, TheDemoWorldsRoutersServeInTwoWorldsAtOnce) {
    const mac::Value demo =
        sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist")["Routers"];
    // With no routers the final count would compare 0 with 0 and pass without testing anything.
    ASSERT_TRUE(demo.isArray() && demo.size() > 0);
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Routers", demo);
    testsupport::TempRoot first(world);
    testsupport::TempRoot second(world);
    // Declared outside the loop so that the first program is still running when the second starts.
    std::vector<std::unique_ptr<testsupport::ChildProgram>> programs;
    std::set<std::string> endpoints;
    for (const testsupport::TempRoot* root : {&first, &second}) {
        programs.push_back(std::make_unique<testsupport::ChildProgram>(
            ROUTER_SIM_PROGRAM, std::vector<std::string>{"--root", root->path().string()}, true));
        for (std::size_t i = 0; i < demo.size(); ++i) {
            const std::string line = programs.back()->readLine();
            const auto arrow = line.find(" -> ");
            ASSERT_TRUE(line.starts_with("router-sim: ") && arrow != std::string::npos) << line;
            // Skips the four characters of " -> " and keeps the loopback address with its port.
            endpoints.insert(line.substr(arrow + 4));
        }
    }
    // The set drops duplicates, so the count is reached only if no two routers share an address
    // and port: one demo router must give 2.
    EXPECT_EQ(endpoints.size(), 2 * demo.size());
    for (auto& program : programs)
        EXPECT_EQ(program->terminate(), 0);
}

} // namespace
} // namespace simrouter::test
