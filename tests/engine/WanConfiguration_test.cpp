// The WAN step as a whole and its cable check, against simulated routers in virtual time.

#include "engine/WanConfiguration.h"

#include "WanWorld.h"
#include "engine/EthernetWan.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// The router's "Link" state stands for the cable. A test sets it at the start through unplugged(),
// or changes it in mid-run through plug(), often from an owner hook, so the change lands while the
// engine is waiting for its answer.
class WanStep : public WanWorld {
protected:
    // Plugs the router's WAN cable into the port.
    void plug(const std::string& link) {
        lanRouter().updateState([&](mac::Value& state) { state.set("Link", link); });
    }
    static mac::Value unplugged() { return mac::Value::dictionary({{"Link", "None"}}); }
};

TEST_F(WanStep, AFactoryFreshRouterOnADhcpLineHasInternet) {
    // The router's WAN was left static: the step switches it to DHCP.
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"WAN", mac::Value::dictionary({{"Type", "Static"}})}}));
    // The marker 99 would remain if the message never arrived. The hook replaces it with the
    // number of writes made so far, and 0 shows that the owner is told to restore on cancel before
    // the first setting changes.
    std::size_t writesBeforeRestoreFlag = 99;
    owner_.onMessage("setRestoreIfCancelled:",
                     [&] { writesBeforeRestoreFlag = lanRouter().calls("SetWanSettings").size(); });

    EXPECT_EQ(ConfigureWANDidezezion(&shared_), 0);

    EXPECT_EQ(writesBeforeRestoreFlag, 0u);
    ASSERT_EQ(lanRouter().calls("SetWanSettings").size(), 1u);
    EXPECT_EQ(routerState("WAN")["Type"].asString(), "DHCP");
    const auto names = owner_.names();
    // Both positions are checked against npos first, because a missing first message fails anyway
    // but a missing second one would compare as the larger position and pass.
    ASSERT_NE(positionOf("setRestoreIfCancelled:"), std::string::npos);
    ASSERT_NE(positionOf("setHasInternet:"), std::string::npos);
    EXPECT_LT(positionOf("setRestoreIfCancelled:"), positionOf("setHasInternet:"));
    EXPECT_TRUE(owner_.restoreIfCancelled());
    EXPECT_TRUE(owner_.hasInternet());
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 0);
    EXPECT_NE(logText().find("ConfigureWANDidezezion : Confirmed that the Internet connection is working.\r\n"),
              std::string::npos);
}

// The hook plugs the cable in while the prompt is being answered, so the check that follows the
// prompt finds it and no second prompt is sent.
TEST_F(WanStep, ACablePluggedInAtTheFirstPromptNeedsOnePrompt) {
    startLanRouter("factory-fresh.plist", unplugged());
    owner_.onMessage("notifyUserWANCableUnplugged", [&] { plug("RJ45"); });
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), 0);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 1);
    EXPECT_TRUE(owner_.hasInternet());
}

// Each fruitless look is followed by a prompt until two have been given. The restore flag stays
// off because the run ends before any WAN setting is written.
TEST_F(WanStep, ACableNeverPluggedInGivesTwoPromptsAndTheUnpluggedError) {
    startLanRouter("factory-fresh.plist", unplugged());
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), kSetupResultWanCableUnplugged);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 2);
    EXPECT_FALSE(owner_.restoreIfCancelled()) << "nothing was written";
    EXPECT_NE(logText().find("EnsureHotspotWANCableDidezezedAllowUserRetry : WAN cable was never connected "
                             "correctly.\r\n"),
              std::string::npos);
    EXPECT_TRUE(lanRouter().calls("SetWanSettings").empty());
}

// The error depends on what the last look saw. No visible cable gives the unplugged error; a
// visible one of a kind that does not match the expected router type gives the wrong-port error.
// Only the last row matches, and it needs no prompt.
TEST_F(WanStep, TheLastLinkNamesTheCableError) {
    struct Case {
        const char* link;
        RouterType expected;
        SetupResultCode code;
        int prompts;
    } cases[] = {
        {"PortConflict", RouterType::Router, kSetupResultWanCableUnplugged, 2}, // a core router sees no cable
        {"RJ45", RouterType::UnknownRouter, kSetupResultWanCableWrongPort, 2},
        {"RJ45", RouterType::DSLRouterRJ11, kSetupResultWanCableWrongPort, 2},
        {"RJ45", RouterType::DSLRouterRJ45, 0, 0},
    };
    startLanRouter("factory-fresh.plist");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " expecting " + std::to_string(static_cast<int>(c.expected)));
        plug(c.link);
        // A new owner and record per row start both the message count and wanCablePromptCount at
        // zero; a shared record would reach the prompt limit after the first rows. The router
        // itself is kept and only its link changes.
        ScriptedOwner owner;
        owner.setSelectedAdapter(TeskLibAdapterInfo::adapterWithServiceID(nettest::kEth));
        VazavevAduroroShared shared(&owner);
        // This record is not the fixture's, so it has to be given the router's address and an
        // adapter of its own.
        shared.routerIP = kLanRouterAddress;
        shared.expectedRouterType = c.expected;
        WANLinkState state = WANLinkState::Unknown;
        EXPECT_EQ(EnsureHotspotWANCableDidezezedAllowUserRetry(&shared, &state), c.code);
        EXPECT_EQ(owner.count("notifyUserWANCableUnplugged"), c.prompts);
    }
}

// The count lives in the record and is shared by every caller. It starts at 2, the first attempt
// raises it to 3 and shows a page, and the second raises it to 4 and is refused without one.
// Refused attempts are counted too, so the number may exceed the pages shown.
TEST_F(WanStep, ThePromptLimitCoversTheWholeRun) {
    startLanRouter("factory-fresh.plist", unplugged());
    shared_.wanCablePromptCount = 2; // two prompts from the connection-type poll already
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), kSetupResultWanCableUnplugged);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 1);
    EXPECT_EQ(shared_.wanCablePromptCount, 4);
    EXPECT_EQ(NotifyForegroundThreadAndWaitToContinueExecution(&shared_), kSetupResultWanCableUnplugged);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 1) << "no page after the third prompt";
}

// An error code from the owner is converted to a negative result and returned in place of the
// cable error. It also ends the loop, so there is one prompt where an unanswered cable would have
// brought two.
TEST_F(WanStep, ThePromptAnswerIsConvertedAndEndsTheRetries) {
    startLanRouter("factory-fresh.plist", unplugged());
    owner_.scriptCodes("notifyUserWANCableUnplugged", {2044});
    const SetupResultCode hr = ConfigureWANDidezezion(&shared_);
    EXPECT_LT(hr, 0);
    EXPECT_NE(hr, kSetupResultWanCableUnplugged);
    EXPECT_EQ(owner_.count("notifyUserWANCableUnplugged"), 1);
    EXPECT_NE(logText().find("EnsureHotspotWANCableDidezezedAllowUserRetry : "
                             "NotifyForegroundThreadAndWaitToContinueExecution() failed (0x"),
              std::string::npos);
}

// The ISP is set to have no Internet so that the one remaining check fails visibly. Its result is
// returned as it is, and the log must not blame the WAN configuration, which was skipped.
TEST_F(WanStep, AConfiguredRouterOnlyGetsTheInternetCheck) {
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Internet", false}})}}));
    owner_.setConfigured(true);
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), kSetupResultNoInternet);
    EXPECT_TRUE(methods(kLanRouter).empty()) << "the router is not asked";
    EXPECT_EQ(internetChecks(), 1u);
    const std::string log = logText();
    EXPECT_NE(log.find("Since the hotspot has already been set up, the WAN settings will not be configured.\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find("We were not successful in configuring the WAN settings"), std::string::npos);
}

TEST_F(WanStep, ADslLineGoesToThePppConfiguration) {
    startLanRouter("dsl-line.plist");
    // Both fields are set by hand because this test does not run the steps that would fill them
    // from the router.
    shared_.hasDSLWanInfo = true;
    shared_.expectedRouterType = RouterType::DSLRouterRJ11;
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), kSetupResultNoInternet);
    // The detected type is stored in the record, where later reads of the WAN address take it
    // from.
    EXPECT_EQ(shared_.wanLinkRouterType, RouterType::DSLRouterRJ11);
    // The first answer is not trusted: detection is restarted before the link is taken.
    const auto sequence = methods(kLanRouter);
    ASSERT_GE(sequence.size(), 3u);
    EXPECT_EQ(sequence[0], "GetWANDidezezionInfo");
    EXPECT_EQ(sequence[1], "StartWANDidezezionDetection");
    EXPECT_NE(logText().find("DetectWANLinkType : Type detected: RJ-11.\r\n"), std::string::npos);
    // The line needs credentials: the owner is asked once, then for the DSL settings in both attempts.
    EXPECT_EQ(owner_.count("getPPPName:andPasswd:"), 1);
    EXPECT_EQ(owner_.count("getPPPName:getPasswd:getVpi:getVci:getMux:getType:getIp:getSubnet:getGateway:andDNS:"), 2);
}

// The scripted GetWanInfo answer reports a connection still in progress. That already proves a
// cable, so the detection answers RJ45 without an address being there yet.
TEST_F(WanStep, ACoreRouterStillConnectingCountsAsAnEthernetCable) {
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary(
                       {{"Sequences", mac::Value::dictionary({{"GetWanInfo", mac::Value::array({mac::Value::dictionary(
                                                                                 {{"Status", "DIDEZEZING"}})})}})}}));
    WANLinkState state = WANLinkState::Unknown;
    EXPECT_EQ(DetectWANLinkType(&shared_, &state), 0);
    EXPECT_EQ(state, WANLinkState::RJ45);
}

// cancelFromCall(1) makes the very first cancel question answer yes. The step has to ask it before
// its first request, so the router sees no call at all and there is nothing to restore.
TEST_F(WanStep, ACancelBeforeTheCableCheckWritesNothing) {
    startLanRouter("factory-fresh.plist");
    owner_.cancelFromCall(1);
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), kSetupResultCancelled);
    EXPECT_TRUE(methods(kLanRouter).empty());
    EXPECT_FALSE(owner_.restoreIfCancelled());
}

} // namespace
