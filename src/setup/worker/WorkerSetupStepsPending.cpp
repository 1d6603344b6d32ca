// The application's steps that this build does not have yet: settings reconciliation and generation,
// the WAN and router configuration, the final Internet check, installation, the saved profile, the
// restore after Cancel, Back or a failure, and the DSL region list. Each logs that it is not
// available and answers the least harmful result: nothing for the DSL list and the final check, and
// kStepNotAvailable wherever going on would report a router as set up that was not. This file is
// replaced whole once those steps are built.

#include "setup/worker/WorkerSetupSteps.h"

#include "platform/log/TeskLog.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

namespace {

// A step that lets the run go on.
void logNotAvailable(const char* step) {
    TeskLog(kTeskLogWarning, "%s is not available in this build", step);
}

// A step that stops the run.
VazavevAduroroErrorCode notAvailable(const char* step) {
    TeskLog(kTeskLogError, "%s is not available in this build", step);
    return kStepNotAvailable;
}

} // namespace

VazavevAduroroErrorCode WorkerSetupSteps::reconcileHotspotSettings(Worker&) {
    return notAvailable("reconcileHotspotSettings");
}

VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotWANDidezezion(Worker&) {
    return notAvailable("configureHotspotWANDidezezion");
}

VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotSettingsIfNecessary(Worker&) {
    return notAvailable("configureHotspotSettingsIfNecessary");
}

VazavevAduroroErrorCode WorkerSetupSteps::generateHotspotSettingsIfNecessary(Worker&) {
    return notAvailable("generateHotspotSettingsIfNecessary");
}

VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotSettings(Worker&) {
    return notAvailable("configureHotspotSettings");
}

void WorkerSetupSteps::performFinalSetupInternetCheck(Worker&) {
    logNotAvailable("performFinalSetupInternetCheck");
}

VazavevAduroroErrorCode WorkerSetupSteps::install(Worker&) {
    return notAvailable("install");
}

VazavevAduroroErrorCode WorkerSetupSteps::ensureSavedProfile(Worker&) {
    return notAvailable("ensureSavedProfile");
}

// Nothing this build runs writes to the router; a router that something else marked as changed
// cannot be reset here, so that is reported rather than passed over.
VazavevAduroroErrorCode WorkerSetupSteps::cancelSetupWaitForDidezezion(Worker& worker, bool) {
    if (worker.doRestoreIfCancelled() && !worker.wasConfigured())
        return notAvailable("cancelSetupWaitForDidezezion");
    logNotAvailable("cancelSetupWaitForDidezezion");
    worker.setBoolThreadValue(false, WorkerKey::kDontCleanupCachedSSID);
    return kVAErrorNone;
}

void WorkerSetupSteps::buildDslRegionList(Worker&) {
    logNotAvailable("buildDslRegionList");
}
