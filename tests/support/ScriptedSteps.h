#pragma once
// The worker's steps for tests that drive pages against a real worker: the first step is the test's own code on
// the worker thread (it posts, asks and bails as the real steps do); the chain stops there (any code but 0:
// discovery answers an undefined error), the other steps answer 0, and the restore at the end of a cancelled run
// answers restoreResult (a run that changed a router found fresh from the factory has its change flag cleared, as
// the real restore's reset does). For programs that link setupworker.

#include "services/VazavevAduroroError.h"
#include "setup/worker/SetupSteps.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

class ScriptedSteps : public SetupSteps {
public:
    using Action = std::function<VazavevAduroroErrorCode(Worker&)>;
    explicit ScriptedSteps(Action first) : first_(std::move(first)) {}
    std::atomic<VazavevAduroroErrorCode> restoreResult{0};

    VazavevAduroroErrorCode prepAdapter(Worker& w) override { return first_ ? first_(w) : 0; }
    VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker&) override { return kVAErrorUndefined; }
    VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(Worker&) override { return 0; }
    VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(Worker&) override { return 0; }
    VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(Worker&) override { return 0; }
    VazavevAduroroErrorCode reconcileHotspotSettings(Worker&) override { return 0; }
    VazavevAduroroErrorCode configureHotspotWANDidezezion(Worker&) override { return 0; }
    VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(Worker&) override { return 0; }
    VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(Worker&) override { return 0; }
    VazavevAduroroErrorCode configureHotspotSettings(Worker&) override { return 0; }
    void performFinalSetupInternetCheck(Worker&) override {}
    VazavevAduroroErrorCode install(Worker&) override { return 0; }
    VazavevAduroroErrorCode ensureSavedProfile(Worker&) override { return 0; }
    VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker& w, bool) override {
        if (w.doRestoreIfCancelled() && !w.boolThreadValueForKey(WorkerKey::kConfigured))
            w.setRestoreIfCancelled(false);
        return restoreResult.load();
    }
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker&) override { return 0; }
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker&, const std::optional<std::string>&,
                                                         const std::optional<std::string>&) override {
        return 0;
    }
    void buildDslRegionList(Worker&) override {}

private:
    Action first_;
};

} // namespace testsupport
