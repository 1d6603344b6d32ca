#pragma once
// The instructions the user reads first. Its "WANCableDetails" control finds out in the background whether
// the Mac is wired and starts the cable sequence: the unplug-the-Mac page when it is, else the
// unplug-the-modem page (the answer kept in the session for that page's Back). Next: the connecting page;
// Back (open for the DSL family's routers only): the modem-router choice; Cancel ends the wizard without a
// prompt. Entering it sends the start metric.

#include "app/pages/SetupPageIdentifiers.h"
#include "app/state/SetupWizardState.h"

#include <memory>

class BackgroundThread;
class VazavevAduroroWiredDetectionThread;

class HotspotInstructionsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void configure() override;
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void exit() override;
    void commitToSessionData(wizard::WizardSessionData& session) override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    std::optional<std::string> backStateIdentifier() override {
        return std::string(kModemRouterChoicePageStateIdentifier);
    }

    void sendStartMetric();
    void runWiredDetectionThread();
    void finishedWiredDetectionThread(BackgroundThread* thread);
    bool wired() const { return wired_; }
    bool detecting() const { return wiredDetectionThread_ != nullptr; }
    // The start metric is still being sent (the sender owns itself until it is done).
    bool startMetricPending() const { return !startMetric_.expired(); }

private:
    std::weak_ptr<BackgroundThread> startMetric_;
    std::shared_ptr<VazavevAduroroWiredDetectionThread> wiredDetectionThread_;
    bool wired_ = false;
};
