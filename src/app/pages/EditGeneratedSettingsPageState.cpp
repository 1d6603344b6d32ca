#include "app/pages/EditGeneratedSettingsPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

void EditGeneratedSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", "true"}});
    setuppages::setElementText(*this, ssidEdit_, setuppages::workerString(WorkerKey::kWorkingWirelessSSID));
    setuppages::setElementText(*this, passwordEdit_, setuppages::workerString(WorkerKey::kWorkingWirelessPassword));
    validatePair();
}

void EditGeneratedSettingsPageState::run() {
    setuppages::focusElement(*this, ssidEdit_);
    SetupWizardState::run();
}

bool EditGeneratedSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (knownButtonOf(element) == "Next")
        if (auto worker = setuppages::runningWorker()) {
            answerWithEdits(*worker, kHSCEditGeneratedSettings);
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
