/*
 * Keeps the Next button in step with two edits, network name and password, and hands both texts to
 * the worker. Both checks write the same NextButtonEnabled binding, so they are chained: the
 * second runs only when the first passes, and the last write then stands for the pair. Checking
 * and answering trim the text alike, so the worker receives what was checked.
 */
#include "app/pages/WirelessPairPageBase.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

void WirelessPairPageBase::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

bool WirelessPairPageBase::validateSSID(const std::string& text) {
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingWirelessSSID, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

bool WirelessPairPageBase::validateWirelessPassword(const std::string& text) {
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingWirelessPassword, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

void WirelessPairPageBase::validatePair() {
    // With a bad name and a good password, an unconditional second check would turn Next back on.
    if (validateSSID(setuppages::elementText(*this, ssidEdit_)))
        validateWirelessPassword(setuppages::elementText(*this, passwordEdit_));
}

bool WirelessPairPageBase::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                  const std::string& text) {
    const std::string id = element ? element->stringValueForProperty("Id") : std::string();
    // The edit being changed is judged by the text passed in, the other by what the page holds
    // now.
    if (id == ssidEdit_) {
        if (validateSSID(text))
            validateWirelessPassword(setuppages::elementText(*this, passwordEdit_));
    } else if (id == passwordEdit_) {
        if (validateWirelessPassword(text))
            validateSSID(setuppages::elementText(*this, ssidEdit_));
    }
    // Typing is not refused; a bad text only turns Next off.
    return true;
}

void WirelessPairPageBase::answerWithEdits(VazavevAduroroThreadObject& worker, const char* question) {
    setuppages::answerWorker(
        worker, question,
        {{WorkerKey::kWorkingWirelessSSID, setuppages::trimmedText(setuppages::elementText(*this, ssidEdit_))},
         {WorkerKey::kWorkingWirelessPassword,
          setuppages::trimmedText(setuppages::elementText(*this, passwordEdit_))}});
    setGlobalBinding(BindingSwitch(true), "Working");
    scheduleUpdate();
}
