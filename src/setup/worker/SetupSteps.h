#pragma once
// The steps the worker's chain runs, each on the worker thread, each answering a set-up error code
// (0: go on). The worker (VazavevAduroroThreadObject) owns the order, the flags, the progress ranges
// and the end of the run; the steps do the work and talk to the pages through the worker's questions
// (VazavevAduroroThreadObject::ask) and thread dictionary.
//
// Implementations: the adapter, discovery, password, configuration and installation steps of the
// application (one object for a run), and the stub steps of the worker's tests. A step that sees
// the worker's flags set (flagsClear() false) gives up; its code then no longer matters, the end
// of the chain looks at the flags.

#include "services/VazavevAduroroError.h"

#include <optional>
#include <string>

class VazavevAduroroThreadObject;

class SetupSteps {
public:
    virtual ~SetupSteps() = default;
    using Worker = VazavevAduroroThreadObject;

    // The chain, in its order.
    virtual VazavevAduroroErrorCode prepAdapter(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode reconcileHotspotSettings(Worker& worker) = 0;
    // Engine results pass through WorkerCodeFromEngineResult; 2042 (no Internet) lets the chain go on.
    virtual VazavevAduroroErrorCode configureHotspotWANDidezezion(Worker& worker) = 0;
    // A router set up before.
    virtual VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(Worker& worker) = 0;
    // A new router: the settings are made up, then written.
    virtual VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode configureHotspotSettings(Worker& worker) = 0;
    // Its outcome never stops the chain.
    virtual void performFinalSetupInternetCheck(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode install(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode ensureSavedProfile(Worker& worker) = 0;

    // The end of the chain: restores the router after Cancel or Back (goingBack) or a failure.
    virtual VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker& worker, bool goingBack) = 0;

    // What the engine asks of the worker that needs the Wi-Fi join.
    virtual VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& worker) = 0;
    virtual VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& worker, const std::optional<std::string>& ssid,
                                                                 const std::optional<std::string>& password) = 0;
    // The DSL region list of the run ("DslSettings"), built once at thread start.
    virtual void buildDslRegionList(Worker& worker) = 0;
};
