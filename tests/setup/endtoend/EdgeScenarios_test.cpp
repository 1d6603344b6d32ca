// The edges of a set-up: the LAN cable plugged in only when the set-up asks for it, the application
// quit during the WAN step, and two factory-fresh routers in range.

#include "support/EndToEndWorld.h"

#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

class EdgeScenarios : public EndToEndWorld {};

TEST_F(EdgeScenarios, CablePluggedInLate) {
    // A Mac with only its Ethernet port and nothing in it; the user plugs the cable in while the
    // question shows.
    useRouter("factory-fresh.plist", Link::Cable, {}, {}, false);
    auto script = testsupport::LoadAnswerScript(scenarioFile("cable-plugged-late"));
    script.answers.at(0).apply = [](Worker&) { plugCable(); };
    const RunOutcome& run = play("cable-plugged-late", script);
    EXPECT_EQ(run.text, "set up");
    EXPECT_EQ(questions(), (std::vector<std::string>{kHSCNeedLANCable, kHSCEditGeneratedSettings}));
    expectInOrder({kHSCWiredAdapterFound, kHSCNeedLANCable, kHSCInternetFound, kHSCEditGeneratedSettings,
                   kHSCInstallSucceeded, kHSCThreadFinishedSuccessfully});
    EXPECT_EQ(routerWrites(),
              (std::vector<std::string>{"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"}));
    // Over the cable: no Wi-Fi join, no profile.
    EXPECT_EQ(helperCalls("wvt_DidezezTo:withPassword:"), 0u);
    EXPECT_TRUE(savedProfiles().empty());
    expectInstalled(generatedSSID());
    EXPECT_NE(logText().find("discoverHotspotAndDidezezWired - Looking for available Hotspots on wired adapters"),
              std::string::npos);
    EXPECT_LE(run.virtualMs, 90000u);
}

TEST_F(EdgeScenarios, QuitDuringTheWanStep) {
    // The WAN step of a PPPoE line asks for the account; the user quits instead.
    useRouter("pppoe-line.plist", Link::WiFi);
    const std::string before = keyValues();
    const RunOutcome& run = play("quit-during-wan");
    EXPECT_EQ(run.text, "quit " + std::to_string(kVAErrorCancelled));
    // The question is not asked again and nothing more is written to the WAN; the end of the chain
    // takes the error path, which resets the router that the WAN step may have changed.
    EXPECT_EQ(questions(), std::vector<std::string>{kHSCNeedPPPoECreds});
    expectInOrder({kHSCNeedPPPoECreds, kHSCErrorFound, kHSCThreadFinishedWithFailure});
    EXPECT_EQ(routerWrites(), std::vector<std::string>{"RestoreFactoryDefaults"});
    EXPECT_EQ(keyValues(), before);
    expectNothingInstalled();
    // The quit's clean-up removed the factory network's profile and put the join mode back.
    EXPECT_TRUE(savedProfiles().empty());
    EXPECT_EQ(wifiState("JoinModeFallback").asString(), "Prompt");
    EXPECT_EQ(helperCalls("wvt_RemoveSavedProfileWithSsid:"), 1u);
    EXPECT_LE(run.virtualMs, 60000u);
}

TEST_F(EdgeScenarios, TwoFactoryFreshRoutersInRange) {
    // Two factory-fresh routers at the same address; each answers only a Mac on its own network.
    useRouter("factory-fresh.plist", Link::WiFi);
    simrouter::RouterSim& neighbour = startAttachedRouter("factory-fresh-neighbour.plist", {}, "neighbour");
    const RunOutcome& run = play("two-factory-routers");
    EXPECT_EQ(run.text, "set up");
    EXPECT_EQ(questions(), (std::vector<std::string>{kHSCMultipleHotspotSSIDsFound, kHSCEditGeneratedSettings}));
    // The picked router is set up; the neighbour is never called.
    EXPECT_EQ(routerWrites(),
              (std::vector<std::string>{"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"}));
    EXPECT_TRUE(neighbour.journal().empty());
    EXPECT_EQ(HSSettings::settingsFromFile(HSSettings::settingsFilePathForSiblingSettings())->serialNumber(),
              std::optional<std::string>(kRouterSerial));
    expectInstalled(generatedSSID());
    EXPECT_EQ(savedProfiles(), std::vector<std::string>{generatedSSID()});
    EXPECT_LE(run.virtualMs, 60000u);
}

} // namespace
