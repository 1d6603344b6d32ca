// The application's settings, WAN, router configuration and DSL region list steps.

#include "setup/worker/WorkerSetupSteps.h"

#include "setup/worker/DslRegionLists.h"
#include "setup/worker/RouterConfiguration.h"
#include "setup/worker/SettingsReconciliation.h"

VazavevAduroroErrorCode WorkerSetupSteps::reconcileHotspotSettings(Worker& worker) {
    return ::reconcileHotspotSettings(worker);
}

// The chain treats kVAErrorNoInternet from this step as success and goes on to the configuration.
VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotWANDidezezion(Worker& worker) {
    return ::configureHotspotWANDidezezion(worker);
}

// Runs when "Configured" is set; otherwise the chain uses the next two steps, generating settings
// before writing them.
VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotSettingsIfNecessary(Worker& worker) {
    return ::configureHotspotSettingsIfNecessary(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::generateHotspotSettingsIfNecessary(Worker& worker) {
    return ::generateHotspotSettingsIfNecessary(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::configureHotspotSettings(Worker& worker) {
    return ::configureHotspotSettings(worker);
}

// Called from initCurrentThreadValues, before the chain starts, and has no result that could stop
// the run.
void WorkerSetupSteps::buildDslRegionList(Worker& worker) {
    initListOfRegions(worker);
}
