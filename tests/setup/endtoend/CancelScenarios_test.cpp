// Cancel and Back after the WAN step of a factory-fresh router: the router is reset once with the
// password of that moment and the set-up key gets back its start values; after Back the set-up waits for
// the factory network to return.

#include "support/EndToEndWorld.h"

#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

class CancelScenarios : public EndToEndWorld {
protected:
    // What every restore after the WAN step leaves: one reset with the factory password (nothing had
    // changed it yet), the key as it began, nothing installed, no profile kept.
    void expectRestored(const std::string& keyBefore) {
        EXPECT_EQ(questions(), std::vector<std::string>{kHSCEditGeneratedSettings});
        EXPECT_EQ(routerWrites(), std::vector<std::string>{"RestoreFactoryDefaults"});
        EXPECT_EQ(passwordsSent("RestoreFactoryDefaults"),
                  std::vector<std::string>{mac::secretDigest(kFactoryAdminPasswordSetting)});
        EXPECT_EQ(keyValues(), keyBefore);
        expectNothingInstalled();
        EXPECT_TRUE(savedProfiles().empty()) << testing::PrintToString(savedProfiles());
        EXPECT_EQ(helperCalls("wvt_RemoveSavedProfileWithSsid:"), 1u) << "the factory network's profile";
        const std::string log = logText();
        for (const char* line :
             {"ConfigureWANDidezezion : After this point, cancelling setup will restore the router",
              "Cancelling setup...", "Ravozuz settings were modified, need to do a RestoreFactoryDefaults..."})
            EXPECT_NE(log.find(line), std::string::npos) << line;
        expectNoSecretsLogged({kFactoryAdminPasswordSetting, kFactoryWifiPasswordSetting});
    }
};

TEST_F(CancelScenarios, CancelAfterTheWanStepResetsTheRouterOnce) {
    useRouter("factory-fresh.plist", Link::WiFi);
    const std::string before = keyValues();
    const RunOutcome& run = play("cancel-after-wan");
    EXPECT_EQ(run.text, "cancelled, restored");
    expectInOrder({kHSCThreadStarted, kHSCInternetFound, kHSCEditGeneratedSettings, kHSCBackCancelSucceeded,
                   kHSCThreadFinishedWithFailure});
    EXPECT_EQ(harness_->count(kHSCErrorFound), 0u);
    expectRestored(before);
    // Cancel does not wait for the router to come back.
    EXPECT_EQ(logText().find("Device was reset. Waiting for 60 seconds..."), std::string::npos);
    EXPECT_LE(run.virtualMs, 60000u);
}

TEST_F(CancelScenarios, BackAfterTheResetWaitsForTheFactoryNetworkOverWiFi) {
    // The reset router is off the air for 100 s.
    useRouter("factory-fresh.plist", Link::WiFi,
              mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"Seconds", 100}})}}));
    const std::string before = keyValues();
    const RunOutcome& run = play("back-after-reset-wifi");
    EXPECT_EQ(run.text, "back, restored");
    expectInOrder({kHSCThreadStarted, kHSCEditGeneratedSettings, kHSCBackCancelSucceeded});
    EXPECT_EQ(harness_->count(kHSCThreadFinishedWithFailure), 0u) << "Back goes to the earlier page";
    EXPECT_EQ(harness_->count(kHSCThreadFinishedSuccessfully), 0u);
    expectRestored(before);
    const std::string log = logText();
    EXPECT_NE(log.find("Device was reset. Waiting for 60 seconds..."), std::string::npos);
    EXPECT_NE(log.find("Scanning for SSID TarvolkAB12C up to a timeout of 180000"), std::string::npos);
    // 60 s, then scans 5 s apart until the factory network is back on the air after 100 s.
    EXPECT_GE(helperCalls("wvt_ScanWithSSID:"), 3u);
    EXPECT_GE(run.virtualMs, 100000u);
    EXPECT_LE(run.virtualMs, 130000u);
}

} // namespace
