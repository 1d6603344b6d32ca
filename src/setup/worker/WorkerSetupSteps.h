#pragma once
// The application's steps: the object the connecting page gives the worker (setSteps) for a run.
// Adapter preparation, discovery and joining, the administrator password, the router's identity and
// the rejoins after a reboot are built (AdapterPreparation.h, HotspotDiscovery.h, AdminPassword.h), and
// so are the settings, WAN, router configuration and DSL list steps (WorkerSetupStepsConfiguration.cpp:
// SettingsReconciliation.h, RouterConfiguration.h, DslRegionLists.h), and the final Internet check,
// installation, saved profile and restore (WorkerSetupStepsFinish.cpp: SetupCompletion.h,
// ToolInstallation.h, CancelSetup.h).

#include "setup/worker/SetupSteps.h"

class WorkerSetupSteps : public SetupSteps {
public:
    VazavevAduroroErrorCode prepAdapter(Worker& worker) override;
    VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& worker) override;
    VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(Worker& worker) override;
    VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(Worker& worker) override;
    VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(Worker& worker) override;
    VazavevAduroroErrorCode reconcileHotspotSettings(Worker& worker) override;
    VazavevAduroroErrorCode configureHotspotWANDidezezion(Worker& worker) override;
    VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(Worker& worker) override;
    VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(Worker& worker) override;
    VazavevAduroroErrorCode configureHotspotSettings(Worker& worker) override;
    void performFinalSetupInternetCheck(Worker& worker) override;
    VazavevAduroroErrorCode install(Worker& worker) override;
    VazavevAduroroErrorCode ensureSavedProfile(Worker& worker) override;
    VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker& worker, bool goingBack) override;
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& worker) override;
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& worker, const std::optional<std::string>& ssid,
                                                         const std::optional<std::string>& password) override;
    void buildDslRegionList(Worker& worker) override;
};
