/*
 * Asks for the router's administrator password again after the worker found it wrong. The edit's
 * text is checked on entry and at each change, and the result drives the Next button. Next sends
 * the trimmed password to the running worker and resumes it; the page itself names no successor.
 */
#include "app/pages/WrongAdminPasswordPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

namespace {

constexpr const char* kAdminPasswordEdit = "WrongAdminPasswordEdit";

} // namespace

void WrongAdminPasswordPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    setNextStateIdentifier(std::nullopt);
}

void WrongAdminPasswordPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", BindingSwitch(true)},
                               {"NextButtonEnabled", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)},
                               {"AllowUserToClose", BindingSwitch(true)},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())}});
    // Runs after the bindings above, which switch Next on; the check then replaces that with the
    // verdict on the edit's current text.
    validateAdminPassword(setuppages::elementText(*this, kAdminPasswordEdit));
}

bool WrongAdminPasswordPageState::validateAdminPassword(const std::string& text) {
    // Trimmed as on Next, so the text checked is the text sent.
    const bool valid = setuppages::passesValueRule(WorkerKey::kWorkingAdminPassword, setuppages::trimmedText(text));
    setValueForBinding(BindingSwitch(valid), "NextButtonEnabled");
    scheduleUpdate();
    return valid;
}

bool WrongAdminPasswordPageState::canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element,
                                                         const std::string& text) {
    if (element && element->elementId() == kAdminPasswordEdit) {
        // The result is ignored on purpose of typing: a bad password turns Next off but stays in
        // the edit.
        validateAdminPassword(text);
        return true;
    }
    // Changes to other elements are the base class's to judge.
    return SetupWizardState::canElementChangeTextTo(element, text);
}

void WrongAdminPasswordPageState::run() {
    setuppages::focusElement(*this, kAdminPasswordEdit);
    SetupWizardState::run();
}

bool WrongAdminPasswordPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (knownButtonOf(element) == "Next") {
        if (auto worker = runningWorker()) {
            // Read before the wizard is marked as working and the worker resumed, so the answer
            // holds what the user saw on pressing Next.
            const std::string password = setuppages::trimmedText(setuppages::elementText(*this, kAdminPasswordEdit));
            setGlobalBinding(BindingSwitch(true), "Working");
            setuppages::answerWorker(*worker, kHSCWrongAdminPassword, {{WorkerKey::kWorkingAdminPassword, password}});
            scheduleUpdate();
            return true;
        }
    }
    // Also reached by Next when no worker is running.
    return SetupWizardState::handleControlHit(element);
}
