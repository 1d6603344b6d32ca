// The router in a whole world: its networks on the air (changed by its wireless writes, taken off by
// a reboot for its time on the clock), its LAN leased to a joined or cabled Mac, and the attachment
// it requires before it answers. The Mac's side is the Wi-Fi tool (in-process) and the helper's
// wired refresh; time is virtual.

#include "HnapTestClient.h"
#include "WifiTool.h"

#include "mac/Clock.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"
#include "world/Lan.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simrouter::test {
namespace {

using mac::Value;

constexpr const char* kEthernet = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001"; // en0 of the small world
constexpr const char* kWiFi = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";     // en1, 00:1B:63:00:00:01
// start() writes this into the router's state, and the tests pass the time by advancing the
// virtual clock, so nobody waits for it.
constexpr int kRebootSeconds = 30;

// Moves the LAN from 192.168.0.x to 192.168.1.x with a pool from .100 to .149, so a lease from
// before the move can be told from one made after it.
const char* kNewLan = "<RouterIPAddress>192.168.1.1</RouterIPAddress><RouterSubnetMask>255.255.255.0"
                      "</RouterSubnetMask><DHCPServerEnabled>true</DHCPServerEnabled><IPAddressFirst>192.168.1.100"
                      "</IPAddressFirst><IPAddressLast>192.168.1.149</IPAddressLast><LeaseTime>1440</LeaseTime>"
                      "<DHCPReservations></DHCPReservations>";

// The Mac's side: the Wi-Fi tool, in-process.
Value wifi(const std::vector<std::string>& arguments, const std::string& password = {}) {
    // The password travels apart from the arguments, as the text the tool would read from standard
    // input. The flag that asks for it is added only when there is one, so open commands such as
    // scan and refresh run without it.
    std::vector<std::string> line = arguments;
    if (!password.empty())
        line.push_back("--password-stdin");
    return wifitool::runCommand(line, password);
}
bool join(const std::string& ssid, const std::string& password) {
    return wifi({"join", "--ssid", ssid}, password)["Result"].asBool();
}
// The state as last written by a join or a refresh. A service without a lease has no dictionary
// here, which is what the tests check to see that the Mac is off the network.
Value serviceState(const std::string& id) {
    return mac::WorldState::read("Network")["Services"][id]["State"];
}

class RouterAir : public ::testing::Test {
protected:
    // A router as whole runs have it: in the world, answering only a Mac attached to it, and down
    // for kRebootSeconds of clock time after each restart.
    std::unique_ptr<RouterSim> start(const std::string& scenario, const std::string& name = "home",
                                     const Value& overrides = {}) {
        RouterOptions o;
        o.name = name;
        o.state = loadScenario(scenario);
        // The reboot time goes in after the scenario, which would otherwise replace it, and before
        // the overrides, so a test can still choose another.
        deepMerge(o.state, Value::dictionary({{"Reboot", Value::dictionary({{"Seconds", kRebootSeconds}})}}));
        if (overrides.isDictionary())
            deepMerge(o.state, overrides);
        o.worldState = true;
        // With this set the router itself turns away a Mac that is not on its LAN, although the
        // test client connects straight to its loopback port.
        o.requireAttachment = true;
        auto router = std::make_unique<RouterSim>(std::move(o));
        router->start();
        return router;
    }

    // The networks in the air that belong to the router's LAN, by SSID.
    static std::vector<std::string> onAir(const std::string& lan = "home") {
        std::vector<std::string> ssids;
        const Value air = mac::WorldState::read("WiFi");
        // Each radio has an entry of its own, so a router with two radios under one name gives
        // that name twice, as in {"Robin", "Robin"}.
        for (const auto& n : air["Networks"].arrayValue())
            if (n["LAN"].asString() == lan)
                ssids.push_back(n["SSID"].asString());
        return ssids;
    }
    static std::string lastOutcome(const RouterSim& router) {
        // Requests that were turned away are journaled too, so this tells why a connection closed
        // when the client only sees that it did.
        const auto journal = router.journal();
        return journal.empty() ? "" : journal.back()["Outcome"].asString();
    }
    // IsDeviceReady until it answers OK: the answers on the way.
    static std::vector<std::string> waitUntilReady(HnapTestClient& client) {
        // The whole sequence is returned rather than a yes or no, so a test can pin how many
        // answers come before OK. The limit of six calls ends the loop for a router that never
        // gets ready, and a dropped connection counts as "closed".
        std::vector<std::string> answers;
        for (int i = 0; i < 6; ++i) {
            HnapReply reply = client.core("IsDeviceReady");
            answers.push_back(reply.connected ? reply.result() : "closed");
            if (answers.back() == "OK")
                break;
        }
        return answers;
    }

    // The root is set up before the clock mode and outlives it. Routers are locals of the test
    // bodies, so they are gone before either member is destroyed.
    testsupport::TempRoot root_;
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
};

TEST_F(RouterAir, EachEnabledRadioIsOnTheAirWithTheLanItLeases) {
    auto router = start("factory-fresh.plist");
    Value mine;
    const Value air = mac::WorldState::read("WiFi");
    for (const auto& n : air["Networks"].arrayValue())
        if (n["LAN"].asString() == "home")
            mine.append(n);
    ASSERT_EQ(mine.size(), 2u) << "both radios; the guest network is off";
    EXPECT_EQ(mine.at(0)["SSID"].asString(), "TarvolkAB12C");
    EXPECT_EQ(mine.at(0)["BSSID"].asString(), "00:1A:2B:3C:4D:60");
    EXPECT_EQ(mine.at(0)["Security"].asString(), "WPA2");
    EXPECT_EQ(mine.at(0)["Password"].asString(), "vembrask");
    EXPECT_EQ(mine.at(0)["Router"].asString(), "192.168.0.1");
    // The two radios share a name but not an address: the second one's BSSID is one higher, it
    // sends on the 5 GHz band, and its signal must be the weaker of the two.
    EXPECT_EQ(mine.at(1)["BSSID"].asString(), "00:1A:2B:3C:4D:61");
    EXPECT_EQ(mine.at(1)["Band"].asInteger(), 5);
    EXPECT_LT(mine.at(1)["RSSI"].asInteger(), mine.at(0)["RSSI"].asInteger());
    // The world's own networks stay.
    EXPECT_EQ(wifi({"scan", "--ssid", "TestNet"})["Networks"].size(), 1u);

    const auto lan = sim::lan::find("home");
    ASSERT_TRUE(lan);
    EXPECT_EQ(lan->address, "192.168.0.1");
    EXPECT_EQ(lan->macAddress, "00:1A:2B:3C:4D:5E");
    // The record ties the LAN's address to the loopback port where the simulator really listens;
    // this is the endpoint a Mac on the LAN is led to.
    EXPECT_EQ(lan->endpoint, "127.0.0.1:" + std::to_string(router->loopbackPort()));
    EXPECT_TRUE(lan->onAir);

    // Stopping has to withdraw both the networks and the LAN record, or a later join could lease
    // from a router that no longer runs.
    router->stop();
    EXPECT_TRUE(onAir().empty());
    EXPECT_FALSE(sim::lan::find("home"));
}

TEST_F(RouterAir, AMacNeitherJoinedNorCabledMeetsAClosedConnectionAndTheJournalSaysWhy) {
    auto router = start("factory-fresh.plist");
    HnapTestClient client(*router);
    EXPECT_FALSE(client.get().connected);
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    const auto journal = router->journal();
    // Both calls count, the plain GET and the SOAP one, though neither got an HTTP status. The
    // method of the second is still recorded.
    ASSERT_EQ(journal.size(), 2u);
    for (const auto& entry : journal)
        EXPECT_EQ(entry["Outcome"].asString(), "NotAttached");
    EXPECT_EQ(journal[1]["Method"].asString(), "IsDeviceReady");

    ASSERT_TRUE(join("TarvolkAB12C", "vembrask"));
    // The same client object now gets through: attachment is judged at each request, not when the
    // router or the client is set up.
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
}

TEST_F(RouterAir, AfterSetDefaultWirelessTheMacIsDroppedAtTheNextRefreshAndJoinsTheNewNetwork) {
    auto router = start("factory-fresh.plist");
    ASSERT_TRUE(join("TarvolkAB12C", "vembrask"));
    // Joining alone makes the lease and maps the router's address in "Endpoints"; no refresh is
    // needed. The signature is formed from the router's address and its hardware address, so it
    // identifies this LAN.
    const Value ipv4 = serviceState(kWiFi)["IPv4"];
    EXPECT_EQ(ipv4["Addresses"], Value::array({"192.168.0.101"}));
    EXPECT_EQ(ipv4["NetworkSignature"].asString(), sim::lan::networkSignature("192.168.0.1", "00:1A:2B:3C:4D:5E"));
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(),
              "127.0.0.1:" + std::to_string(router->loopbackPort()));

    HnapTestClient client(*router);
    ASSERT_EQ(client
                  .call("HotSpot", "SetDefaultWireless",
                        "<SSID>Robin</SSID><Key>plum-tree-42</Key><GuestEnabled>false</GuestEnabled>"
                        "<GuestSSID></GuestSSID><GuestPassword></GuestPassword><MaxGuestsAllowed>0</MaxGuestsAllowed>")
                  .result(),
              "OK");
    EXPECT_EQ(onAir(), (std::vector<std::string>{"Robin", "Robin"}));
    // The new wireless key is now the administrator's password too, so the client has to change
    // over before its next call.
    client.password = "plum-tree-42";
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK") << "the Mac has not noticed yet";

    // The refresh is where the Mac finds that its network is gone. Until then its recorded state
    // still names the router's LAN, and for that reason the call above was answered.
    ASSERT_TRUE(wifi({"refresh"})["Result"].asBool());
    EXPECT_FALSE(wifi({"current"}).contains("Network"));
    EXPECT_FALSE(serviceState(kWiFi).isDictionary());
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    EXPECT_EQ(lastOutcome(*router), "NotAttached");

    // The old key must fail under the new name, so the join after it proves that the new key is
    // what counts.
    EXPECT_FALSE(join("Robin", "vembrask"));
    ASSERT_TRUE(join("Robin", "plum-tree-42"));
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
}

TEST_F(RouterAir, AfterAFactoryResetTheFactoryNetworkComesBackWhenTheRebootTimeIsOver) {
    auto router = start("already-set-up.plist");
    // Two radios with the main name, then one guest network.
    EXPECT_EQ(onAir(), (std::vector<std::string>{"RobinsNetwork", "RobinsNetwork", "RobinsNetwork-guest"}));
    ASSERT_TRUE(join("RobinsNetwork", "correct horse"));
    HnapTestClient client(*router);
    client.password = "correct horse";
    ASSERT_EQ(client.core("RestoreFactoryDefaults").result(), "REBOOT");

    EXPECT_TRUE(router->down());
    EXPECT_TRUE(onAir().empty());
    // The LAN record outlasts the reboot and is only marked as off the air, unlike after stop(),
    // which removes it.
    EXPECT_FALSE(sim::lan::find("home")->onAir);
    client.password = "tukel";
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    // The reason is "Refused" and not "NotAttached": the Mac's state has not been refreshed and
    // still says joined, so it is the restart that closes the connection.
    EXPECT_EQ(lastOutcome(*router), "Refused");
    wifi({"refresh"});
    EXPECT_FALSE(wifi({"current"}).contains("Network")) << "its network left the air";

    // Checks both sides of the limit: after 29,000 ms the router is still off the air, and the
    // next 1,000 ms make exactly 30,000 and bring it back.
    mac::Clock::advance((kRebootSeconds - 1) * 1000);
    EXPECT_TRUE(onAir().empty());
    mac::Clock::advance(1000);
    EXPECT_FALSE(router->down());
    EXPECT_EQ(onAir(), (std::vector<std::string>{"TarvolkAB12C", "TarvolkAB12C"}));
    EXPECT_TRUE(sim::lan::find("home")->onAir);

    ASSERT_TRUE(join("TarvolkAB12C", "vembrask"));
    // Being back on the air is not yet being ready: the first two calls after the restart answer
    // ERROR and the third OK. The password is the factory one again, set on the client above.
    EXPECT_EQ(waitUntilReady(client), (std::vector<std::string>{"ERROR", "ERROR", "OK"}));
}

TEST_F(RouterAir, ACabledServiceFollowsALanMoveAtTheFirstRefreshAfterTheReboot) {
    auto router = start("factory-fresh.plist");
    ASSERT_TRUE(sim::lan::setCable(kEthernet, "home"));
    // Plugging in the cable does not lease by itself; the refresh turns the cable into an address.
    sim::lan::refreshWiredServices();
    EXPECT_EQ(serviceState(kEthernet)["IPv4"]["Addresses"], Value::array({"192.168.0.101"}));
    HnapTestClient client(*router);
    ASSERT_EQ(client.core("IsDeviceReady").result(), "OK") << "attached over the cable";

    ASSERT_EQ(client.core("SetRouterLanSettings2", kNewLan).result(), "REBOOT");
    // The new address is mapped as soon as the settings are accepted, while the router is still
    // restarting.
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.1.1:80"].asString(),
              "127.0.0.1:" + std::to_string(router->loopbackPort()));
    sim::lan::refreshWiredServices();
    EXPECT_EQ(serviceState(kEthernet)["IPv4"]["Router"].asString(), "192.168.0.1") << "the lease outlives the reboot";

    mac::Clock::advance(kRebootSeconds * 1000);
    EXPECT_FALSE(client.core("IsDeviceReady").connected) << "the old lease names the old LAN";
    EXPECT_EQ(lastOutcome(*router), "NotAttached");
    sim::lan::refreshWiredServices();
    const Value ipv4 = serviceState(kEthernet)["IPv4"];
    EXPECT_EQ(ipv4["Addresses"], Value::array({"192.168.1.101"}));
    EXPECT_EQ(ipv4["Router"].asString(), "192.168.1.1");
    // Only the address part of the signature changes with the move; the hardware address stays
    // that of the same router.
    EXPECT_EQ(ipv4["NetworkSignature"].asString(), sim::lan::networkSignature("192.168.1.1", "00:1A:2B:3C:4D:5E"));
    // The client needs no new address, since it talks to the loopback port, which the LAN move
    // leaves alone.
    EXPECT_EQ(waitUntilReady(client), (std::vector<std::string>{"ERROR", "ERROR", "OK"}));

    ASSERT_TRUE(sim::lan::setCable(kEthernet, ""));
    sim::lan::refreshWiredServices();
    EXPECT_FALSE(serviceState(kEthernet).isDictionary());
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
}

TEST_F(RouterAir, OfTwoRoutersAtOneAddressTheMacReachesTheOneItJoined) {
    auto first = start("factory-fresh.plist", "first");
    // The neighbour's line is dead: the Internet check must ask the router the Mac is on.
    auto second = start("factory-fresh-neighbour.plist", "second",
                        Value::dictionary({{"ISP", Value::dictionary({{"Kind", "None"}})}}));
    // A function rather than a value, so each check reads the present state. The entry is keyed by
    // the address both routers share, so only one of them can speak for it at a time.
    const auto internet = [] { return mac::WorldState::read("Internet")["Routers"]["192.168.0.1:80"]["Internet"]; };
    EXPECT_EQ(onAir("first"), (std::vector<std::string>{"TarvolkAB12C", "TarvolkAB12C"}));
    EXPECT_EQ(onAir("second"), (std::vector<std::string>{"TarvolkQR77Z", "TarvolkQR77Z"}));

    ASSERT_TRUE(join("TarvolkQR77Z", "vembrask"));
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(),
              "127.0.0.1:" + std::to_string(second->loopbackPort()));
    EXPECT_EQ(internet(), Value(false));
    // Each client goes to its router's own loopback port, past the shared address, so a refusal is
    // the router's own decision and not a matter of where the connection was led.
    HnapTestClient toSecond(*second), toFirst(*first);
    EXPECT_EQ(toSecond.get().members["ModelName"].asString(), "Rq260");
    EXPECT_FALSE(toFirst.get().connected) << "same address, other hardware: not the Mac's router";
    EXPECT_EQ(lastOutcome(*first), "NotAttached");

    ASSERT_TRUE(join("TarvolkAB12C", "vembrask"));
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(),
              "127.0.0.1:" + std::to_string(first->loopbackPort()));
    EXPECT_EQ(internet(), Value(true));
    EXPECT_EQ(toFirst.get().members["ModelName"].asString(), "Rq230");
    // The other one's news no longer speaks for the address.
    first->updateState([](Value& s) { s.mutableDictionary()["ISP"].set("Internet", false); });
    second->updateState([](Value& s) { s.mutableDictionary()["ISP"].set("Kind", "DHCP"); });
    EXPECT_EQ(internet(), Value(false));
}

TEST_F(RouterAir, AHiddenNetworkAnswersOnlyAScanByName) {
    auto router = start("hidden-ssid.plist");
    const Value all = wifi({"scan"})["Networks"];
    for (const auto& n : all.arrayValue())
        EXPECT_NE(n["SSID"].asString(), "RobinsNetwork");
    // Asking by name finds both radios, so the network is on the air and merely left out of the
    // open scan above.
    EXPECT_EQ(wifi({"scan", "--ssid", "RobinsNetwork"})["Networks"].size(), 2u);
    ASSERT_TRUE(join("RobinsNetwork", "correct horse"));
    HnapTestClient client(*router);
    client.password = "correct horse";
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
}

TEST_F(RouterAir, AGuestIsOnTheRoutersAirButNotOnItsLan) {
    auto router = start("already-set-up.plist");
    ASSERT_TRUE(join("RobinsNetwork-guest", "apple banana"));
    const Value ipv4 = serviceState(kWiFi)["IPv4"];
    EXPECT_EQ(ipv4["Router"].asString(), "192.168.0.1");
    // The guest sees the same router address as the main network, so only the signature tells the
    // two apart.
    EXPECT_NE(ipv4["NetworkSignature"].asString(), sim::lan::networkSignature("192.168.0.1", "00:1A:2B:3C:4D:5E"));
    HnapTestClient client(*router);
    // The right password is set on purpose, so the refusal can only come from the attachment and
    // not from a failed login.
    client.password = "correct horse";
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    EXPECT_EQ(lastOutcome(*router), "NotAttached");
}

// The demo world of ./run: its router, as router-sim serves it, is a model of the set-up's tables
// whose factory network is on the air, and it answers the Mac once it has joined.
TEST(DemoWorld, ItsRouterIsOnTheAirAndAnswersTheMacThatJoinedIt) {
    const Value world = sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist");
    testsupport::TempRoot root(world);
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    // Declared after the root and the clock mode, so the routers are destroyed first, while both
    // still stand.
    std::vector<std::unique_ptr<RouterSim>> routers;
    // The entry is taken by value because the world is const and the port is changed in the copy
    // only.
    for (Value entry : world["Routers"].arrayValue()) {
        entry.set("LoopbackPort", 0); // the demo's fixed port may be taken on this machine
        RouterOptions o = RouterOptions::fromWorldEntry(entry);
        EXPECT_TRUE(o.requireAttachment);
        // A reboot time of zero would let the demo's router come back at once, and its network
        // would never be seen to leave the air.
        EXPECT_GT(o.state["Reboot"]["Seconds"].asInteger(), 0);
        o.worldState = true;
        routers.push_back(std::make_unique<RouterSim>(std::move(o)));
        routers.back()->start();
    }
    ASSERT_EQ(routers.size(), 1u);
    RouterSim& router = *routers.front();
    EXPECT_FALSE(serviceState(kEthernet).isDictionary()) << "no cable in the demo";
    HnapTestClient client(router);
    EXPECT_FALSE(client.get().connected);
    ASSERT_TRUE(join("TarvolkAB12C", "vembrask"));
    EXPECT_EQ(client.get().members["ModelName"].asString(), "Rq230");
    // The loopback address is taken from the router too, since the world entry may name one other
    // than 127.0.0.1.
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(),
              router.loopback() + ":" + std::to_string(router.loopbackPort()));
}

} // namespace
} // namespace simrouter::test
