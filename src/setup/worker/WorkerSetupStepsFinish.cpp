// The application's last steps and its restore: the final Internet check, the installation, the saved
// Wi-Fi profile (SetupCompletion.h, ToolInstallation.h) and the restore after Cancel, Back or a failure
// (CancelSetup.h).

#include "setup/worker/CancelSetup.h"
#include "setup/worker/SetupCompletion.h"
#include "setup/worker/ToolInstallation.h"
#include "setup/worker/WorkerSetupSteps.h"

void WorkerSetupSteps::performFinalSetupInternetCheck(Worker& worker) {
    ::performFinalSetupInternetCheck(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::install(Worker& worker) {
    return ::install(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::ensureSavedProfile(Worker& worker) {
    return ::ensureSavedProfile(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::cancelSetupWaitForDidezezion(Worker& worker, bool goingBack) {
    return ::cancelSetupWaitForDidezezion(worker, goingBack);
}
