#include "app/pages/UpdateSettingsPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

void UpdateSettingsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    setNextStateIdentifier(std::nullopt);
}

void UpdateSettingsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    const std::string current = setuppages::workerString(WorkerKey::kCurrentAdminPassword);
    const std::string wireless = setuppages::workerString(WorkerKey::kWorkingWirelessPassword);
    // The router's administrator password becomes the wireless password; when they are equal nothing changes.
    const bool unchanged = wireless == current;
    setBindingsWithDictionary({{"OldAdminPassword", unchanged ? std::string() : current},
                               {"NewAdminPassword", unchanged ? std::string() : wireless},
                               {"RadioEnabled", BindingSwitch(setuppages::workerFlag(WorkerKey::kRadioEnabled))},
                               {"SSIDBroadcast", BindingSwitch(setuppages::workerFlag(WorkerKey::kSSIDBroadcast))},
                               {"BackNextButtonsVisible", "true"},
                               {"NextButtonEnabled", "true"},
                               {"CancelButtonEnabled", "true"}});
}

bool UpdateSettingsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (setuppages::handleCustomerSupportHit(*this, element))
        return true;
    // Without a running worker nobody waits for the answer: the page must not start showing work.
    if (element && element->elementId() == "NextButton")
        if (auto worker = setuppages::runningWorker()) {
            setGlobalBinding(std::string("true"), "Working");
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCUpdateSettings, {});
            scheduleUpdate();
            return true;
        }
    return SetupWizardState::handleControlHit(element);
}
