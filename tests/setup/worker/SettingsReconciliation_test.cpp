// Settings reconciliation and generation as the worker's steps, against the router simulator in
// virtual time: what a factory-fresh, a configured and a half-configured router lead to, and what the
// set-up key's values make of the generated settings.

#include "setup/worker/SettingsReconciliation.h"

#include "ConfigurationWorld.h"
#include "engine/HotspotTextRules.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace workertest;

// Agrees with the router in already-set-up.plist, and its wireless and administrator passwords are
// equal. Both are needed for a run that asks and writes nothing; the cases below each break one of
// the two conditions.
constexpr const char* kRobinsKey =
    R"(WirelessSSID="RobinsNetwork" WirelessPassword="correct horse" AdminPassword="correct horse")";

// Adds nothing of its own. The step codes and the snapshots taken after reconcile, generate and
// configure come from ConfigurationWorld.
class SettingsReconciliationTest : public ConfigurationWorld {};

// The rows fall into three kinds. A router that merely differs from the key has its values taken
// over without a write. One with a hidden network, an invalid password or unequal passwords leads
// to questions and writes. A factory-fresh one is asked for new settings. A separate administrator
// password costs just SetDeviceSettings, since the wireless settings stay.
TEST_F(SettingsReconciliationTest, EachKindOfRouterGetsWhatItNeeds) {
    struct Case {
        const char* name;
        const char* scenario;
        std::string key;
        // Changes laid over the scenario, for instance to give the configured router an
        // administrator password that differs from its wireless one.
        mac::Value overrides;
        std::vector<enginetest::RadioSpec> radios; // replaces the router's radios when given
        bool airport;
        // Taken in the order of the questions. The run must use up exactly these, so a row that
        // adds a question needs an answer here as well.
        std::vector<PageAnswer> answers;
        // After reconciliation.
        bool configured, radioEnabled, ssidBroadcast;
        // What reconciliation makes current, before any edit. With the invalid password this is
        // still "short", though the run ends with "brand-new-key".
        std::string currentSSID, currentPassword;
        // The run.
        std::vector<std::string> questions, writes;
        // Left empty where the password is generated and so cannot be given in advance; the checks
        // on it are then skipped.
        std::string adminPasswordAfter;
    } cases[] = {
        {"configured and consistent: nothing asked or written",
         "already-set-up.plist",
         kRobinsKey,
         {},
         {},
         false,
         {},
         true,
         true,
         true,
         "RobinsNetwork",
         "correct horse",
         {},
         {},
         "correct horse"},
        {"the key is out of date: the router's network is taken over",
         "already-set-up.plist",
         R"(WirelessSSID="OldName" WirelessPassword="old-password" AdminPassword="correct horse")",
         {},
         {},
         false,
         {},
         true,
         true,
         true,
         "RobinsNetwork",
         "correct horse",
         {},
         {},
         "correct horse"},
        {"a hidden network is asked about and configured",
         "hidden-ssid.plist",
         kRobinsKey,
         {},
         {},
         false,
         {PageAnswer::any(kHSCUpdateSettings)},
         true,
         true,
         false,
         "RobinsNetwork",
         "correct horse",
         {kHSCUpdateSettings},
         {"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"},
         "correct horse"},
        {"an administrator password of its own becomes the wireless password",
         "already-set-up.plist",
         R"(WirelessSSID="RobinsNetwork" WirelessPassword="correct horse" AdminPassword="other-admin")",
         mac::Value::dictionary({{"Configured", mac::Value::dictionary({{"AdminPassword", "other-admin"}})}}),
         {},
         false,
         {PageAnswer::any(kHSCUpdateSettings)},
         true,
         true,
         true,
         "RobinsNetwork",
         "correct horse",
         {kHSCUpdateSettings},
         {"SetDeviceSettings"},
         "correct horse"},
        {"an invalid wireless password is edited first, then everything is written",
         "already-set-up.plist",
         R"(WirelessSSID="RobinsNetwork" WirelessPassword="short" AdminPassword="correct horse")",
         {},
         {{"RADIO_2.4GHz", 2, true, true, "RobinsNetwork", "short"}},
         false,
         {PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, "RobinsNetwork", "brand-new-key"),
          PageAnswer::any(kHSCUpdateSettings)},
         true,
         true,
         true,
         "RobinsNetwork",
         "short",
         {kHSCEditGeneratedSettings, kHSCUpdateSettings},
         {"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"},
         "brand-new-key"},
        {"over Wi-Fi nothing is read back",
         "hidden-ssid.plist",
         kRobinsKey,
         {},
         {},
         true,
         {},
         true,
         true,
         true,
         "RobinsNetwork",
         "correct horse",
         {},
         {},
         "correct horse"},
        {"a factory-fresh router",
         "factory-fresh.plist",
         "",
         {},
         {},
         false,
         {PageAnswer::any(kHSCEditGeneratedSettings)},
         false,
         true,
         true,
         "TarvolkAB12C",
         "vembrask",
         {kHSCEditGeneratedSettings},
         {"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"},
         ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        simrouter::RouterSim& router = restartRouter(c.scenario, c.key, c.overrides);
        // Used by the invalid-password row: "short" has five characters, while a WPA passphrase
        // needs at least eight. The radios are replaced after the router starts and before the run
        // reads them.
        if (!c.radios.empty())
            enginetest::setRadios(router, c.radios);
        overAirport_ = c.airport;
        freshRun();
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(reconcileCode_, 0);
        EXPECT_EQ(afterReconcile_.configured, c.configured);
        EXPECT_EQ(afterReconcile_.radioEnabled, c.radioEnabled);
        // The hidden-ssid.plist router appears twice. By cable its hidden state is read and gives
        // false; over Wi-Fi nothing is read back, so the value stays true and no question follows.
        EXPECT_EQ(afterReconcile_.ssidBroadcast, c.ssidBroadcast);
        EXPECT_EQ(afterReconcile_.currentSSID, c.currentSSID);
        EXPECT_EQ(afterReconcile_.currentPassword, c.currentPassword);
        // Over Wi-Fi the router's values are not taken into the stored settings, so there is
        // nothing to compare.
        if (!c.airport) {
            EXPECT_EQ(afterReconcile_.settingsSSID, c.currentSSID);
            EXPECT_EQ(afterReconcile_.settingsPassword, c.currentPassword);
        }
        EXPECT_EQ(questions(), c.questions);
        // Together with the next check this shows that script and run match both ways: no question
        // without an answer and no answer left over.
        EXPECT_TRUE(harness_->unexpectedQuestions().empty());
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(configureCode_, 0);
        EXPECT_FALSE(worker_->lastError());
        if (!c.adminPasswordAfter.empty()) {
            EXPECT_EQ(afterConfigure_.currentAdminPassword, c.adminPasswordAfter);
            EXPECT_EQ(afterConfigure_.settingsAdminPassword, c.adminPasswordAfter);
        }
        // All three passwords are searched for in each case, whichever the case uses, since none
        // may reach the log in clear.
        for (const auto& secret : {"correct horse", "brand-new-key", "other-admin"})
            EXPECT_EQ(logText().find(secret), std::string::npos) << secret;
    }
}

TEST_F(SettingsReconciliationTest, TheAdministratorPasswordChangeIsSentWithTheOldPassword) {
    // The key and the router agree on "other-admin", so signing in works. What is out of line is
    // the router's wireless password, "correct horse", which the administrator password is then
    // changed to.
    restartRouter("already-set-up.plist",
                  R"(WirelessSSID="RobinsNetwork" WirelessPassword="correct horse" AdminPassword="other-admin")",
                  mac::Value::dictionary({{"Configured", mac::Value::dictionary({{"AdminPassword", "other-admin"}})}}));
    freshRun();
    harness_->setScript({PageAnswer::any(kHSCUpdateSettings)});
    ASSERT_TRUE(harness_->run());
    const mac::Value change = lastCall("SetDeviceSettings");
    // The request signs in with the password still in force and carries the new one as a member.
    // Signing in with the new password would be refused, as the router does not know it yet.
    EXPECT_EQ(change["Password"].asString(), mac::secretDigest("other-admin"));
    EXPECT_EQ(change["Members"]["AdminPassword"].asString(), mac::secretDigest("correct horse"));
    EXPECT_EQ(change["Members"]["DeviceName"].asString(), "RobinsNetwork");
    EXPECT_EQ(change["Outcome"].asString(), "OK");
    EXPECT_NE(logText().find("reconcileHotspotSettings: wireless password does not match admin password"),
              std::string::npos);
}

TEST_F(SettingsReconciliationTest, AFailedSettingsCheckEndsTheRunWithItsCode) {
    restartRouter("already-set-up.plist", kRobinsKey);
    // The router is taken away inside the step, so the steps before it can still reach one. The
    // replacement has to store the code and the snapshot itself, because the checks below read
    // them.
    steps_->on("reconcile", [this](Worker& w) {
        routers_.erase(enginetest::kWirelessRouter);
        reconcileCode_ = reconcileHotspotSettings(w);
        afterReconcile_ = RunValues::of(w);
        return reconcileCode_;
    });
    freshRun();
    // True here means that the run came to its end, not that it succeeded; the failure shows in
    // lastError.
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(reconcileCode_, kVAErrorClientConnection);
    ASSERT_TRUE(worker_->lastError());
    EXPECT_EQ(worker_->lastError()->code(), kVAErrorClientConnection);
    // A failed factory test counts as a configured router; the run's values stay as they were.
    EXPECT_TRUE(afterReconcile_.configured);
    EXPECT_TRUE(afterReconcile_.radioEnabled);
    EXPECT_TRUE(afterReconcile_.ssidBroadcast);
    EXPECT_EQ(afterReconcile_.currentSSID, "RobinsNetwork");
    EXPECT_NE(logText().find("ConfirmSettings: CheckHotspotWirelessSettingsInSync failed with error"),
              std::string::npos);
    // Still -1 and not a result of the step, because the failed reconciliation ended the run
    // before configuration.
    EXPECT_EQ(configureCode_, -1);
}

TEST_F(SettingsReconciliationTest, TheKeysValuesAreTakenAndTheEmptyOnesMadeUp) {
    struct Case {
        const char* name;
        std::string key;
        const char* logLine;
        // No value means that the worker has to generate one, which is then checked by its form
        // instead of its text.
        std::optional<std::string> ssid, password; // none: generated
    } cases[] = {
        {"nothing in the key", "", "Generated random hotspot password", std::nullopt, std::nullopt},
        {"a wireless password without an administrator password",
         R"(WirelessSSID="KeyNet" WirelessPassword="key-wifi-pass")",
         "No admin password is set. Setting admin password to match wireless password.", "KeyNet", "key-wifi-pass"},
        {"an administrator password without a wireless password", R"(AdminPassword="admin-only-1")",
         "No wireless password is set. Setting wireless password to match admin password.", std::nullopt,
         "admin-only-1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartRouter("factory-fresh.plist", c.key);
        freshRun();
        RunValues shown;
        // The callback copies the worker's values while the question is being handled, so shown
        // holds what the user is offered before configuration writes it to the router.
        harness_->setScript({PageAnswer{
            kHSCEditGeneratedSettings, PageAction::Answer, {}, [&](Worker& w) { shown = RunValues::of(w); }}});
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(questions(), std::vector<std::string>{kHSCEditGeneratedSettings});
        if (c.ssid) {
            EXPECT_EQ(shown.workingSSID, *c.ssid);
        } else {
            // The words are picked at random, so just the first one is checked, against the
            // fixture's three possible beginnings.
            EXPECT_TRUE(shown.workingSSID.rfind("Amber", 0) == 0 || shown.workingSSID.rfind("Cedar", 0) == 0 ||
                        shown.workingSSID.rfind("Maple", 0) == 0)
                << shown.workingSSID;
            EXPECT_NE(logText().find("Generated random hotspot SSID: " + shown.workingSSID), std::string::npos);
        }
        if (c.password) {
            EXPECT_EQ(shown.workingPassword, *c.password);
        } else {
            // A generated password has ten characters and must pass the same rule that user input
            // is held to.
            EXPECT_EQ(shown.workingPassword.size(), 10u);
            EXPECT_TRUE(IsValidWirelessPassword(text::utf8ToWide(shown.workingPassword).c_str()));
        }
        EXPECT_NE(logText().find(c.logLine), std::string::npos);
        // The administrator password becomes the wireless password; the router takes both.
        EXPECT_EQ(afterGenerate_.workingAdminPassword, shown.workingPassword);
        EXPECT_EQ(afterConfigure_.currentAdminPassword, shown.workingPassword);
        EXPECT_EQ(configureCode_, 0);
        // Holds for generated passwords and for those from the key. The generated SSID, by
        // contrast, is expected in the log.
        EXPECT_EQ(logText().find(shown.workingPassword), std::string::npos);
    }
}

TEST_F(SettingsReconciliationTest, TheUsersEditsAreWhatIsWritten) {
    // The key's password differs from the one typed in, so a write that used the key's value
    // instead of the edit would show in the digest below.
    restartRouter("factory-fresh.plist", R"(WirelessPassword="key-wifi-pass")");
    freshRun();
    harness_->setScript({PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, "Edited Net", "edited-key-1")});
    ASSERT_TRUE(harness_->run());
    // The edits are already in the values after the generate step, which shows that the question
    // is asked and answered within that step and not during configuration.
    EXPECT_EQ(afterGenerate_.workingSSID, "Edited Net");
    EXPECT_EQ(afterGenerate_.workingAdminPassword, "edited-key-1");
    const mac::Value wireless = lastCall("SetDefaultWireless");
    EXPECT_EQ(wireless["Members"]["SSID"].asString(), "Edited Net");
    EXPECT_EQ(wireless["Members"]["Key"].asString(), mac::secretDigest("edited-key-1"));
    // The question waits out the first seconds of the run.
    for (const auto& n : harness_->notifications())
        if (n.name == kHSCEditGeneratedSettings) {
            EXPECT_GE(n.atMs, VazavevAduroroThreadObject::kQuietStartMs);
        }
}

TEST_F(SettingsReconciliationTest, CancelAtTheEditQuestionWritesNothing) {
    restartRouter("factory-fresh.plist");
    freshRun();
    harness_->setScript({PageAnswer::cancel(kHSCEditGeneratedSettings)});
    // A cancelled run also returns true from run(); the cancellation shows in what did not happen.
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(writes(), std::vector<std::string>{});
    // The last step called is the one that asks the question, so nothing that writes to the router
    // is started after a cancel.
    EXPECT_EQ(steps_->called().back(), "generate");
}

} // namespace
