// The Ethernet WAN: the switch to DHCP, the connection-type poll with its cable prompts, and MAC
// cloning, against simulated routers in virtual time.

#include "engine/EthernetWan.h"

#include "WanWorld.h"
#include "engine/WanConfiguration.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Fixture for the Ethernet cases. The tests set the scene through the inherited routers_, shared_
// and owner_. These outlive a single round of a table test, so a loop that starts a new router has
// to reset what the previous round left in them.
class EthernetWan : public WanWorld {
protected:
    // Nests the type under WAN, the shape startLanRouter takes its overrides in: "Static" gives
    // {WAN: {Type: Static}}. A case thus names just what differs from its scenario file.
    static mac::Value wanType(const std::string& type) {
        return mac::Value::dictionary({{"WAN", mac::Value::dictionary({{"Type", type}})}});
    }
    // A DSL modem-router whose WAN runs on its Ethernet port.
    simrouter::RouterSim& startDslOnEthernet(const std::string& type) {
        // The WAN type goes in first and the Ethernet link is set beside it. Without the RJ45 link
        // the same scenario runs its WAN on the DSL line, which ConfigureDHCP leaves as it is.
        mac::Value overrides = wanType(type);
        overrides.set("Link", "RJ45");
        overrides.set("ISP", mac::Value::dictionary({{"Kind", "DHCP"}}));
        auto& router = startLanRouter("dsl-line.plist", overrides);
        // The flag lives in the shared state, not in the router, so a test that goes on to a core
        // router has to reset it by hand.
        shared_.hasDSLWanInfo = true;
        return router;
    }
};

// Code 1 goes with no write and code 0 with exactly one, for both kinds of router: one already on
// DHCP gives 1, a static one is rewritten and gives 0.
TEST_F(EthernetWan, ConfigureDHCPSwitchesOnlyWhatIsNotDHCPYet) {
    struct Case {
        const char* name;
        bool dsl;
        const char* type;
        SetupResultCode code;
        std::size_t writes;
    } cases[] = {
        {"core router on DHCP", false, "DHCP", 1, 0},
        {"core router on a static address", false, "Static", 0, 1},
        {"DSL router on DHCP", true, "DHCP", 1, 0},
        {"DSL router on a static address", true, "Static", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old router goes before its successor starts, so the calls counted below come from
        // this round alone.
        routers_.clear();
        shared_.hasDSLWanInfo = false;
        auto& router = c.dsl ? startDslOnEthernet(c.type) : startLanRouter("factory-fresh.plist", wanType(c.type));
        EXPECT_EQ(ConfigureDHCP(&shared_), c.code);
        // A DSL router is written through an action of its own, so the count has to look under a
        // different name for it.
        const auto writes = router.calls(c.dsl ? "DSLRouter/SetWANSettings" : "SetWanSettings");
        // Fatal on a mismatch, because writes[0] is read further down.
        ASSERT_EQ(writes.size(), c.writes);
        // Holds for the rows without a write too: whichever way the round went, the router must
        // end on DHCP.
        EXPECT_EQ(router.state()["WAN"]["Type"].asString(), "DHCP");
        if (writes.empty())
            continue;
        // The write is complete, so the router takes it.
        EXPECT_EQ(writes[0]["Outcome"].asString(), "OK");
        // Nothing of the static setup may survive the switch: user name and address go out empty
        // and the MTU as 0. CloneMACAddress, by contrast, sends back the MTU it found.
        const mac::Value members = writes[0]["Members"];
        EXPECT_EQ(members["Username"].asString(), "");
        EXPECT_EQ(members["MTU"].asString(), "0");
        EXPECT_EQ(members["IPAddress"].asString(), "");
        if (c.dsl) {
            EXPECT_EQ(members["AutoDHCP"].asString(), "false");
            EXPECT_TRUE(members.contains("ServerIP"));
        }
    }
}

// The scenario runs without the RJ45 override here, so the DSL flag alone must not lead to a
// write. The code is the same 1 that a router already on DHCP gives.
TEST_F(EthernetWan, ConfigureDHCPLeavesADslLineAlone) {
    startLanRouter("dsl-line.plist");
    shared_.hasDSLWanInfo = true;
    EXPECT_EQ(ConfigureDHCP(&shared_), 1);
    EXPECT_TRUE(lanRouter().calls("DSLRouter/SetWANSettings").empty());
}

TEST_F(EthernetWan, AnIspThatNeedsAClonedMacGetsTheAdaptersAddress) {
    startLanRouter("cloned-mac.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"MacAddress", kAdapterMac}})}}));
    // One call covers the whole road: the poll finds DHCP, the adapter's address is cloned, and
    // the simulated ISP, which wants that address, then lets the router online. The log line shows
    // that the poll took part.
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), 0);
    EXPECT_EQ(routerState("WAN")["MacAddress"].asString(), kAdapterMac);
    EXPECT_TRUE(owner_.hasInternet());
    const std::string log = logText();
    EXPECT_NE(log.find("PollForWANDidezezion : Detected DHCP.\r\n"), std::string::npos);
}

// All three reasons to skip give code 1 and no write, so a caller can't tell them apart by the
// code; the log line does that.
TEST_F(EthernetWan, CloneMACAddressClonesNothingWhenThereIsNothingToDo) {
    struct Case {
        const char* name;
        mac::Value overrides;
        bool withAdapter;
        const char* line;
    } cases[] = {
        {"no adapter", mac::Value(), false,
         "CloneMACAddress() - no wired adapters found, so no cloning performed.\r\n"},
        {"already the adapter's",
         mac::Value::dictionary({{"WAN", mac::Value::dictionary({{"MacAddress", kAdapterMac}})}}), true,
         "CloneMACAddress() - MAC already the same, don't need to clone.\r\n"},
        {"a static WAN", wanType("Static"), true, "so no cloning performed.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startLanRouter("factory-fresh.plist", c.overrides);
        // The owner is shared by the rows, so the adapter is set again in each round; otherwise
        // the null of the first row would carry over and hide the later reasons.
        owner_.setSelectedAdapter(c.withAdapter ? TeskLibAdapterInfo::adapterWithServiceID(nettest::kEth) : nullptr);
        EXPECT_EQ(CloneMACAddress(&shared_), 1);
        EXPECT_TRUE(lanRouter().calls("SetWanSettings").empty());
        EXPECT_NE(logText().find(c.line), std::string::npos);
    }
}

TEST_F(EthernetWan, CloneMACAddressKeepsTheDhcpSettingsOfTheRouter) {
    startLanRouter("factory-fresh.plist");
    // Code 0 means the address was written. The write carries the whole WAN setup, not just the
    // address, so the type and the MTU of 1500 must be read from the router and sent back.
    EXPECT_EQ(CloneMACAddress(&shared_), 0);
    const auto writes = lanRouter().calls("SetWanSettings");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["Members"]["Type"].asString(), "DHCP");
    EXPECT_EQ(writes[0]["Members"]["MacAddress"].asString(), kAdapterMac);
    EXPECT_EQ(writes[0]["Members"]["MTU"].asString(), "1500") << "the MTU is kept";
}

TEST_F(EthernetWan, TheAdaptersMacAddressMustReadAsOne) {
    std::uint8_t out[6] = {};
    EXPECT_EQ(GetSelectedAdapterMACAddress(&shared_, out), 0);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[5], 0x01);
    owner_.setSelectedAdapter(TeskLibAdapterInfo::adapterWithServiceID(nettest::kWiFi));
    EXPECT_EQ(GetSelectedAdapterMACAddress(&shared_, out), 0);
    EXPECT_EQ(out[5], 0x05);
    // An adapter built without a service has no address that can be read, which gives code 1
    // rather than six bytes of zeros.
    owner_.setSelectedAdapter(std::make_shared<TeskLibAdapterInfo>());
    EXPECT_EQ(GetSelectedAdapterMACAddress(&shared_, out), 1);
    // The empty adapter is still selected, so code 1 would be the answer if cancelling were not
    // looked at first. The cancel has to win.
    owner_.cancelFromCall(1);
    EXPECT_EQ(GetSelectedAdapterMACAddress(&shared_, out), kSetupResultCancelled);
}

TEST_F(EthernetWan, AnUnpluggedCablePromptsAtTheFirstPollThenEveryRoundUntilTheRunsLimit) {
    startLanRouter("factory-fresh.plist", mac::Value::dictionary({{"Link", "None"}}));
    WANDidezezionType type = WANDidezezionType::Detecting;
    const std::uint64_t start = mac::Clock::monotonicMs();
    // The poll ends with an error code, yet the type is filled in as well, so the caller learns
    // the cable state along with the failure.
    EXPECT_EQ(PollForWANDidezezion(&shared_, &type), kSetupResultWanCableUnplugged);
    EXPECT_EQ(type, WANDidezezionType::CableDisconnected);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 3);
    const std::string log = logText();
    EXPECT_NE(log.find("PollForWANDidezezion : The WAN cable is disconnected the first time, prompting...\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("PollForWANDidezezion : Timed out and the WAN cable is disconnected, prompting...\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("PollForWANDidezezion : NotifyForegroundThreadAndWaitToContinueExecution() failed (0x82bd010d)"
                       ".\r\n"),
              std::string::npos);
    // Three rounds: a prompt and its 10 s, then 28 polls 5 s apart before the next prompt.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 3u * (10000 + 28 * 5000));
}

TEST_F(EthernetWan, ARouterThatKeepsDetectingIsTakenForDhcpAndGetsTheMac) {
    mac::Value detecting(mac::Array{});
    // Two runs of 30 polls are made against this router, so 70 answers outlast both; with fewer
    // than 60 the later polls would meet the router's ordinary answer.
    for (int i = 0; i < 70; ++i)
        detecting.append(mac::Value::dictionary({{"Status", "DIDEZEZING"}, {"AutoDetectType", "DETECTING"}}));
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Internet", false}})},
                                           {"Sequences", mac::Value::dictionary({{"GetWanInfo", detecting}})}}));
    // Starts as DHCP so that the Detecting found afterwards must have been written by the poll.
    WANDidezezionType type = WANDidezezionType::DHCP;
    EXPECT_EQ(PollForWANDidezezion(&shared_, &type), 0);
    EXPECT_EQ(type, WANDidezezionType::Detecting);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 0);
    EXPECT_NE(logText().find("PollForWANDidezezion : The hotspot does not detect a WAN connection. Retrying in 5 "
                             "seconds...\r\n"),
              std::string::npos);

    EXPECT_EQ(lanRouter().calls("GetWanInfo").size(), 30u);

    // Without Internet the Ethernet road polls again, then takes the line for DHCP.
    EXPECT_EQ(ConfigureRJ45WANDidezezion(&shared_), 0);
    // The calls add up on the same router: 30 from the direct poll and 30 more from this one.
    EXPECT_EQ(lanRouter().calls("GetWanInfo").size(), 60u);
    EXPECT_EQ(routerState("WAN")["MacAddress"].asString(), kAdapterMac);
}

TEST_F(EthernetWan, AnUnknownConnectionTypeIsAssumedToBeDhcp) {
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Kind", "Static"}})}}));
    WANDidezezionType type = WANDidezezionType::Detecting;
    // The poll reports success and hands back Unknown, not DHCP. The assumption shows only in the
    // log, so a caller that needs DHCP has to treat Unknown as such itself.
    EXPECT_EQ(PollForWANDidezezion(&shared_, &type), 0);
    EXPECT_EQ(type, WANDidezezionType::Unknown);
    EXPECT_NE(logText().find("PollForWANDidezezion : Failed to detect the WAN connection type or unknown.  Assuming "
                             "DHCP..\r\n"),
              std::string::npos);
}

// Status is weighed before the detected type: an unplugged router stays CableDisconnected though
// it names DHCP. The self-configuring flag turns two results: DIDEZEZING with DHCPPPPoE goes from
// Detecting to PPP, and LIMITED_DIDEZEZION with DHCP goes from DHCP to Unknown.
TEST_F(EthernetWan, ConnectionTypesOfACoreRouter) {
    struct Case {
        const char* status;
        const char* detected;
        bool kestrin;
        WANDidezezionType type;
    } cases[] = {
        {"DISDIDEZEZED", "DHCP", false, WANDidezezionType::CableDisconnected},
        {"DIDEZEZING", "DHCPPPPoE", false, WANDidezezionType::Detecting},
        {"DIDEZEZING", "DHCPPPPoE", true, WANDidezezionType::PPP},
        {"DIDEZEZED", "DHCPPPPoE", false, WANDidezezionType::PPP},
        {"DIDEZEZED", "DHCP", false, WANDidezezionType::DHCP},
        {"DIDEZEZED", "DETECTING", false, WANDidezezionType::Detecting},
        {"LIMITED_DIDEZEZION", "DHCP", false, WANDidezezionType::DHCP},
        {"LIMITED_DIDEZEZION", "DHCP", true, WANDidezezionType::Unknown},
        {"DIDEZEZED", "Static", false, WANDidezezionType::Unknown},
        {"UNKNOWN", "DHCP", false, WANDidezezionType::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.detected + (c.kestrin ? " self-configuring" : ""));
        routers_.clear();
        startLanRouter(
            "factory-fresh.plist",
            mac::Value::dictionary(
                {{"Sequences", mac::Value::dictionary(
                                   {{"GetWanInfo", mac::Value::array({mac::Value::dictionary(
                                                       {{"Status", c.status}, {"AutoDetectType", c.detected}})})}})}}));
        shared_.isKestrin = c.kestrin;
        WANDidezezionType type = WANDidezezionType::DHCP;
        // The code is 0 even for Unknown and CableDisconnected; it tells that the router answered,
        // and the type tells what it said.
        EXPECT_EQ(GetHotspotWANDidezezionType(&shared_, &type), 0);
        EXPECT_EQ(type, c.type);
    }
}

} // namespace
