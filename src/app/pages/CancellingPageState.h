#pragma once
// The page shown after the user confirmed Back or Cancel while the worker ran: the worker stops its
// chain and puts the router back, and the page waits for its answer. Back returns to the set-up's first
// instruction page (the next visit to the connecting page starts a new worker), Cancel ends the
// application, a failed restore shows the failure page. Until the worker has answered, the application
// refuses to quit (without asking) and the page offers no button. It says the router is being put back
// only when the run changed a router found fresh from the factory ("RouterResetAhead"); else only that
// set-up is stopping.

#include "app/state/SetupWizardState.h"

class CancellingPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool applicationShouldTerminate() override { return !disableExit_; }
    // Only the worker's two answers to Back and Cancel; nothing goes to the base's routing.
    void handleNotification(const mac::Notification& notification) override;
    bool exitDisabled() const { return disableExit_; }
    // Ctrl-C again while the router is put back: the restore goes on; the application ends after it.
    InterruptAnswer cancelOnInterrupt() override { return InterruptAnswer::AlreadyCancelling; }

private:
    bool disableExit_ = false;
};
