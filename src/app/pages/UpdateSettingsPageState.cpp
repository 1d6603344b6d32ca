/*
 * Shows the changes the worker is about to make to the router and waits for consent. Entering the
 * page fills its bindings from the worker's own values; Next marks the wizard as working and
 * resumes the worker with an answer that carries no values. After that the worker's next
 * notification decides where the wizard goes.
 */
#include "app/pages/UpdateSettingsPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

void UpdateSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    // No following page is named here; the move is left to the worker's notification.
    setNextStateIdentifier(std::nullopt);
}

void UpdateSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    const std::string current = workerString(WorkerKey::kCurrentAdminPassword);
    const std::string wireless = workerString(WorkerKey::kWorkingWirelessPassword);
    // The router's administrator password becomes the wireless password; when they are equal nothing changes.
    const bool unchanged = wireless == current;
    // Equal passwords blank both fields, so there is no change to show; "abc" and "xyz" appear as
    // old and new.
    setBindingsWithDictionary({{"OldAdminPassword", unchanged ? std::string() : current},
                               {"NewAdminPassword", unchanged ? std::string() : wireless},
                               {"RadioEnabled", BindingSwitch(workerFlag(WorkerKey::kRadioEnabled))},
                               {"SSIDBroadcast", BindingSwitch(workerFlag(WorkerKey::kSSIDBroadcast))},
                               {"BackNextButtonsVisible", BindingSwitch(true)},
                               {"NextButtonEnabled", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
}

bool UpdateSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (knownButtonOf(element) == "Next")
        if (auto worker = runningWorker()) {
            // Work is shown and Next switched off before the answer, because answerWorker resumes
            // the worker at once.
            setGlobalBinding(BindingSwitch(true), "Working");
            setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCUpdateSettings, {});
            scheduleUpdate();
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
