// The worker's thread body: the start of a run, the step chain with its progress ranges, the end of
// the chain and the clean-up.

#include "setup/worker/VazavevAduroroThreadObject.h"

#include "engine/EngineSettings.h"
#include "engine/UsageMetrics.h"
#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "services/HSStoredPreferences.h"
#include "services/ProductIdentity.h"
#include "setup/worker/MountedDriveInfo.h"

namespace {

// Replaces whatever mode the loaded settings had at the start of a run.
constexpr const char* kRunMode = "Rurarud";

// The progress titles of the chain.
constexpr std::int32_t kTitlePreparing = 10091;
constexpr std::int32_t kTitleAdapter = 10092;
constexpr std::int32_t kTitleDiscovery = 10093;
constexpr std::int32_t kTitleWan = 10094;
constexpr std::int32_t kTitleConfiguration = 10095;
constexpr std::int32_t kTitleFinishing = 10096;

// A saved but empty string counts as missing.
bool present(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

// Copies field by field into a new object, so the mode and the set-up mark that this run writes
// later do not reach the copy. Without saved settings an empty object is stored.
void VazavevAduroroThreadObject::cacheSettings() {
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    auto cached = std::make_shared<HSSettings>();
    if (sibling) {
        cached->setWirelessSSID(sibling->wirelessSSID());
        cached->setAdminPassword(sibling->adminPassword());
        cached->setWirelessPassword(sibling->wirelessPassword());
        cached->setMode(sibling->mode());
        cached->setModelName(sibling->modelName());
        cached->setSerialNumber(sibling->serialNumber());
        cached->setAlreadySetUp(sibling->isAlreadySetUp());
    }
    setThreadObject(cached, WorkerKey::kCachedSettings);
}

// Needs "Settings" in the dictionary, which openThread stores first. Derives the starting network
// values and the "Configured" flag that later chooses the configuration branch.
void VazavevAduroroThreadObject::initCurrentThreadValues() {
    std::shared_ptr<HSSettings> current = settings();
    std::optional<std::string> ssid, wirelessPassword, adminPassword;
    if (current) {
        ssid = current->wirelessSSID();
        wirelessPassword = current->wirelessPassword();
        adminPassword = current->adminPassword();
    }
    // All three must be present and non-empty: name "Home", an administrator password and an empty
    // Wi-Fi password give false.
    setBoolThreadValue(present(ssid) && present(wirelessPassword) && present(adminPassword), WorkerKey::kConfigured);
    setThreadObject(ssid.value_or(std::string()), WorkerKey::kCurrentWirelessSSID);
    // Only an absent password is replaced by the factory setting; a saved empty one stays empty.
    // The administrator password below follows the same rule.
    setThreadObject(wirelessPassword ? *wirelessPassword : std::string(kFactoryWifiPasswordSetting),
                    WorkerKey::kCurrentWirelessPassword);
    setThreadObject(adminPassword ? *adminPassword : std::string(kFactoryAdminPasswordSetting),
                    WorkerKey::kCurrentAdminPassword);
    setBoolThreadValue(true, WorkerKey::kRadioEnabled);
    setBoolThreadValue(true, WorkerKey::kSSIDBroadcast);
    std::shared_ptr<SetupSteps> steps = this->steps();
    if (steps)
        steps->buildDslRegionList(*this);
}

void VazavevAduroroThreadObject::postRunningFromCDIfNeeded() {
    // The folder that holds the application is taken as the mount path: /Volumes/Setup/Tool.app
    // gives /Volumes/Setup.
    const std::string folder = mac::deletingLastPathComponent(mac::Bundle::main()->bundlePath());
    auto drive = MountedDriveInfo::driveInfoWithMountPath(folder);
    if (drive && drive->isOpticalDrive())
        postNotification(kHSCRunningFromCD);
}

void VazavevAduroroThreadObject::openThread() {
    // Keeps the worker alive until the end handler has run. The worker must already be owned by a
    // shared_ptr, or this call throws.
    auto self = shared_from_this();
    // Must come before setMode below, so that the copy keeps the mode from before this run.
    cacheSettings();
    std::shared_ptr<HSSettings> current = HSSettings::siblingSettings();
    if (!current)
        current = std::make_shared<HSSettings>();
    current->setMode(std::string(kRunMode));
    setThreadObject(current, WorkerKey::kSettings);

    // Answers and pauses left from earlier must not steer this run, so the flags are put back
    // before the chain can read them.
    setBoolThreadValue(false, WorkerKey::kOverwriteInstall);
    setBoolThreadValue(false, WorkerKey::kWaitForUserInput);
    resumeThreadAfterPause();
    setBoolThreadValue(true, WorkerKey::kShouldRetryIndefinitely);

    // transferResourceLoader and transferLCID, on the main thread.
    mac::MainLoop::performOnMain(
        [self] {
            if (auto loader = self->resourceLoader())
                self->setThreadObject(loader, WorkerKey::kResourceLoader);
        },
        true);
    mac::MainLoop::performOnMain(
        [self] {
            // Widened to std::int64_t because a std::any is read back by its exact type.
            self->setThreadObject(static_cast<std::int64_t>(self->shared_->lcid.load()), WorkerKey::kCurrentLCID);
        },
        true);

    // Comes after "Settings" is stored and before the start is announced, so pages that react to
    // the notification find the values in place.
    initCurrentThreadValues();

    postNotification(kHSCThreadStarted);
    threadStartMs_ = mac::Clock::monotonicMs();
    threadStarted_ = true;

    const std::optional<std::string>& model = current->modelName();
    // Settings without a model name count as not mainstream.
    firedIsMainstream_ = model && IsMainstreamModel(*model);
    if (firedIsMainstream_)
        postNotification(kHSCIsMainstream);

    postRunningFromCDIfNeeded();

    // A true left here would make hasInternet() answer without checking.
    hasInternet_ = false;
    wanTypeIsPPPAndWanIPIsValid_ = false;
    doVazavevAduroro();

    // After Back, endOfChain has already posted the outcome, so neither finished notification
    // follows. Otherwise a recorded failure, a quit or a cancel each make the run a failed one.
    if (!dictionary_.flag(WorkerKey::kBack)) {
        const bool failed = threadObjectForKey(WorkerKey::kFailure).has_value() || dictionary_.flag(WorkerKey::kTerm) ||
                            dictionary_.flag(WorkerKey::kCancel);
        postNotification(failed ? kHSCThreadFinishedWithFailure : kHSCThreadFinishedSuccessfully);
    }

    // Closed only after the outcome above has read its flags and been posted.
    dictionary_.close();
    mac::MainLoop::performOnMain(
        [self] {
            invalidateGlobalObjectIfCurrent(self.get());
            std::function<void()> handler;
            {
                // The handler is copied under the lock and called after its release, so it may
                // call worker methods that take mutex_ without a deadlock.
                std::lock_guard<std::mutex> lock(self->mutex_);
                handler = self->threadEndHandler_;
            }
            if (handler)
                handler();
        },
        true);
}

// Calls the given step through a member pointer, which still reaches the override. Without steps
// it answers kVAErrorUndefined, which stops the chain.
VazavevAduroroErrorCode
VazavevAduroroThreadObject::runStep(VazavevAduroroErrorCode (SetupSteps::*step)(SetupSteps::Worker&)) {
    std::shared_ptr<SetupSteps> steps = this->steps();
    return steps ? ((*steps).*step)(*this) : kVAErrorUndefined;
}

// Runs the steps in order. The first error stays in result and closes go() for the steps after it,
// so endOfChain receives the error that stopped the run.
void VazavevAduroroThreadObject::doVazavevAduroro() {
    threadRunning_ = true;
    const std::uint64_t startMs = mac::Clock::monotonicMs();
    progressBarSetRange(0, 5, 10, kTitlePreparing);

    VazavevAduroroErrorCode result = kVAErrorNone;
    // Captures by reference and tests again at each call, so a flag raised during a step stops the
    // next one.
    auto go = [&] { return flagsClear() && result == kVAErrorNone; };

    if (flagsClear()) {
        result = runStep(&SetupSteps::prepAdapter);
        // A range is set once a step has returned, whatever its result, and covers the work that
        // follows: 5 to 25 spans the discovery.
        progressBarSetRange(5, 25, 30, kTitleAdapter);
    }
    if (go()) {
        result = runStep(&SetupSteps::discoverHotspotAndDidezez);
        progressBarSetRange(25, 50, 30, kTitleDiscovery);
    }
    if (go())
        result = runStep(&SetupSteps::determineCurrentHotspotAdminPasswordAllowUserRetry);
    // The router must answer before its serial number and model name are read.
    if (go())
        result = waitUntilHotspotIsReady();
    if (go()) {
        result = runStep(&SetupSteps::determineHotspotSerialNumberAndConfirmMatch);
        if (go())
            result = runStep(&SetupSteps::determineHotspotModelNameAndConfirmMatch);
    }
    if (go()) {
        result = runStep(&SetupSteps::reconcileHotspotSettings);
        // An expected DSL router with an RJ11 port gets 120 seconds for the WAN range, others 45.
        const bool dsl = GetExpectedRouterType(shared_.get()) == RouterType::DSLRouterRJ11;
        progressBarSetRange(50, 75, dsl ? 120 : 45, kTitleWan);
    }
    if (go()) {
        result = runStep(&SetupSteps::configureHotspotWANDidezezion);
        progressBarSetRange(75, 90, 45, kTitleConfiguration);
        // A missing Internet connection does not stop the set-up: the error is cleared so that the
        // router is still configured. Other errors stay and end the chain.
        if (result == kVAErrorNoInternet)
            result = kVAErrorNone;
    }

    // Stays empty when no configuration step ran, which is different from one that ran and failed;
    // only a run that returned success marks the router as set up.
    std::optional<VazavevAduroroErrorCode> configuration;
    if (dictionary_.flag(WorkerKey::kConfigured)) {
        if (go())
            configuration = result = runStep(&SetupSteps::configureHotspotSettingsIfNecessary);
    } else {
        if (go())
            result = runStep(&SetupSteps::generateHotspotSettingsIfNecessary);
        if (go())
            configuration = result = runStep(&SetupSteps::configureHotspotSettings);
    }

    if (configuration && *configuration == kVAErrorNone) {
        // Once the application is quitting nothing is saved and the check's polling does not start.
        if (!dictionary_.flag(WorkerKey::kTerm)) {
            // Marked and saved before the final check, which returns nothing and so cannot turn
            // the run into a failure.
            if (std::shared_ptr<HSSettings> current = settings()) {
                current->setAlreadySetUp(true);
                current->save();
            }
            std::shared_ptr<SetupSteps> steps = this->steps();
            if (steps)
                steps->performFinalSetupInternetCheck(*this);
        }
        progressBarSetRange(90, 95, 60, kTitleFinishing);
    }

    // Installing follows only a chain in which no step failed.
    if (go()) {
        result = runStep(&SetupSteps::install);
        if (go()) {
            // A failure here still reaches endOfChain through result, although the progress range
            // and the pause follow either way.
            result = runStep(&SetupSteps::ensureSavedProfile);
            progressBarSetRange(95, 100, 1, kTitleFinishing);
            mac::Clock::sleepMs(kFinalPauseMs);
        }
    }

    endOfChain(result, startMs);
}

// Settles the run in one of three ways: Cancel or Back, a failed step, or success. Cancel and Back
// come first, so they hide a step's error. Clean-up follows in all three cases.
void VazavevAduroroThreadObject::endOfChain(VazavevAduroroErrorCode result, std::uint64_t startMs) {
    // Comes before the flags are read, so a Cancel or Back set during a pause still takes the
    // first branch.
    waitForPausedThread();

    if (cancelOrBack()) {
        // Must run before the error is built, because it sets routerRestore_, which the error
        // carries to the pages.
        const VazavevAduroroErrorCode code = restoreRouter(dictionary_.flag(WorkerKey::kBack));
        if (code != kVAErrorNone) {
            postNotification(kHSCBackCancelFailed);
            mac::Value info{mac::Dictionary{}};
            info.set(VazavevAduroroError::kRouterKey, routerRestoreName(routerRestore_));
            bailWithError(VazavevAduroroError::errorWithCode(code, info));
        } else {
            postNotification(kHSCBackCancelSucceeded);
        }
    } else if (result != kVAErrorNone) {
        // The first error is the run's; the restore's own failure shows in what it left of the router.
        restoreRouter(false);
        mac::Value info{mac::Dictionary{}};
        // The detail is added only when a step left one, so its absence in the error means that
        // none was given.
        if (const std::string detail = stringThreadValueForKey(WorkerKey::kFailureDetail); !detail.empty())
            info.set(VazavevAduroroError::kDetailKey, detail);
        info.set(VazavevAduroroError::kRouterKey, routerRestoreName(routerRestore_));
        bailWithError(VazavevAduroroError::errorWithCode(result, info));
    } else {
        // Quit before the end: nothing puts the router back.
        if (dictionary_.flag(WorkerKey::kTerm))
            routerRestore_ = doRestoreIfCancelled_ ? RouterRestore::NotRestored : RouterRestore::Unchanged;
        // Success keeps the saved profile: with no cached name and the flag set, the cleanup below
        // removes nothing.
        setThreadObject({}, WorkerKey::kCachedDidezezionSSID);
        setBoolThreadValue(true, WorkerKey::kDontCleanupCachedSSID);
        std::shared_ptr<HSSettings> cached = cachedSettings();
        // True only if the router had been set up before this run, since the copy was taken before
        // the chain marked the settings.
        if (cached && cached->isAlreadySetUp() && !dictionary_.flag(WorkerKey::kTerm)) {
            auto preferences = HSStoredPreferences::storedPreferences();
            preferences->setHideRegisterMessage(true);
            preferences->setHideFirmwareUpdateOptInMessage(true);
            preferences->setShowFirmwareUpdateState(true);
            preferences->save();
        }
    }

    cleanup();

    const std::uint64_t elapsedMs = mac::Clock::monotonicMs() - startMs;
    // Whole seconds, rounded down: 95900 ms gives 95. The time includes pauses, the restore and
    // the clean-up.
    const int seconds = static_cast<int>(elapsedMs / 1000);
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeySetupTime, seconds);
    TeskLog(kTeskLogVerbose, "The setup operation took %d seconds", seconds);
    // Cleared last, so the worker counts as running throughout the restore and the clean-up.
    threadRunning_ = false;
}

// Runs the restore step and records what became of the router. An error always gives NotRestored.
// Otherwise a flag that was clear beforehand gives Unchanged, one that went from true to false
// gives Restored, and one still true gives NotRestored.
VazavevAduroroErrorCode VazavevAduroroThreadObject::restoreRouter(bool goingBack) {
    std::shared_ptr<SetupSteps> steps = this->steps();
    // Read before the step, which may clear the flag; afterwards an untouched router and a
    // restored one would look alike.
    const bool changed = doRestoreIfCancelled_;
    const VazavevAduroroErrorCode code =
        steps ? steps->cancelSetupWaitForDidezezion(*this, goingBack) : kVAErrorUndefined;
    // The restore clears the flag when it resets the router; a router set up before is never reset and
    // keeps what this run gave it.
    if (code != kVAErrorNone)
        routerRestore_ = RouterRestore::NotRestored;
    else if (!changed)
        routerRestore_ = RouterRestore::Unchanged;
    else
        routerRestore_ = doRestoreIfCancelled_ ? RouterRestore::NotRestored : RouterRestore::Restored;
    return code;
}

// Undoes what the run left on the Mac: the saved profile and the changed join mode. Without a
// current dictionary there is nothing to undo.
void VazavevAduroroThreadObject::cleanup() {
    auto dict = dictionary_.current();
    if (!dict)
        return;
    auto helper = SMJobBlessAppController::helperAppController();
    const std::string ssid = dict->getString(WorkerKey::kCachedDidezezionSSID);
    // Needs a name and a clear flag, so a run that succeeded keeps its profile.
    if (!ssid.empty() && !dict->getBool(WorkerKey::kDontCleanupCachedSSID)) {
        // Once removed, a second clean-up (quit, then the end of the chain) has nothing left to do.
        helper->wvt_removeSavedProfileWithSSID(ssid);
        dict->remove(WorkerKey::kCachedDidezezionSSID);
    }
    if (dict->contains(WorkerKey::kOldJoinModeFallback)) {
        const std::string mode = dict->getString(WorkerKey::kOldJoinModeFallback);
        // The entry is removed only once the helper has accepted the old mode, so after a failure
        // a later clean-up can try again.
        if (helper->wvt_setJoinModeFallback(mode)) {
            TeskLog(kTeskLogInfo, "Changing join mode back to user defined settings");
            dict->remove(WorkerKey::kOldJoinModeFallback);
        } else {
            TeskLog(kTeskLogError, "Could not change join mode to back to user defined settings...!");
        }
    }
}
