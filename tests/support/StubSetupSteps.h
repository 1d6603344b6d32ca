#pragma once
// The worker's steps as a test wants them: each records its call and answers a code, or runs what the
// test gives it (a question, a failure); the restore after Cancel and Back is recorded.

#include "engine/EngineSettings.h"
#include "engine/VazavevAduroroShared.h"
#include "setup/worker/SetupSteps.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The Wi-Fi router's address the stub discovery takes (192.168.0.1, first octet in the low byte).
inline constexpr std::uint32_t kStubRouterAddress = 0x0100A8C0;

// Steps that record their calls and answer what the test says. Discovery takes the Wi-Fi router's
// address and the factory administrator password, so that the worker's own readiness wait reaches it.
class StubSteps : public SetupSteps {
public:
    using Worker = VazavevAduroroThreadObject;
    using Action = std::function<VazavevAduroroErrorCode(Worker&)>;

    // The step answers this code (0 unless set).
    void fail(const std::string& step, VazavevAduroroErrorCode code) { results_[step] = code; }
    // The step runs this instead.
    void on(const std::string& step, Action action) { actions_[step] = std::move(action); }
    void setRestoreResult(VazavevAduroroErrorCode code) { restoreResult_ = code; }

    std::vector<std::string> called() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return called_;
    }
    std::vector<bool> restores() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return restores_;
    }

    VazavevAduroroErrorCode prepAdapter(Worker& w) override { return run("prepAdapter", w); }
    VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& w) override {
        SetHotspotIPAddress(w.shared(), kStubRouterAddress);
        w.setHotspotCurrentAdminPassword(kFactoryAdminPasswordSettingW);
        return run("discover", w);
    }
    VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(Worker& w) override {
        return run("password", w);
    }
    VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(Worker& w) override { return run("serial", w); }
    VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(Worker& w) override { return run("model", w); }
    VazavevAduroroErrorCode reconcileHotspotSettings(Worker& w) override { return run("reconcile", w); }
    VazavevAduroroErrorCode configureHotspotWANDidezezion(Worker& w) override { return run("wan", w); }
    VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(Worker& w) override {
        return run("configureIfNecessary", w);
    }
    VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(Worker& w) override { return run("generate", w); }
    VazavevAduroroErrorCode configureHotspotSettings(Worker& w) override { return run("configure", w); }
    void performFinalSetupInternetCheck(Worker& w) override { run("internetCheck", w); }
    VazavevAduroroErrorCode install(Worker& w) override { return run("install", w); }
    VazavevAduroroErrorCode ensureSavedProfile(Worker& w) override { return run("savedProfile", w); }
    VazavevAduroroErrorCode cancelSetupWaitForDidezezion(Worker&, bool goingBack) override {
        std::lock_guard<std::mutex> lock(mutex_);
        restores_.push_back(goingBack);
        return restoreResult_;
    }
    VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& w) override { return run("reconnect", w); }
    VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& w, const std::optional<std::string>&,
                                                         const std::optional<std::string>&) override {
        return run("reconnectWirelessly", w);
    }
    void buildDslRegionList(Worker& w) override { run("dslRegions", w); }

private:
    VazavevAduroroErrorCode run(const std::string& step, Worker& w) {
        Action action;
        VazavevAduroroErrorCode code = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            called_.push_back(step);
            if (auto it = actions_.find(step); it != actions_.end())
                action = it->second;
            if (auto it = results_.find(step); it != results_.end())
                code = it->second;
        }
        return action ? action(w) : code;
    }

    mutable std::mutex mutex_;
    std::vector<std::string> called_;
    std::vector<bool> restores_;
    std::map<std::string, VazavevAduroroErrorCode> results_;
    std::map<std::string, Action> actions_;
    VazavevAduroroErrorCode restoreResult_ = 0;
};

// A step that asks a question and gives up with "cancelled" when the user did not answer.
inline StubSteps::Action asking(const char* question, VazavevAduroroErrorCode answered = 0) {
    return [question, answered](StubSteps::Worker& w) {
        return w.ask(question) ? answered : VazavevAduroroErrorCode(kVAErrorCancelled);
    };
}

} // namespace testsupport
