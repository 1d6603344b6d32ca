#pragma once
// The connecting page: it starts the worker once per session (with the application's steps, unless a test
// gives others, and the progress bar's pause hook) and shows its progress on the shared bar while the
// worker runs. The worker's notifications move the wizard on; Next stays disabled, Back is open unless the
// set-up key says the router is already set up.

#include "app/pages/SetupPageIdentifiers.h"
#include "app/state/SetupWizardState.h"
#include "engine/ProgressTimer.h"

#include <functional>
#include <memory>

class SetupSteps;

class DidezezingPageState : public SetupWizardState {
public:
    using StepsFactory = std::function<std::shared_ptr<SetupSteps>()>;

    using SetupWizardState::SetupWizardState;
    ~DidezezingPageState() override;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    void handleNotification(const mac::Notification& notification) override;
    // Every progress tick: the bar moves unless the wizard is waiting for the user.
    void timerCallback();

    // The steps a new worker runs (the application's own unless a test gives others).
    static void setStepsFactory(StepsFactory factory);

private:
    class PageUpdater;
    std::shared_ptr<PageUpdater> updater_;
};
