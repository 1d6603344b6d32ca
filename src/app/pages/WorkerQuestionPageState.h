#pragma once
// What the pages of the worker's cable, power and network questions share (LAN cable, WAN cable, Wi-Fi
// power, conflicting gateways, modem restart). They show while the worker waits: Next tells it to try again,
// and the page stays until the worker's next notification moves the wizard. A question that keeps coming
// back ends on the failure page once its page has been shown as often as it allows. The views are counted
// per worker run: a new run (after Back) starts every count again.
//
// Main thread only.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <string>

class VazavevAduroroThreadObject;

class WorkerQuestionPageState : public SetupWizardState {
public:
    // No limit on the views.
    static constexpr std::uint32_t kUnlimited = 0;

    WorkerQuestionPageState(std::string identifier, std::string viewIdentifier, std::uint32_t viewsAllowed);

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    // True while the page has been shown fewer times than it allows in this worker run.
    bool shouldEnterState() override;

    std::uint32_t countPageViews() const { return countPageViews_; }
    std::uint32_t viewsAllowed() const { return viewsAllowed_; }

private:
    // Starts the count again when the worker is another run than the one counted.
    void followWorkerRun(const std::shared_ptr<VazavevAduroroThreadObject>& worker);

    const std::uint32_t viewsAllowed_;
    std::uint32_t countPageViews_ = 0;
    std::weak_ptr<VazavevAduroroThreadObject> countedRun_;
};
