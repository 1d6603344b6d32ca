// Rejoining the router after a reboot, renewing the wired address, and the waits for a
// self-configuring router, in virtual time.

#include "engine/RouterReboots.h"

#include "WanWorld.h"
#include "engine/WanConfiguration.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Adds two helpers to WanWorld: one marks the shared state as belonging to a Kestrin router before
// the simulated router starts, the other builds the override that scripts what GetWanInfo reports.
class RouterReboots : public WanWorld {
protected:
    // The flag goes into the fixture's shared_ before the router starts, so a test only has to
    // call the engine afterwards. The overrides are handed on to startLanRouter together with the
    // self-configuring profile.
    simrouter::RouterSim& startSelfConfiguring(const mac::Value& overrides = mac::Value()) {
        shared_.isKestrin = true;
        return startLanRouter("self-configuring.plist", overrides);
    }
    // Each pair becomes one dictionary of Status and AutoDetectType, kept in the order given,
    // under Sequences and then GetWanInfo.
    static mac::Value wanSequence(std::initializer_list<std::pair<const char*, const char*>> states) {
        mac::Value list(mac::Array{});
        for (const auto& [status, detected] : states)
            list.append(mac::Value::dictionary({{"Status", status}, {"AutoDetectType", detected}}));
        return mac::Value::dictionary({{"Sequences", mac::Value::dictionary({{"GetWanInfo", list}})}});
    }
};

TEST_F(RouterReboots, ReconnectAsksTheOwnerToRejoinThenToWait) {
    // A refused reconnect ends the sequence. In the third row the first message answers 2044, so
    // the second is never sent (0 questions) and 2044 decides the result; in the second row the
    // first message succeeds and the 2044 comes from the wait instead.
    struct Case {
        VazavevAduroroErrorCode reconnect, ready;
        int readyQuestions;
    } cases[] = {{0, 0, 1}, {0, 2044, 1}, {2044, 0, 0}};
    for (const auto& c : cases) {
        ScriptedOwner owner;
        owner.scriptCodes("reconnectToHotspotAfterReboot", {c.reconnect});
        owner.scriptCodes("waitUntilHotspotIsReady", {c.ready});
        VazavevAduroroShared shared(&owner);
        const std::uint64_t start = mac::Clock::monotonicMs();
        EXPECT_EQ(ReconnectHotspotAfterReboot(&shared), HResultFromMacErrorCode(c.reconnect ? c.reconnect : c.ready));
        // The lower bound of 5 s holds for the refused row too, so the pause does not depend on
        // what the owner answers.
        EXPECT_GE(mac::Clock::monotonicMs() - start, 5000u);
        EXPECT_EQ(owner.count("waitUntilHotspotIsReady"), c.readyQuestions);
    }
    EXPECT_NE(logText().find("VazavevAduroroShared : ReconnectHotspotAfterReboot() - Reconnecting to hotspot.\r\n"),
              std::string::npos);
}

TEST_F(RouterReboots, ARouterThatNeverBecomesReadyIsAskedTwentyFourTimes) {
    // 1000 lies far above the 24 polls expected below, so the router cannot turn ready before the
    // engine gives up.
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"NotReadyCalls", 1000}})}}));
    // Only a reboot makes the router not ready: reboot it first.
    {
        auto device = NewEngineDevice(&shared_);
        std::int32_t result = 0;
        // ASSERT, because without a successful reboot the poll count and the times below would
        // prove nothing.
        ASSERT_EQ(device->Reboot(&result, 10), 0);
    }
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_EQ(RenewWiredAdapterAndWaitUntilHotspotIsReady(&shared_), kSetupResultRouterNotReady);
    EXPECT_EQ(lanRouter().calls("IsDeviceReady").size(), 24u);
    // The bound works out as 5000 + 24 * 13000 = 317000 ms, more than five minutes of virtual
    // time.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 5000u + 24u * 13000u);
    const std::string log = logText();
    EXPECT_NE(log.find("RenewWiredAdapterAndWaitUntilHotspotIsReady() - The hotspot is not ready yet. Retrying in 5 "
                       "seconds...\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("RenewAddressCurrentAdapter() - calling refreshEthernetAdapters & wvt_refresh.\r\n"),
              std::string::npos);
}

TEST_F(RouterReboots, ASelfConfiguringRouterThatComesUpIsWaitedFor) {
    startSelfConfiguring();
    EXPECT_EQ(WaitUntilKestrinFinishedConfiguringWAN(&shared_), 0);
    // Three is the fewest polls that can see the three states named in the message; more are
    // allowed because a state may last for several polls.
    EXPECT_GE(lanRouter().calls("GetWanInfo").size(), 3u) << "detecting, connecting, connected";
    EXPECT_EQ(shared_.routerIP, kLanRouterAddress);
}

TEST_F(RouterReboots, TheCablePromptWaitsForASelfConfiguringRouter) {
    startSelfConfiguring();
    // No code is scripted for notifyUserWANCableUnplugged, so the owner answers 0 and the engine
    // carries on; the recorded GetWanInfo calls show that the router was polled as well.
    EXPECT_EQ(NotifyForegroundThreadAndWaitToContinueExecution(&shared_), 0);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 1);
    EXPECT_FALSE(lanRouter().calls("GetWanInfo").empty());
}

TEST_F(RouterReboots, ADifferentSerialNumberMeansAnotherRouter) {
    // The WAN is scripted as still detecting, so the wait is still running when the serial number
    // changes.
    startSelfConfiguring(wanSequence({{"DIDEZEZING", "DETECTING"}, {"DIDEZEZING", "DETECTING"}}));
    int questions = 0;
    // The action runs before the owner answers, which places the swap in the middle of the wait,
    // at the third isCancelling. Comparing with == makes the change happen once.
    owner_.onMessage("isCancelling", [&] {
        if (++questions == 3)
            lanRouter().updateState([](mac::Value& state) {
                // Identity is read, changed and set back, so its other fields stay as they were
                // and only the serial number tells the two routers apart.
                mac::Value identity = state["Identity"];
                identity.set("SerialNumber", "TVK30K0000OTHER");
                state.set("Identity", identity);
            });
    });
    EXPECT_EQ(WaitForKestrinWANConfiguration(&shared_), kSetupResultOtherDevice);
}

TEST_F(RouterReboots, ARouterThatStaysDisconnectedMeansAnUnpluggedCable) {
    startSelfConfiguring(mac::Value::dictionary({{"Link", "None"}, {"Sequences", mac::Value(mac::Dictionary{})}}));
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_EQ(WaitForKestrinWANConfiguration(&shared_), kSetupResultWanCableUnplugged);
    // One disconnected answer is not enough for the verdict: at least 10 s of virtual time pass
    // first.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 10000u);
    // The outer wait does not look for the router elsewhere after an unplugged cable.
    EXPECT_EQ(WaitUntilKestrinFinishedConfiguringWAN(&shared_), kSetupResultWanCableUnplugged);
    EXPECT_EQ(logText().find("Ravozuz IP Address may have changed."), std::string::npos);
}

TEST_F(RouterReboots, AChangeFromDisconnectedStartsAFreshWindow) {
    // The change comes with the third answer. None of the nine scripted entries reports a finished
    // connection, yet the result below is 0.
    startSelfConfiguring(wanSequence({{"DISDIDEZEZED", "UNKNOWN"},
                                      {"DISDIDEZEZED", "UNKNOWN"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"},
                                      {"DIDEZEZING", "DETECTING"}}));
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_EQ(WaitForKestrinWANConfiguration(&shared_), 0);
    // A window counted from the start could end after about 10 s and miss this bound; counted from
    // the change it ends near 6 + 10 = 16 s.
    EXPECT_GE(mac::Clock::monotonicMs() - start, 15000u) << "10 s from the change, which came after 6 s";
}

TEST_F(RouterReboots, AWanThatComesUpInsideTheLanIsAClashLeft) {
    startSelfConfiguring(mac::Value::dictionary(
        {{"ISP", mac::Value::dictionary({{"WANAddress", "192.168.0.57"}, {"WANSubnetMask", "255.255.255.0"}})},
         {"Sequences", mac::Value(mac::Dictionary{})}}));
    EXPECT_EQ(WaitForKestrinWANConfiguration(&shared_), kSetupResultSubnetConflictLeft);
}

TEST_F(RouterReboots, ARefusedPasswordIsNotSearchedForElsewhere) {
    startSelfConfiguring();
    owner_.setAdminPassword(L"not-the-password");
    EXPECT_EQ(WaitUntilKestrinFinishedConfiguringWAN(&shared_), static_cast<SetupResultCode>(0x82BD0302u));
    // The router's refusal is returned as it came; a zero count shows that the engine did not go
    // on to ask how the Mac is connected.
    EXPECT_EQ(owner_.count("isUsingAirport"), 0);
}

TEST_F(RouterReboots, RenewHotspotIpAddressOverWiFiForgetsAndRejoinsTheNetwork) {
    owner_.setSelectedAdapter(TeskLibAdapterInfo::adapterWithServiceID(nettest::kWiFi));
    owner_.setUsingAirport(true);
    owner_.setWirelessNetwork("TarvolkEF56G", "secret-key");
    EXPECT_EQ(RenewHotspotIpAddress(&shared_), 0);
    // One renewal sends this message twice, and both are answered with 0 because no codes are
    // scripted for it.
    EXPECT_EQ(owner_.count("reconnectWirelesslyToHotspot:password:"), 2);
    EXPECT_EQ(shared_.routerIP, addressOf("10.0.9.1"));
}

TEST_F(RouterReboots, RenewHotspotIpAddressWithoutARouterAddressFails) {
    // A default-made adapter carries no router address. The failure must leave shared_.routerIP at
    // its old value, as the last check shows.
    owner_.setSelectedAdapter(std::make_shared<TeskLibAdapterInfo>());
    EXPECT_EQ(RenewHotspotIpAddress(&shared_), kSetupResultRouterUnreachable);
    EXPECT_EQ(shared_.routerIP, kLanRouterAddress);
}

} // namespace
