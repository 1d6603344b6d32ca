// The application's steps that are built: adapters, discovery and joining, the administrator password,
// the router's identity and the rejoins after a reboot.

#include "setup/worker/WorkerSetupSteps.h"

#include "setup/worker/AdapterPreparation.h"
#include "setup/worker/AdminPassword.h"
#include "setup/worker/HotspotDiscovery.h"

// The leading :: selects the free function. Without it the name would find this method and call
// itself without end.
VazavevAduroroErrorCode WorkerSetupSteps::prepAdapter(Worker& worker) {
    return ::prepAdapter(worker);
}

// The free function lives in the discovery namespace, as do the two rejoins below.
VazavevAduroroErrorCode WorkerSetupSteps::discoverHotspotAndDidezez(Worker& worker) {
    return discovery::discoverHotspotAndDidezez(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::determineCurrentHotspotAdminPasswordAllowUserRetry(Worker& worker) {
    return ::determineCurrentHotspotAdminPasswordAllowUserRetry(worker);
}

// The chain runs this before the model name check, which is skipped when this one fails.
VazavevAduroroErrorCode WorkerSetupSteps::determineHotspotSerialNumberAndConfirmMatch(Worker& worker) {
    return ::determineHotspotSerialNumberAndConfirmMatch(worker);
}

VazavevAduroroErrorCode WorkerSetupSteps::determineHotspotModelNameAndConfirmMatch(Worker& worker) {
    return ::determineHotspotModelNameAndConfirmMatch(worker);
}

// Reached through the worker's method of the same name, not as a link of the chain.
VazavevAduroroErrorCode WorkerSetupSteps::reconnectToHotspotAfterReboot(Worker& worker) {
    return discovery::reconnectToHotspotAfterReboot(worker);
}

// Both optionals are passed on untouched, so an absent value stays distinct from an empty one.
VazavevAduroroErrorCode WorkerSetupSteps::reconnectWirelesslyToHotspot(Worker& worker,
                                                                       const std::optional<std::string>& ssid,
                                                                       const std::optional<std::string>& password) {
    return discovery::reconnectWirelesslyToHotspot(worker, ssid, password);
}
