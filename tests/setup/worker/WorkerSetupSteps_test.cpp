// The application's steps in a whole run against the router simulator: adapter, discovery, password,
// serial number, model name, settings, WAN and router configuration, the final Internet check, the
// installation and the saved profile are done for real, over Wi-Fi and over the cable. With the Windows
// program on the media the run installs the product and succeeds; without it the install fails and the
// restore resets the router it changed and writes the set-up key's settings back.

#include "setup/worker/WorkerSetupSteps.h"

#include "WorkerWorld.h"
#include "mac/Journal.h"
#include "platform/setup/InstallLocations.h"
#include "services/HSMetrics.h"
#include "setup/worker/ToolInstallation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace workertest;
namespace fs = std::filesystem;

enum class Link { WiFi, Cable };

struct RunCase {
    const char* name;
    Link link;
    bool windowsProgram; // "Setup.exe" on the media: without it the install cannot complete
};

class WorkerSetupStepsRun : public WorkerWorld, public testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam().link == Link::Cable) {
            makeWiredOnly();
            plugCable();
        }
        // An empty set-up key: the run fills its settings.
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings></Settings>\n");
        if (GetParam().windowsProgram)
            root_->writeFile(std::string(kMedia) + "/" + kWindowsProgramName, "windows program");
        fs::create_directories(root_->host("/Applications"));
        HSSettings::resetSharedSettings();
        mac::Journal::clear();
        worker_->setSteps(std::make_shared<WorkerSetupSteps>());
    }

    bool wifi() const { return GetParam().link == Link::WiFi; }
    bool exists(const std::string& path) const { return fs::exists(root_->host(path)); }
    fs::perms mode(const std::string& path) const {
        return fs::status(root_->host(path)).permissions() & fs::perms::mask;
    }
    static std::string cacheItem(const std::string& name) { return GetCacheFolderPath() + name; }
    // How many of the Mac's saved Wi-Fi profiles name the network.
    static std::size_t savedProfiles(const std::string& ssid) {
        std::size_t n = 0;
        const mac::Value profiles = mac::WorldState::read("WiFi")["Profiles"];
        for (std::size_t i = 0; i < profiles.size(); ++i)
            if (profiles.at(i)["SSID"].asString() == ssid)
                ++n;
        return n;
    }
    static bool installedPreference() {
        HSStoredPreferences::resetSharedPreferences();
        return HSStoredPreferences::storedPreferences()->isInstalled();
    }

    // The run's end when the product is installed: the key keeps the new network, the bundle and the
    // Cache folder are in place with their modes, the profile is kept and the check's metric recorded.
    void expectInstalled(const std::string& ssid, const std::string& password) {
        EXPECT_FALSE(worker_->lastError());
        EXPECT_EQ(harness_->count(kHSCErrorFound), 0u);
        EXPECT_EQ(harness_->count(kHSCThreadFinishedSuccessfully), 1u);
        EXPECT_EQ(harness_->count(kHSCThreadFinishedWithFailure), 0u);
        EXPECT_EQ(harness_->count(kHSCInstallStarted), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallSucceeded), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallFailed), 0u);
        EXPECT_TRUE(calls(enginetest::kWirelessRouter, "RestoreFactoryDefaults").empty());

        auto settings = HSSettings::siblingSettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->serialNumber(), std::optional<std::string>(kRouterSerial));
        EXPECT_EQ(settings->modelName(), std::optional<std::string>(kRouterModel));
        EXPECT_EQ(settings->wirelessSSID(), std::optional<std::string>(ssid));
        EXPECT_EQ(settings->wirelessPassword(), std::optional<std::string>(password));
        EXPECT_EQ(settings->adminPassword(), std::optional<std::string>(password));
        EXPECT_TRUE(settings->isAlreadySetUp());

        const std::string bundle = GetApplicationBundlePath();
        EXPECT_TRUE(exists(bundle + "/Contents/Info.plist"));
        EXPECT_EQ(mode(bundle), fs::perms(0755));
        EXPECT_EQ(mode(cacheItem(kWindowsProgramTargetName)), fs::perms(0755));
        const std::string installedSettings = HSSettings::settingsFilePathForInstalledTool();
        ASSERT_TRUE(exists(installedSettings));
        EXPECT_EQ(mode(installedSettings), fs::perms(0600));
        EXPECT_NE(root_->readFile(installedSettings).find(ssid), std::string::npos);
        EXPECT_EQ(HSSettings::installedToolSettings()->wirelessSSID(), std::optional<std::string>(ssid));
        EXPECT_TRUE(installedPreference());

        // The new network's profile stays over Wi-Fi; a cabled run saves none.
        EXPECT_EQ(savedProfiles(ssid), wifi() ? 1u : 0u);
        // The final check ran once and recorded its answer: this world has no Internet check service.
        mac::Value checked;
        EXPECT_TRUE(HSMetrics::getStringValueForKey("swi", HSMetrics::kRouterSetup, &checked));
        EXPECT_EQ(checked.asString(), "false");
        EXPECT_EQ(logText().find("polling for an internet connection"), std::string::npos);

        const std::vector<ProgressRange> ranges = harness_->progressRanges();
        ASSERT_GE(ranges.size(), 7u);
        EXPECT_EQ(ranges[6], (ProgressRange{95, 100, 1, 10096}));
    }

    // The run's end when the install fails: nothing installed, the changed factory-fresh router reset
    // once with the password the run gave it, and the key's start values written back.
    void expectRestored(const std::string& password) {
        ASSERT_TRUE(worker_->lastError());
        EXPECT_EQ(worker_->lastError()->code(), kVAErrorInstallToolFailed);
        EXPECT_EQ(harness_->count(kHSCInstallFailed), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallSucceeded), 0u);
        EXPECT_EQ(harness_->count(kHSCErrorFound), 1u);
        EXPECT_EQ(harness_->count(kHSCThreadFinishedWithFailure), 1u);
        EXPECT_EQ(harness_->count(kHSCThreadFinishedSuccessfully), 0u);
        EXPECT_NE(logText().find("Install failed along the way"), std::string::npos);

        EXPECT_FALSE(exists(GetApplicationBundlePath()));
        EXPECT_FALSE(exists(GetCacheFolderPath()));
        EXPECT_FALSE(installedPreference());

        const auto resets = calls(enginetest::kWirelessRouter, "RestoreFactoryDefaults");
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0]["Password"].asString(), mac::secretDigest(password));

        // The shared settings were reloaded from the key, which holds its start values again.
        auto settings = HSSettings::siblingSettings();
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->serialNumber(), std::nullopt);
        EXPECT_EQ(settings->modelName(), std::nullopt);
        EXPECT_EQ(settings->wirelessSSID(), std::nullopt);
        EXPECT_EQ(settings->adminPassword(), std::nullopt);
        EXPECT_FALSE(settings->isAlreadySetUp());
    }
};

TEST_P(WorkerSetupStepsRun, ARunSetsUpTheRouterThenInstallsOrRestores) {
    std::string shownSSID, shownPassword;
    harness_->setScript({PageAnswer{kHSCEditGeneratedSettings, PageAction::Answer, {}, [&](Worker& w) {
                                        shownSSID = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
                                        shownPassword = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessPassword);
                                    }}});
    ASSERT_TRUE(harness_->run());
    EXPECT_TRUE(harness_->unexpectedQuestions().empty());

    // Adapter: Wi-Fi when there is one (with the wired adapter announced too), else the cable.
    EXPECT_EQ(harness_->count(kHSCWiFiAdapterFound), wifi() ? 1u : 0u);
    EXPECT_EQ(harness_->count(kHSCWiredAdapterFound), 1u);
    EXPECT_EQ(harness_->count(kHSCWiFiOn), wifi() ? 1u : 0u);

    // Discovery, password, readiness, serial number and model name against the router.
    const std::vector<std::string> asked = methods(enginetest::kWirelessRouter);
    for (const char* method : {"GetDeviceSettings", "IsDeviceReady", "GetDeviceSettings2"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), method), asked.end()) << method;
    // The password trial: the empty password first, then the factory default, which the router takes.
    const auto trial = calls(enginetest::kWirelessRouter, "IsDeviceReady");
    ASSERT_GE(trial.size(), 2u);
    EXPECT_EQ(trial[0]["Password"].asString(), mac::secretDigest(""));
    EXPECT_EQ(trial[1]["Password"].asString(), mac::secretDigest(kFactoryAdminPasswordSetting));

    // A factory-fresh router: the generated network is shown, then written with the device name and the
    // time zone, each answered OK; the later writes use the new password.
    EXPECT_EQ(harness_->count(kHSCEditGeneratedSettings), 1u);
    EXPECT_FALSE(shownSSID.empty());
    EXPECT_EQ(shownPassword.size(), 10u);
    for (const char* method : {"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"}) {
        SCOPED_TRACE(method);
        const auto written = calls(enginetest::kWirelessRouter, method);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0]["Outcome"].asString(), "OK");
    }
    EXPECT_EQ(calls(enginetest::kWirelessRouter, "SetDefaultWireless")[0]["Members"]["SSID"].asString(), shownSSID);
    EXPECT_EQ(calls(enginetest::kWirelessRouter, "SetDeviceSettings2")[0]["Password"].asString(),
              mac::secretDigest(shownPassword));

    const std::vector<ProgressRange> ranges = harness_->progressRanges();
    ASSERT_GE(ranges.size(), 6u);
    EXPECT_EQ(ranges[3], (ProgressRange{50, 75, 45, 10094}));
    EXPECT_EQ(ranges[4], (ProgressRange{75, 90, 45, 10095}));
    EXPECT_EQ(ranges[5], (ProgressRange{90, 95, 60, 10096}));

    if (GetParam().windowsProgram)
        expectInstalled(shownSSID, shownPassword);
    else
        expectRestored(shownPassword);

    // No password reaches the log.
    const std::string log = logText();
    EXPECT_EQ(log.find(kFactoryAdminPasswordSetting), std::string::npos);
    EXPECT_EQ(log.find(kFactoryWifiPasswordSetting), std::string::npos);
    EXPECT_EQ(log.find(shownPassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Runs, WorkerSetupStepsRun,
                         testing::Values(RunCase{"WiFi", Link::WiFi, true}, RunCase{"Cable", Link::Cable, true},
                                         RunCase{"WiFiWithoutWindowsProgram", Link::WiFi, false}),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The steps object's restore is the worker's: only a factory router that was changed is reset (once),
// and a restore that succeeds leaves the run's profile to the clean-up.
class StepsRestore : public WorkerWorld {};

TEST_F(StepsRestore, OnlyAChangedFactoryRouterIsReset) {
    struct Case {
        const char* name;
        bool changed;
        bool configured;
        std::size_t resets;
    } cases[] = {
        {"nothing changed", false, false, 0},
        {"a factory router changed", true, false, 1},
        {"a router set up before", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.erase(enginetest::kWirelessRouter);
        startRouter(enginetest::kWirelessRouter, "factory-fresh.plist");
        VazavevAduroroErrorCode code = -1;
        bool keepProfile = true;
        steps_->on("serial", [&](Worker& w) {
            w.setRestoreIfCancelled(c.changed);
            w.setBoolThreadValue(c.configured, WorkerKey::kConfigured);
            w.setBoolThreadValue(true, WorkerKey::kDontCleanupCachedSSID);
            WorkerSetupSteps steps;
            code = steps.cancelSetupWaitForDidezezion(w, false);
            keepProfile = w.boolThreadValueForKey(WorkerKey::kDontCleanupCachedSSID);
            return kVAErrorCancelled;
        });
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(keepProfile) << "a restore that succeeds leaves the run's profile to the clean-up";
        EXPECT_EQ(calls(enginetest::kWirelessRouter, "RestoreFactoryDefaults").size(), c.resets);
    }
}

} // namespace
