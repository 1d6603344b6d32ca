/*
 * Fills the wireless name and password edits with the values the worker tried and answers it with
 * the edits' contents. One worker flag, kInvalidSSIDError, decides which question is asked: it
 * picks the state shown, the edit in focus and the question answered.
 * SetupWizardState::handleNotification() sets that flag before it shows the page.
 */
#include "app/pages/WrongSSIDOrPasswordPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

void WrongSSIDOrPasswordPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", BindingSwitch(true)},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", BindingSwitch(true)}});
    const std::string ssid = workerString(WorkerKey::kWorkingWirelessSSID);
    // The password is read only together with a network name, so without a name both edits start
    // empty and PopulatedSSIDOrPassword is false.
    const std::string password = ssid.empty() ? std::string() : workerString(WorkerKey::kWorkingWirelessPassword);
    setuppages::setElementText(*this, ssidEdit_, ssid);
    setuppages::setElementText(*this, passwordEdit_, password);
    setValueForBinding(BindingSwitch(!ssid.empty() || !password.empty()), "PopulatedSSIDOrPassword");
    setValueForBinding(std::string(workerFlag(WorkerKey::kInvalidSSIDError) ? "WrongSSID" : "WrongPassword"),
                       "WrongSSIDOrPasswordState");
    validatePair();
}

void WrongSSIDOrPasswordPageState::run() {
    setuppages::focusElement(*this, workerFlag(WorkerKey::kInvalidSSIDError) ? ssidEdit_ : passwordEdit_);
    SetupWizardState::run();
}

bool WrongSSIDOrPasswordPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (knownButtonOf(element) == "Next")
        if (auto worker = runningWorker()) {
            answerWithEdits(*worker, workerFlag(WorkerKey::kInvalidSSIDError) ? kHSCWrongWirelessSSID
                                                                              : kHSCWrongWirelessPassword);
            return true;
        }
    // Next without a running worker also ends up here, as there is nobody to answer.
    return SetupWizardState::handleControlHit(element);
}
