// The application's steps that this build does not have yet: the final Internet check, installation,
// the saved profile and the restore after Cancel, Back or a failure. Each logs that it is not
// available and answers the least harmful result: nothing for the final check, and kStepNotAvailable
// wherever going on would report a router as set up that was not. This file is replaced whole once
// those steps are built.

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
