// Set-ups on the lines that need more than DHCP: a PPPoE account typed wrong then right, a DSL line
// on the telephone port with the region, provider and account from the user, and a fixed WAN address.

#include "support/EndToEndWorld.h"

#include "mac/Bundle.h"
#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

class LineScenarios : public EndToEndWorld {};

TEST_F(LineScenarios, PppoeLineWithWrongThenRightCredentials) {
    // The line's account takes effect at once (no settling calls), so the one look after each write
    // tells a wrong account from the right one.
    useRouter("pppoe-line.plist", Link::WiFi,
              mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"SettleCalls", 0}})}}));
    const RunOutcome& run = play("pppoe-wrong-then-right");
    EXPECT_EQ(run.text, "set up");
    EXPECT_EQ(questions(),
              (std::vector<std::string>{kHSCNeedPPPoECreds, kHSCNeedPPPoECreds, kHSCEditGeneratedSettings}));
    expectInOrder({kHSCNeedPPPoECreds, kHSCNeedPPPoECreds, kHSCInternetFound, kHSCEditGeneratedSettings,
                   kHSCInstallSucceeded, kHSCThreadFinishedSuccessfully});

    // Two PPPoE writes with the user's account, the wrong password first.
    const auto writes = calls(enginetest::kWirelessRouter, "SetWanSettings");
    ASSERT_EQ(writes.size(), 2u);
    const char* passwords[] = {"wrong secret", "ppp-secret"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i]["Outcome"].asString(), "OK");
        EXPECT_EQ(writes[i]["Members"]["Type"].asString(), "DHCPPPPoE");
        EXPECT_EQ(writes[i]["Members"]["Username"].asString(), "robin@isp.example");
        EXPECT_EQ(writes[i]["Members"]["Password"].asString(), mac::secretDigest(passwords[i]));
    }
    EXPECT_EQ(router(enginetest::kWirelessRouter).state()["WAN"]["Type"].asString(), "DHCPPPPoE");
    expectInstalled(generatedSSID());
    // After a PPP line the final check may poll: the Internet is there at once.
    EXPECT_EQ(metric("swi", HSMetrics::kRouterSetup), std::optional<std::string>("true"));
    expectNoSecretsLogged({"wrong secret", "ppp-secret"});
    EXPECT_LE(run.virtualMs, 90000u);
}

TEST_F(LineScenarios, DslLineOverThePhonePortWithRegionProviderAndCredentials) {
    // The line is not detected: the user's provider decides the line settings.
    useRouter("dsl-line.plist", Link::WiFi,
              mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"PPPDetectionFinds", false}})}}));
    harness_->setExpectedRouterType(RouterType::DSLRouterRJ11);
    root_->writeFile("/Volumes/Tarvolk/Setup.app/Contents/Resources/isp.xml",
                     "<isps><region code=\"DE\">"
                     "<isp name=\"Elsewhere\"><internettype>1483routed</internettype><vpi>1</vpi><vci>32</vci>"
                     "<multiplexing>vc</multiplexing></isp>"
                     "<isp name=\"Lineberg\"><internettype>pppoe</internettype><vpi>8</vpi><vci>35</vci>"
                     "<multiplexing>llc</multiplexing></isp></region></isps>");
    // The bundle changed: signed again, as a build of it would be (the helper runs its Wi-Fi tool).
    helper_->signBundle();
    mac::Bundle::setMainBundlePath("");

    // The page: the region's providers, the picked one's line settings written with the account.
    auto script = testsupport::LoadAnswerScript(scenarioFile("dsl-line"));
    std::vector<std::string> offered;
    fillProviderLine(script.answers.at(1), &offered);
    const RunOutcome& run = play("dsl-line", script);
    EXPECT_EQ(run.text, "set up");
    EXPECT_EQ(offered, (std::vector<std::string>{"Elsewhere", "Lineberg"}));
    expectInOrder(
        {kHSCNeedDSLSettings, kHSCEditGeneratedSettings, kHSCInstallSucceeded, kHSCThreadFinishedSuccessfully});

    // The router was told the provider's line settings and the account.
    const auto pushes = calls(enginetest::kWirelessRouter, "DSLRouter/SetDSLSettings");
    ASSERT_FALSE(pushes.empty());
    const mac::Value members = pushes.back()["Members"];
    EXPECT_EQ(pushes.back()["Outcome"].asString(), "OK");
    EXPECT_EQ(members["Encapsulation"].asString(), "PPPoE");
    EXPECT_EQ(members["VPI"].asString(), "8");
    EXPECT_EQ(members["VCI"].asString(), "35");
    EXPECT_EQ(members["Multiplexing"].asString(), "LLC");
    EXPECT_EQ(members["Username"].asString(), "robin@dsl.example");
    EXPECT_EQ(members["Password"].asString(), mac::secretDigest("dsl-secret"));
    expectInstalled(generatedSSID());
    expectNoSecretsLogged({"dsl-secret"});
    EXPECT_LE(run.virtualMs, 600000u);
}

TEST_F(LineScenarios, StaticWanAddress) {
    useRouter("static-wan.plist", Link::WiFi);
    const RunOutcome& run = play("static-wan");
    EXPECT_EQ(run.text, "set up");
    // As the WAN step is written, the router's WAN is switched to DHCP before the Internet is looked
    // for: the line's fixed address is gone, no Internet is found, and the run goes on without it.
    EXPECT_EQ(harness_->count(kHSCInternetFound), 0u);
    EXPECT_EQ(questions(), std::vector<std::string>{kHSCEditGeneratedSettings});
    EXPECT_EQ(routerWrites(), (std::vector<std::string>{"SetWanSettings", "SetWanSettings", "SetDefaultWireless",
                                                        "SetDeviceSettings", "SetDeviceSettings2"}));
    for (const auto& write : calls(enginetest::kWirelessRouter, "SetWanSettings"))
        EXPECT_EQ(write["Members"]["Type"].asString(), "DHCP");
    EXPECT_EQ(router(enginetest::kWirelessRouter).state()["WAN"]["Type"].asString(), "DHCP");
    const std::string log = logText();
    for (const char* line :
         {"PollForWANDidezezion : Failed to detect the WAN connection type or unknown.  Assuming DHCP",
          "ConfigureWANDidezezion : We were not successful in configuring the WAN settings because "
          "we couldn't detect an Internet connection!"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    expectInstalled(generatedSSID());
    EXPECT_EQ(metric("swi", HSMetrics::kRouterSetup), std::optional<std::string>("false"));
    EXPECT_LE(run.virtualMs, 60000u);
}

} // namespace
