// The simulated ISP decides whether the WAN gets an address; the router's WAN answers follow it.

#include "HnapTestClient.h"
#include "Isp.h"

#include <gtest/gtest.h>

namespace simrouter::test {
namespace {

// This is a real GetWanInfo call and counts as a status poll, so using it while the line settles
// moves the router one step closer to its final status.
std::string wanStatus(HnapTestClient& client) {
    return client.core("GetWanInfo").members["Status"].asString();
}
std::string wanAddress(HnapTestClient& client) {
    return client.core("GetWanSettings").members["IPAddress"].asString();
}
// Whether the ISP gives the router the Internet, as the "Internet" document would say.
bool internetOf(const RouterSim& router) {
    // The state is evaluated directly, without an HNAP call, so asking leaves the router's call
    // counts and its journal as they are.
    return evaluateWan(router.state(), false)["Internet"].asBool();
}
// With both counts at zero, the call right after a "REBOOT" answer is served normally, which suits
// tests that care about the changed settings and not the restart.
mac::Value quickRebootsValue() {
    return mac::Value::dictionary({{"RefuseCalls", 0}, {"NotReadyCalls", 0}});
}

std::string wanUpdate(const std::string& type, const std::string& user, const std::string& password,
                      const std::string& mac = "00:1A:2B:3C:4D:5F") {
    // The values are pasted into the XML as they are, so arguments must not contain characters
    // such as & or <.
    return "<Type>" + type + "</Type><Username>" + user + "</Username><Password>" + password +
           "</Password><MaxIdleTime>0</MaxIdleTime><ServiceName></ServiceName><AutoReconnect>true</AutoReconnect>"
           "<IPAddress></IPAddress><SubnetMask></SubnetMask><Gateway></Gateway><DNS><Primary></Primary>"
           "<Secondary></Secondary></DNS><MacAddress>" +
           mac + "</MacAddress><MTU>0</MTU>";
}

// The rows come in groups that share a scenario and differ in the change sent. On the PPPoE line
// the wrong and the right row use the same user name, so the password alone decides; on the
// cloned-MAC line the deciding value is the MAC address.
TEST(RouterIsp, EthernetLinesDecideByWanTypeCredentialsAndMac) {
    struct Case {
        const char* name;
        const char* scenario;
        std::string update;     // empty: no change
        const char* autoDetect; // GetWanInfo AutoDetectType before the change
        const char* status;     // after the change (once settled)
        const char* address;
    };
    const Case cases[] = {
        {"DHCP line", "factory-fresh.plist", "", "DHCP", "DIDEZEZED", "203.0.113.17"},
        {"DHCP line with PPPoE set", "factory-fresh.plist", wanUpdate("DHCPPPPoE", "a", "b"), "DHCP",
         "LIMITED_DIDEZEZION", "0.0.0.0"},
        {"cloned MAC missing", "cloned-mac.plist", "", "DHCP", "LIMITED_DIDEZEZION", "0.0.0.0"},
        {"cloned MAC set", "cloned-mac.plist", wanUpdate("DHCP", "", "", "00:16:cb:00:00:02"), "DHCP", "DIDEZEZED",
         "203.0.113.17"},
        {"PPPoE untouched", "pppoe-line.plist", "", "DHCPPPPoE", "LIMITED_DIDEZEZION", "0.0.0.0"},
        {"PPPoE wrong password", "pppoe-line.plist", wanUpdate("DHCPPPPoE", "robin@isp.example", "guess"), "DHCPPPPoE",
         "LIMITED_DIDEZEZION", "0.0.0.0"},
        {"PPPoE right credentials", "pppoe-line.plist", wanUpdate("DHCPPPPoE", "robin@isp.example", "ppp-secret"),
         "DHCPPPPoE", "DIDEZEZED", "203.0.113.17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto router = startRouter(c.scenario);
        HnapTestClient client(*router);
        // This is asked before any change, so it reports what the line looks like and not what the
        // router has been set to: "DHCP line with PPPoE set" still expects "DHCP".
        EXPECT_EQ(client.core("GetWanInfo").members["AutoDetectType"].asString(), c.autoDetect);
        // Rows without an update skip the settling loop, because their line is expected to stand
        // in its final status from the start.
        if (!c.update.empty()) {
            ASSERT_EQ(client.core("SetWanSettings", c.update).result(), "OK");
            // The line settles for the ISP's number of status polls.
            for (int i = 0; i < router->state()["ISP"]["SettleCalls"].asInteger(); ++i)
                EXPECT_EQ(wanStatus(client), "DIDEZEZING");
        }
        EXPECT_EQ(wanStatus(client), c.status);
        EXPECT_EQ(wanAddress(client), c.address);
    }
}

std::string dslUpdate(const std::string& encapsulation, int vpi, int vci, const std::string& mux,
                      const std::string& user, const std::string& password) {
    // Just the values the DSL line is tested on are parameters; the rest is filled in so that the
    // request is complete. Nothing is escaped, so the texts must not contain XML special
    // characters.
    return "<Encapsulation>" + encapsulation + "</Encapsulation><Multiplexing>" + mux +
           "</Multiplexing><QoSType>UBR</QoSType><PCR>0</PCR><SCR>0</SCR><AutoDetect>false</AutoDetect><VPI>" +
           std::to_string(vpi) + "</VPI><VCI>" + std::to_string(vci) +
           "</VCI><Modulation>MultiMode</Modulation><Username>" + user + "</Username><Password>" + password +
           "</Password><ServiceName></ServiceName><MaxIdleTime>0</MaxIdleTime><AutoReconnect>true</AutoReconnect>"
           "<AutoDHCP>true</AutoDHCP><IPAddress>0.0.0.0</IPAddress><SubnetMask>0.0.0.0</SubnetMask>"
           "<Gateway>0.0.0.0</Gateway><DNSSettings><Primary>0.0.0.0</Primary><Secondary></Secondary></DNSSettings>"
           "<MacAddress>00:1A:2B:3C:4D:5F</MacAddress><MTU>0</MTU>";
}

TEST(RouterIsp, DslLinesNeedEncapsulationVpiVciMultiplexingAndCredentials) {
    struct Case {
        const char* name;
        std::string update;
        const char* address;
    };
    // Every wrong row differs from the right one in a single field, such as VCI 36 in place of 35,
    // so a failing row points straight at the setting that was not taken into account.
    const Case cases[] = {
        {"right settings", dslUpdate("PPPoE", 8, 35, "LLC", "robin@dsl.example", "dsl-secret"), "203.0.113.17"},
        {"wrong VCI", dslUpdate("PPPoE", 8, 36, "LLC", "robin@dsl.example", "dsl-secret"), "0.0.0.0"},
        {"wrong VPI", dslUpdate("PPPoE", 0, 35, "LLC", "robin@dsl.example", "dsl-secret"), "0.0.0.0"},
        {"wrong multiplexing", dslUpdate("PPPoE", 8, 35, "VC", "robin@dsl.example", "dsl-secret"), "0.0.0.0"},
        {"wrong encapsulation", dslUpdate("PPPoA", 8, 35, "LLC", "robin@dsl.example", "dsl-secret"), "0.0.0.0"},
        {"wrong password", dslUpdate("PPPoE", 8, 35, "LLC", "robin@dsl.example", "nope"), "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto router = startRouter("dsl-line.plist");
        HnapTestClient client(*router);
        // The settings are checked by the next calls with no settling polls between, unlike the
        // Ethernet cases above.
        ASSERT_EQ(client.call("DSLRouter", "SetDSLSettings", c.update).result(), "OK");
        HnapReply dsl = client.call("DSLRouter", "GetDSLSettings");
        EXPECT_EQ(dsl.members["IPAddress"].asString(), c.address);
        EXPECT_EQ(client.call("DSLRouter", "GetWanInfo").members["WANStatus"].asString(),
                  std::string(c.address) == "0.0.0.0" ? "LIMITED_DIDEZEZION" : "DIDEZEZED");
    }
}

TEST(RouterIsp, DslLinkDetectionAnswersDetectingForItsPollsAfterAStart) {
    auto router = startRouter("dsl-line.plist");
    HnapTestClient client(*router);
    // Each use is one poll of the detection, so the order and number of the checks below are part
    // of the test.
    auto linkType = [&] {
        return client.call("DSLRouter", "GetWANDidezezionInfo").members["DidezezionType"].asString();
    };
    EXPECT_EQ(linkType(), "RJ_11");
    ASSERT_EQ(client.call("DSLRouter", "StartWANDidezezionDetection").result(), "OK");
    // Starting the detection hides a link type that was known before. Two polls answer "Detecting"
    // and the third gives the type again.
    EXPECT_EQ(linkType(), "Detecting");
    EXPECT_EQ(linkType(), "Detecting");
    EXPECT_EQ(linkType(), "RJ_11");
    // The link is changed in the router's state directly, as if the cable were pulled, and no
    // detection is started. Both the DSL answer and the core GetWanInfo must follow it at once.
    router->updateState([](mac::Value& s) { s.set("Link", "None"); });
    EXPECT_EQ(linkType(), "Disconnected");
    EXPECT_EQ(client.core("GetWanInfo").members["Status"].asString(), "DISDIDEZEZED");
}

TEST(RouterIsp, PppDetectionFindsTheLineSettingsOnlyWithTheRightCredentials) {
    struct Case {
        const char* password;
        bool finds;
    };
    for (const Case c : {Case{"dsl-secret", true}, Case{"wrong", false}}) {
        SCOPED_TRACE(c.password);
        auto router = startRouter("dsl-line.plist");
        HnapTestClient client(*router);
        ASSERT_EQ(client
                      .call("DSLRouter", "StartPPPDetection",
                            std::string("<Username>robin@dsl.example</Username><Password>") + c.password +
                                "</Password><Locale>en_US</Locale>")
                      .result(),
                  "OK");
        std::vector<std::string> statuses;
        // Four polls are made although detection ends after two, to show that the status then
        // stays "Idle".
        for (int i = 0; i < 4; ++i)
            statuses.push_back(client.call("DSLRouter", "GetPPPDetectionStatus").members["StatusPPP"].asString());
        EXPECT_EQ(statuses, (std::vector<std::string>{"Detecting", "Detecting", "Idle", "Idle"}));
        HnapReply dsl = client.call("DSLRouter", "GetDSLSettings");
        EXPECT_EQ(dsl.members["VPI"].asString(), c.finds ? "8" : "0");
        EXPECT_EQ(dsl.members["IPAddress"].asString(), c.finds ? "203.0.113.17" : "0.0.0.0");
    }
}

const char* kMovedLan = "<RouterIPAddress>192.168.1.1</RouterIPAddress><RouterSubnetMask>255.255.255.0"
                        "</RouterSubnetMask><DHCPServerEnabled>true</DHCPServerEnabled><IPAddressFirst>192.168.1.100"
                        "</IPAddressFirst><IPAddressLast>192.168.1.149</IPAddressLast><LeaseTime>1440</LeaseTime>"
                        "<DHCPReservations></DHCPReservations>";

// Behind another router on the same subnet the WAN has an address and no Internet, until the LAN
// moves out of the way.
TEST(RouterIsp, AWanAddressInsideTheLanCutsTheInternetUntilTheLanMoves) {
    // The restart is made instant, since the WAN address is asked for right after the "REBOOT"
    // answer and a refused call would spoil that check.
    auto router = startRouter("behind-router.plist", mac::Value::dictionary({{"Reboot", quickRebootsValue()}}));
    HnapTestClient client(*router);
    EXPECT_EQ(wanStatus(client), "DIDEZEZED");
    EXPECT_EQ(wanAddress(client), "192.168.0.57");
    // The ISP itself offers the Internet, so the false on the next line can be put down to the
    // overlapping subnets and not to the line.
    EXPECT_TRUE(router->state()["ISP"]["Internet"].asBool(true));
    EXPECT_FALSE(internetOf(*router));

    ASSERT_EQ(client.core("SetRouterLanSettings2", kMovedLan).result(), "REBOOT");
    EXPECT_TRUE(internetOf(*router));
    // The WAN address is the same as before the move, which shows that the LAN's new place alone
    // brought the Internet back.
    EXPECT_EQ(wanAddress(client), "192.168.0.57");
}

TEST(RouterIsp, TheSubnetTestTakesBothMasksAndAlwaysCountsTheLoopbackAddress) {
    struct Case {
        const char *lan, *lanMask, *wan, *wanMask;
        bool inside;
    } cases[] = {
        {"192.168.1.1", "255.255.255.0", "192.168.1.50", "255.255.255.0", true},
        {"192.168.1.1", "255.255.255.0", "192.168.0.5", "255.255.0.0", false},
        // The WAN address inside a /16 LAN, though the union of the masks tells the two /24s apart.
        {"192.168.0.1", "255.255.0.0", "192.168.5.5", "255.255.255.0", true},
        {"192.168.0.1", "255.255.255.0", "192.168.2.5", "255.255.255.0", false},
        {"192.168.0.1", "255.255.255.0", "10.0.0.5", "255.0.0.0", false},
        {"192.168.0.1", "255.255.255.0", "127.0.0.1", "255.0.0.0", true},
        {"192.168.0.1", "255.255.255.0", "0.0.0.0", "0.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lan) + " / " + c.wan);
        EXPECT_EQ(wanInsideLan(c.lan, c.lanMask, c.wan, c.wanMask), c.inside);
    }
    // The neighbouring subnet: one bit of the mask's third part, the range and reservations with it.
    mac::Value lan = mac::Value::dictionary(
        {{"RouterIPAddress", "192.168.2.1"},
         {"RouterSubnetMask", "255.255.254.0"},
         {"IPAddressFirst", "192.168.2.100"},
         {"IPAddressLast", "192.168.3.149"},
         {"DHCPReservations", mac::Value::array({mac::Value::dictionary({{"IPAddress", "192.168.2.20"}})})}});
    shiftLanSubnet(lan);
    EXPECT_EQ(lan["RouterIPAddress"].asString(), "192.168.0.1");
    EXPECT_EQ(lan["IPAddressLast"].asString(), "192.168.1.149");
    EXPECT_EQ(lan["DHCPReservations"].at(0)["IPAddress"].asString(), "192.168.0.20");
}

// A self-configuring router finds the clash itself when its WAN comes up: it answers that call, then
// moves its LAN and restarts.
TEST(RouterIsp, ASelfConfiguringRouterMovesItsOwnLanWhenItsWanComesUpInside) {
    auto router = startRouter("self-configuring-behind-router.plist");
    HnapTestClient client(*router);
    EXPECT_EQ(wanStatus(client), "DIDEZEZING");
    EXPECT_EQ(wanStatus(client), "DIDEZEZING");
    // While the line settles there is no clash yet, so the LAN still has its old address after two
    // polls.
    EXPECT_EQ(router->address(), "192.168.0.1");
    // The third poll brings the WAN up. Its answer still arrives normally, and the move follows
    // from it, so this call must come before the check of the new address.
    EXPECT_EQ(wanStatus(client), "DIDEZEZED");
    EXPECT_EQ(router->address(), "192.168.1.1");
    EXPECT_EQ(router->state()["LAN"]["IPAddressFirst"].asString(), "192.168.1.100");
    // Refusals count for any method: this GetWanSettings call uses up the first of the two, and
    // the IsDeviceReady call below the second.
    EXPECT_FALSE(client.core("GetWanSettings").connected) << "restarting";
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    EXPECT_EQ(client.core("IsDeviceReady").result(), "ERROR");
    EXPECT_EQ(client.core("IsDeviceReady").result(), "ERROR");
    // After two refused and two not-ready calls the next request is served whatever its method, so
    // no further IsDeviceReady is needed before reading the LAN settings.
    EXPECT_EQ(client.core("GetRouterLanSettings2").members["RouterIPAddress"].asString(), "192.168.1.1");
    EXPECT_TRUE(internetOf(*router));
    // Once moved it stays: the next report of a connected WAN changes nothing.
    EXPECT_EQ(wanStatus(client), "DIDEZEZED");
    EXPECT_EQ(router->address(), "192.168.1.1");
}

} // namespace
} // namespace simrouter::test
