// The application's steps in a whole run against the router simulator: adapter, discovery, password,
// serial number, model name, settings, WAN and router configuration are done for real, over Wi-Fi and
// over the cable, and the run stops at the first step this build does not have.

#include "setup/worker/WorkerSetupSteps.h"

#include "WorkerWorld.h"
#include "mac/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace workertest;

constexpr const char* kRouterSerial = "TVK10A1234AB12C";
constexpr const char* kRouterModel = "Rq230";

enum class Link { WiFi, Cable };

class WorkerSetupStepsRun : public WorkerWorld, public testing::WithParamInterface<Link> {
protected:
    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam() == Link::Cable) {
            makeWiredOnly();
            plugCable();
        }
        // An empty set-up key: the run fills its settings.
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings></Settings>\n");
        HSSettings::resetSharedSettings();
        mac::Journal::clear();
        worker_->setSteps(std::make_shared<WorkerSetupSteps>());
    }
};

TEST_P(WorkerSetupStepsRun, ARunSetsUpTheRouterAndStopsAtTheFirstMissingStep) {
    std::string shownSSID, shownPassword;
    harness_->setScript({PageAnswer{kHSCEditGeneratedSettings, PageAction::Answer, {}, [&](Worker& w) {
                                        shownSSID = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
                                        shownPassword = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessPassword);
                                    }}});
    ASSERT_TRUE(harness_->run());
    EXPECT_TRUE(harness_->unexpectedQuestions().empty());
    const bool wifi = GetParam() == Link::WiFi;

    // Adapter: Wi-Fi when there is one (with the wired adapter announced too), else the cable.
    EXPECT_EQ(harness_->count(kHSCWiFiAdapterFound), wifi ? 1u : 0u);
    EXPECT_EQ(harness_->count(kHSCWiredAdapterFound), 1u);
    EXPECT_EQ(harness_->count(kHSCWiFiOn), wifi ? 1u : 0u);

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

    auto settings = HSSettings::siblingSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->serialNumber(), std::optional<std::string>(kRouterSerial));
    EXPECT_EQ(settings->modelName(), std::optional<std::string>(kRouterModel));
    EXPECT_EQ(settings->wirelessSSID(), std::optional<std::string>(shownSSID));
    EXPECT_EQ(settings->wirelessPassword(), std::optional<std::string>(shownPassword));
    EXPECT_EQ(settings->adminPassword(), std::optional<std::string>(shownPassword));

    // The chain stops at the installation: the run fails with that step's code.
    ASSERT_TRUE(worker_->lastError());
    EXPECT_EQ(worker_->lastError()->code(), kStepNotAvailable);
    EXPECT_EQ(harness_->count(kHSCErrorFound), 1u);
    EXPECT_EQ(harness_->count(kHSCThreadFinishedWithFailure), 1u);
    EXPECT_EQ(harness_->count(kHSCThreadFinishedSuccessfully), 0u);
    const std::vector<ProgressRange> ranges = harness_->progressRanges();
    ASSERT_GE(ranges.size(), 5u);
    EXPECT_EQ(ranges[3], (ProgressRange{50, 75, 45, 10094}));
    EXPECT_EQ(ranges[4], (ProgressRange{75, 90, 45, 10095}));
    const std::string log = logText();
    EXPECT_EQ(log.find("reconcileHotspotSettings is not available"), std::string::npos);
    EXPECT_EQ(log.find("configureHotspotSettings is not available"), std::string::npos);
    EXPECT_NE(log.find("install is not available in this build"), std::string::npos);

    // No password reaches the log.
    EXPECT_EQ(log.find(kFactoryAdminPasswordSetting), std::string::npos);
    EXPECT_EQ(log.find(kFactoryWifiPasswordSetting), std::string::npos);
    EXPECT_EQ(log.find(shownPassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, WorkerSetupStepsRun, testing::Values(Link::WiFi, Link::Cable),
                         [](const testing::TestParamInfo<Link>& info) {
                             return info.param == Link::WiFi ? std::string("WiFi") : std::string("Cable");
                         });

// The restore at the end of a run that did not succeed: nothing this build does changes the router,
// so only a router that something marked as changed is reported as not restored.
class PendingRestore : public WorkerWorld {};

TEST_F(PendingRestore, OnlyAChangedFactoryRouterCannotBeRestored) {
    struct Case {
        const char* name;
        bool changed;
        bool configured;
        VazavevAduroroErrorCode code;
    } cases[] = {
        {"nothing changed", false, false, 0},
        {"a factory router changed", true, false, kStepNotAvailable},
        {"a router set up before", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VazavevAduroroErrorCode code = -1;
        bool keepProfile = true;
        steps_->on("prepAdapter", [&](Worker& w) {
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
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(keepProfile, c.code != 0) << "a restore that succeeds leaves the run's profile to the clean-up";
        EXPECT_NE(logText().find("cancelSetupWaitForDidezezion is not available in this build"), std::string::npos);
    }
}

} // namespace
