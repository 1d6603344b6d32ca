/*
 * Holds the application open while the worker undoes its work, then picks the next step from the
 * worker's answer. Entering the page blocks quitting and turns the buttons off. A success
 * notification lifts the block and either ends the wizard or returns to the first instruction
 * page, depending on the "GoingBack" binding; a failure leads to the failure page.
 */
#include "app/pages/CancellingPageState.h"

#include "app/pages/SetupPageIdentifiers.h"
#include "app/progress/ProgressTimerWrapper.h"
#include "platform/log/TeskLog.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerNotifications.h"

void CancellingPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void CancellingPageState::initializeUI() {
    setValueForBinding(BindingSwitch(false), "CancelButtonEnabled");
    setValueForBinding(BindingSwitch(false), "BackNextButtonsVisible");
    // The page says the router is being put back only when the run's end will reset it.
    setValueForBinding(BindingSwitch(worker()->routerResetAhead()), "RouterResetAhead");
    // From here applicationShouldTerminate answers false. The success branch must clear this
    // before it advances, or the wizard's end could not quit the application.
    disableExit_ = true;
}

void CancellingPageState::run() {
    ProgressTimerWrapper::progressTimer().stop();
    SetupWizardState::run();
}

void CancellingPageState::handleNotification(const mac::Notification& notification) {
    const std::string& name = notification.name;
    if (name == kHSCBackCancelSucceeded) {
        TeskLog(kTeskLogInfo, "Back/Cancel succeeded");
        disableExit_ = false;
        // Anything but an explicit true counts as Cancel, including a binding that was not set.
        if (valueForBinding("GoingBack") != BindingSwitch(true)) {
            // Cancel: no next page ends the wizard, and the application quits.
            autoAdvanceToState(std::nullopt);
            return;
        }
        // Going back drops the persistent mark of a started worker thread before the instruction
        // pages are shown again.
        if (persistentFlag(kHaveStartedVazavevAduroroThreadKey))
            setPersistentValue(mac::Value(false), kHaveStartedVazavevAduroroThreadKey);
        autoAdvanceToState(FirstInstructionPageIdentifier());
    } else if (name == kHSCBackCancelFailed) {
        TeskLog(kTeskLogInfo, "Back/Cancel failed");
        autoAdvanceToState(std::string(kFailurePageStateIdentifier));
    } else {
        TeskLog(kTeskLogInfo, "won't handle Notification: %@", name);
    }
}
