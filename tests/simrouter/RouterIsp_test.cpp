// The simulated ISP decides whether the WAN gets an address; the router's WAN answers follow it.

#include "HnapTestClient.h"

#include <gtest/gtest.h>

namespace simrouter::test {
namespace {

// Each call is also one of the status polls that the settling line counts, so an extra call would
// shift the answers that follow.
std::string wanStatus(HnapTestClient& client) {
    return client.core("GetWanInfo").members["Status"].asString();
}
// The address comes from a different action than the status, so the test can check that the two
// agree.
std::string wanAddress(HnapTestClient& client) {
    return client.core("GetWanSettings").members["IPAddress"].asString();
}

// Builds the body of SetWanSettings. The values go in without XML escaping, so they must not
// contain characters such as < or &. The address fields stay empty, so an address seen later
// cannot be an echo of the update.
std::string wanUpdate(const std::string& type, const std::string& user, const std::string& password,
                      const std::string& mac = "00:1A:2B:3C:4D:5F") {
    return "<Type>" + type + "</Type><Username>" + user + "</Username><Password>" + password +
           "</Password><MaxIdleTime>0</MaxIdleTime><ServiceName></ServiceName><AutoReconnect>true</AutoReconnect>"
           "<IPAddress></IPAddress><SubnetMask></SubnetMask><Gateway></Gateway><DNS><Primary></Primary>"
           "<Secondary></Secondary></DNS><MacAddress>" +
           mac + "</MacAddress><MTU>0</MTU>";
}

TEST(RouterIsp, EthernetLinesDecideByWanTypeCredentialsAndMac) {
    struct Case {
        const char* name;
        const char* scenario;
        std::string update;     // empty: no change
        const char* autoDetect; // GetWanInfo AutoDetectType before the change
        const char* status;     // after the change (once settled)
        const char* address;
    };
    // Each scenario fixes what the ISP demands, and the update is the user's attempt to meet it.
    // The cloned-MAC line, for instance, fails untouched and works once the expected hardware
    // address is set, with the type still DHCP. A mismatch gives the limited status and an
    // all-zero address, not an error.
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
        // A new router for each case keeps settings and poll counts from carrying over.
        auto router = startRouter(c.scenario);
        HnapTestClient client(*router);
        // Read before the update, so the value describes the line in the scenario and not the type
        // the case is about to set.
        EXPECT_EQ(client.core("GetWanInfo").members["AutoDetectType"].asString(), c.autoDetect);
        // Without an update there is nothing to settle, so the first status poll must already give
        // the final answer. After an update, a SettleCalls of 2 would mean two settling answers
        // and the result on the third poll.
        if (!c.update.empty()) {
            ASSERT_EQ(client.core("SetWanSettings", c.update).result(), "OK");
            // The line settles for the ISP's number of status polls.
            for (int i = 0; i < router->state()["ISP"]["SettleCalls"].asInteger(); ++i)
                EXPECT_EQ(wanStatus(client), "DIDEZEZING");
        }
        EXPECT_EQ(wanStatus(client), c.status);
        // Asked after the final status poll, when the line has settled.
        EXPECT_EQ(wanAddress(client), c.address);
    }
}

// Only the six values that the ISP compares can vary. The update carries an all-zero IPAddress, so
// any other address in a later answer was handed out by the simulated line.
std::string dslUpdate(const std::string& encapsulation, int vpi, int vci, const std::string& mux,
                      const std::string& user, const std::string& password) {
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
    // Every failing case changes one value of the working settings, such as VCI 36 instead of 35,
    // so a failure points to the one comparison that went wrong.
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
        // The router accepts wrong settings with OK as well; the mismatch shows only in the
        // address and the status.
        ASSERT_EQ(client.call("DSLRouter", "SetDSLSettings", c.update).result(), "OK");
        HnapReply dsl = client.call("DSLRouter", "GetDSLSettings");
        EXPECT_EQ(dsl.members["IPAddress"].asString(), c.address);
        // The expected status follows from the expected address, so the table needs no column for
        // it. The std::string makes this a comparison of text and not of pointers.
        EXPECT_EQ(client.call("DSLRouter", "GetWanInfo").members["WANStatus"].asString(),
                  std::string(c.address) == "0.0.0.0" ? "LIMITED_DIDEZEZION" : "DIDEZEZED");
    }
}

TEST(RouterIsp, DslLinkDetectionAnswersDetectingForItsPollsAfterAStart) {
    auto router = startRouter("dsl-line.plist");
    HnapTestClient client(*router);
    // Every call is one poll and uses up one of the detecting answers, so the order and number of
    // calls below matter.
    auto linkType = [&] {
        return client.call("DSLRouter", "GetWANDidezezionInfo").members["DidezezionType"].asString();
    };
    // Before any detection is started, the link type is reported at once.
    EXPECT_EQ(linkType(), "RJ_11");
    ASSERT_EQ(client.call("DSLRouter", "StartWANDidezezionDetection").result(), "OK");
    // A start buys two detecting answers, and the third poll gives the link type again.
    EXPECT_EQ(linkType(), "Detecting");
    EXPECT_EQ(linkType(), "Detecting");
    EXPECT_EQ(linkType(), "RJ_11");
    // The link is changed in the router's state without a new detection, and both the DSL answer
    // and the general WAN status must follow it.
    router->updateState([](mac::Value& s) { s.set("Link", "None"); });
    EXPECT_EQ(linkType(), "Disconnected");
    EXPECT_EQ(client.core("GetWanInfo").members["Status"].asString(), "DISDIDEZEZED");
}

TEST(RouterIsp, PppDetectionFindsTheLineSettingsOnlyWithTheRightCredentials) {
    struct Case {
        const char* password;
        bool finds;
    };
    // The two runs differ only in the password, so what was found or not found depends on the
    // credentials alone.
    for (const Case c : {Case{"dsl-secret", true}, Case{"wrong", false}}) {
        SCOPED_TRACE(c.password);
        auto router = startRouter("dsl-line.plist");
        HnapTestClient client(*router);
        // Starting succeeds with the wrong password too, since the credentials are judged by the
        // detection.
        ASSERT_EQ(client
                      .call("DSLRouter", "StartPPPDetection",
                            std::string("<Username>robin@dsl.example</Username><Password>") + c.password +
                                "</Password><Locale>en_US</Locale>")
                      .result(),
                  "OK");
        std::vector<std::string> statuses;
        for (int i = 0; i < 4; ++i)
            statuses.push_back(client.call("DSLRouter", "GetPPPDetectionStatus").members["StatusPPP"].asString());
        // The sequence is the same for both passwords: two polls detecting, then idle for good.
        // The status therefore says only that detection has ended, not whether it found anything.
        EXPECT_EQ(statuses, (std::vector<std::string>{"Detecting", "Detecting", "Idle", "Idle"}));
        HnapReply dsl = client.call("DSLRouter", "GetDSLSettings");
        // Success shows in the stored settings: VPI is 8 when the line was found and 0 otherwise.
        EXPECT_EQ(dsl.members["VPI"].asString(), c.finds ? "8" : "0");
        // No SetDSLSettings was sent, so an address here means that detection itself stored
        // settings good enough to connect.
        EXPECT_EQ(dsl.members["IPAddress"].asString(), c.finds ? "203.0.113.17" : "0.0.0.0");
    }
}

} // namespace
} // namespace simrouter::test
