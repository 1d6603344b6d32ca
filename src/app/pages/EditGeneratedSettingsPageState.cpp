#include "app/pages/EditGeneratedSettingsPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

void EditGeneratedSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", BindingSwitch(true)},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    setuppages::setElementText(*this, ssidEdit_, workerString(WorkerKey::kWorkingWirelessSSID));
    setuppages::setElementText(*this, passwordEdit_, workerString(WorkerKey::kWorkingWirelessPassword));
    validatePair();
}

void EditGeneratedSettingsPageState::run() {
    setuppages::focusElement(*this, ssidEdit_);
    SetupWizardState::run();
}

bool EditGeneratedSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (knownButtonOf(element) == "Next")
        if (auto worker = runningWorker()) {
            answerWithEdits(*worker, kHSCEditGeneratedSettings);
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
