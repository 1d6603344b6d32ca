/*
 * Runs the set-up steps in a chain against a simulated router and keeps a snapshot of the worker's
 * values after reconciliation, generation and configuration, so a test can tell which step decided
 * what. A test sets the two flags if needed, calls restartRouter and then freshRun, runs the
 * harness, and compares the snapshots, the codes and the router's recorded calls. The step lambdas
 * belong to the fixture and are handed to each new worker, so state that must not leak between
 * runs is cleared in freshRun.
 */
#pragma once
// The world of the configuration steps' tests: the worker's world with the real password, serial
// number and model steps, settings reconciliation and generation and the router configuration wired
// into the stub chain (discovery and the WAN stay stubs), and what the run decided recorded at each
// step.

#include "WorkerWorld.h"
#include "engine/HotspotRadios.h"

#include "engine/VazavevAduroroShared.h"
#include "hnap/object/ZekStruct.h"
#include "setup/worker/AdminPassword.h"
#include "setup/worker/RouterConfiguration.h"
#include "setup/worker/SettingsReconciliation.h"

#include <filesystem>
#include <string>
#include <vector>

namespace workertest {

// The thread dictionary's values that the steps decide.
struct RunValues {
    bool configured = false, radioEnabled = false, ssidBroadcast = false, dontCleanupCachedSSID = false;
    std::string currentSSID, currentPassword, currentAdminPassword;
    std::string workingSSID, workingPassword, workingAdminPassword;
    // Optional, so that an attribute the settings lack differs from an empty one; they also stay
    // nullopt if the worker has no settings object.
    std::optional<std::string> settingsSSID, settingsPassword, settingsAdminPassword;

    // Copies the values out, so a snapshot keeps what held at that step even after later steps
    // change the worker or its settings.
    static RunValues of(Worker& w) {
        RunValues v;
        v.configured = w.boolThreadValueForKey(WorkerKey::kConfigured);
        v.radioEnabled = w.boolThreadValueForKey(WorkerKey::kRadioEnabled);
        v.ssidBroadcast = w.boolThreadValueForKey(WorkerKey::kSSIDBroadcast);
        v.dontCleanupCachedSSID = w.boolThreadValueForKey(WorkerKey::kDontCleanupCachedSSID);
        v.currentSSID = w.stringThreadValueForKey(WorkerKey::kCurrentWirelessSSID);
        v.currentPassword = w.stringThreadValueForKey(WorkerKey::kCurrentWirelessPassword);
        v.currentAdminPassword = w.stringThreadValueForKey(WorkerKey::kCurrentAdminPassword);
        v.workingSSID = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
        v.workingPassword = w.stringThreadValueForKey(WorkerKey::kWorkingWirelessPassword);
        v.workingAdminPassword = w.stringThreadValueForKey(WorkerKey::kWorkingAdminPassword);
        if (auto settings = w.settings()) {
            v.settingsSSID = settings->wirelessSSID();
            v.settingsPassword = settings->wirelessPassword();
            v.settingsAdminPassword = settings->adminPassword();
        }
        return v;
    }
};

class ConfigurationWorld : public WorkerWorld {
protected:
    void SetUp() override {
        WorkerWorld::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a half-built world.
        if (HasFatalFailure())
            return;
        steps_->on("discover", [this](Worker& w) {
            // guestNetwork_ and overAirport_ are read when the step runs, not when it is
            // registered, so a test can still change them after SetUp, up to the start of the run.
            SetSupportsGuestNetwork(w.shared(), guestNetwork_);
            if (overAirport_)
                w.setBoolThreadValue(true, WorkerKey::kUseAirport);
            return VazavevAduroroErrorCode(0);
        });
        steps_->on("password", [](Worker& w) { return determineCurrentHotspotAdminPasswordAllowUserRetry(w); });
        steps_->on("serial", [](Worker& w) { return determineHotspotSerialNumberAndConfirmMatch(w); });
        steps_->on("model", [](Worker& w) { return determineHotspotModelNameAndConfirmMatch(w); });
        steps_->on("reconcile", [this](Worker& w) {
            reconcileCode_ = reconcileHotspotSettings(w);
            // Taken before the code is returned, so the snapshot exists for a failed
            // reconciliation too.
            afterReconcile_ = RunValues::of(w);
            return reconcileCode_;
        });
        // This step and configure both report through finish and share configureCode_ and
        // afterConfigure_; if both run, the later one's result remains.
        steps_->on("configureIfNecessary",
                   [this](Worker& w) { return finish(w, configureHotspotSettingsIfNecessary(w)); });
        steps_->on("generate", [this](Worker& w) {
            const VazavevAduroroErrorCode code = generateHotspotSettingsIfNecessary(w);
            afterGenerate_ = RunValues::of(w);
            return code;
        });
        steps_->on("configure", [this](Worker& w) { return finish(w, configureHotspotSettings(w)); });
        // A rejoin waits until the router is back.
        steps_->on("reconnect", [](Worker& w) { return w.waitUntilHotspotIsReady(); });
    }

    // Starts the router afresh (its journal empty) with the set-up key's attributes, none when empty.
    simrouter::RouterSim& restartRouter(const std::string& scenario, const std::string& key = {},
                                        const mac::Value& overrides = mac::Value()) {
        // The old router is removed before the key changes and the new one starts, so recorded
        // calls read afterwards come from this start on.
        routers_.erase(enginetest::kWirelessRouter);
        if (key.empty())
            std::filesystem::remove(root_->host(HSSettings::settingsFilePathForSiblingSettings()));
        else
            root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings " + key + "></Settings>\n");
        // Needed in both branches: settings already loaded would otherwise hide the new file or
        // its removal.
        HSSettings::resetSharedSettings();
        return startRouter(enginetest::kWirelessRouter, scenario, overrides);
    }

    // A new worker and harness for the next run.
    void freshRun() {
        // Back to -1, so a step that is not reached in the next run can't show the previous run's
        // code. guestNetwork_ and overAirport_ are not reset and carry over to the next run.
        reconcileCode_ = configureCode_ = -1;
        afterReconcile_ = afterGenerate_ = afterConfigure_ = {};
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    // The router's write methods, in order.
    std::vector<std::string> writes() {
        // Comparing rfind with 0 tests for the prefix Set, so a name with Set further in does not
        // count. ActivateTMSSS has no such prefix and is therefore named on its own.
        std::vector<std::string> out;
        for (const auto& method : methods(enginetest::kWirelessRouter))
            if (method.rfind("Set", 0) == 0 || method == "ActivateTMSSS")
                out.push_back(method);
        return out;
    }

    // The questions the run asked, in order.
    std::vector<std::string> questions() const {
        std::vector<std::string> out;
        for (const auto& name : harness_->names())
            if (testsupport::IsWorkerQuestion(name))
                out.push_back(name);
        return out;
    }

    // Gives an empty mac::Value if the method was not called, so a test should rule that out
    // before reading fields from it.
    mac::Value lastCall(const std::string& method) {
        const auto all = calls(enginetest::kWirelessRouter, method);
        return all.empty() ? mac::Value() : all.back();
    }

    bool guestNetwork_ = true;
    bool overAirport_ = false;
    VazavevAduroroErrorCode reconcileCode_ = -1, configureCode_ = -1;
    RunValues afterReconcile_, afterGenerate_, afterConfigure_;

private:
    // The caller's configuration call is an argument and so has completed before this body starts;
    // the snapshot therefore shows the values after configuration, whether it succeeded or failed.
    VazavevAduroroErrorCode finish(Worker& w, VazavevAduroroErrorCode code) {
        configureCode_ = code;
        afterConfigure_ = RunValues::of(w);
        return code;
    }
};

} // namespace workertest
