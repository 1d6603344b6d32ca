#include "app/pages/WrongSSIDOrPasswordPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

void WrongSSIDOrPasswordPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"CancelButtonEnabled", "true"}});
    const std::string ssid = setuppages::workerString(WorkerKey::kWorkingWirelessSSID);
    const std::string password =
        ssid.empty() ? std::string() : setuppages::workerString(WorkerKey::kWorkingWirelessPassword);
    setuppages::setElementText(*this, ssidEdit_, ssid);
    setuppages::setElementText(*this, passwordEdit_, password);
    setValueForBinding(BindingSwitch(!ssid.empty() || !password.empty()), "PopulatedSSIDOrPassword");
    setValueForBinding(
        std::string(setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? "WrongSSID" : "WrongPassword"),
        "WrongSSIDOrPasswordState");
    validatePair();
}

void WrongSSIDOrPasswordPageState::run() {
    setuppages::focusElement(*this, setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? ssidEdit_ : passwordEdit_);
    SetupWizardState::run();
}

bool WrongSSIDOrPasswordPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    if (knownButtonOf(element) == "Next")
        if (auto worker = setuppages::runningWorker()) {
            answerWithEdits(*worker, setuppages::workerFlag(WorkerKey::kInvalidSSIDError) ? kHSCWrongWirelessSSID
                                                                                          : kHSCWrongWirelessPassword);
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
