// Set-ups that fail: no Windows set-up program on the key (the installation fails after the router was
// configured, which is then restored), and a key made for another model (the run stops before anything
// is written or installed).

#include "support/EndToEndWorld.h"

#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

class FailureScenarios : public EndToEndWorld {};

TEST_F(FailureScenarios, NoInstallerOnTheMediaFailsTheInstallAndLeavesNoBundle) {
    useRouter("factory-fresh.plist", Link::WiFi);
    std::filesystem::remove(root_->host(std::string(kMedia) + "/Setup.exe"));
    const std::string before = keyValues();
    const RunOutcome& run = play("no-installer");
    EXPECT_EQ(run.text, "failed 2026");
    expectInOrder({kHSCEditGeneratedSettings, kHSCInstallStarted, kHSCInstallFailed, kHSCErrorFound,
                   kHSCThreadFinishedWithFailure});
    EXPECT_EQ(harness_->count(kHSCInstallSucceeded), 0u);
    expectNothingInstalled();
    EXPECT_FALSE(metric("mx3", HSMetrics::kLantrove).has_value());
    // The router was configured, then reset with its new password; the key has its start values again.
    const std::vector<std::string> writes = routerWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "RestoreFactoryDefaults");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "RestoreFactoryDefaults"), 1);
    EXPECT_EQ(passwordsSent("RestoreFactoryDefaults"), passwordsSent("SetDeviceSettings2"));
    EXPECT_EQ(keyValues(), before);
    const std::string log = logText();
    for (const char* line : {"Install failed to copy from", "Install failed along the way"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_LE(run.virtualMs, 60000u);
}

TEST_F(FailureScenarios, AKeyForAnotherModelStopsBeforeAnyInstall) {
    useRouter("factory-fresh.plist", Link::WiFi, {}, "ModelName=\"Pz31\"");
    const std::string before = keyValues();
    const RunOutcome& run = play("wrong-model");
    EXPECT_EQ(run.text, "failed 2034");
    EXPECT_TRUE(questions().empty());
    expectInOrder({kHSCThreadStarted, kHSCWiFiOn, kHSCErrorFound, kHSCThreadFinishedWithFailure});
    EXPECT_EQ(harness_->count(kHSCInstallStarted), 0u);
    // The router was only read: its model, nothing written, no reset.
    EXPECT_TRUE(routerWrites().empty()) << testing::PrintToString(routerWrites());
    EXPECT_FALSE(calls(enginetest::kWirelessRouter, "GetDeviceSettings2").empty());
    expectNothingInstalled();
    EXPECT_EQ(keyValues(), before);
    // The factory network's profile is removed again.
    EXPECT_TRUE(savedProfiles().empty());
    EXPECT_LE(run.virtualMs, 60000u);
}

} // namespace
