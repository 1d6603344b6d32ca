#include "app/pages/WorkerAnswerSupport.h"

#include "app/state/SetupWizardState.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/answers/WorkerAnswer.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"

namespace setuppages {

std::shared_ptr<VazavevAduroroThreadObject> runningWorker() {
    auto worker = VazavevAduroroThreadObject::globalObject();
    return worker && worker->threadRunning() ? worker : nullptr;
}

bool workerFlag(const std::string& key) {
    auto worker = runningWorker();
    return worker && worker->boolThreadValueForKey(key);
}

std::string workerString(const std::string& key) {
    auto worker = runningWorker();
    return worker ? worker->stringThreadValueForKey(key) : std::string();
}

void answerWorker(VazavevAduroroThreadObject& worker, const std::string& question,
                  std::vector<std::pair<std::string, std::string>> values) {
    answers::ScriptedAnswer answer;
    answer.question = question;
    answer.values = std::move(values);
    answers::applyAnswer(worker, answer);
    worker.resumeThreadAfterUserInput();
}

std::string trimmedText(const std::string& text) {
    // TrimWhitespaceW's white space is ASCII, which UTF-8 writes as the same single bytes and never
    // inside another character: the typed text is trimmed as it stands, without a conversion.
    constexpr const char* kWhiteSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool passesValueRule(const std::string& key, const std::string& text) {
    return !answers::answerValueProblem(key, text);
}

bool routerAlreadySetUp() {
    auto settings = HSSettings::siblingSettings();
    return settings && settings->isAlreadySetUp();
}

std::string elementText(wizard::WizardState& page, const std::string& elementId) {
    auto element = page.findStateElementWithId(elementId);
    return element ? element->stringValueForProperty("Text") : std::string();
}

void setElementText(wizard::WizardState& page, const std::string& elementId, const std::string& text) {
    page.setStateElementPropertyValue(text, "Text", elementId);
}

void focusElement(wizard::WizardState& page, const std::string& elementId) {
    if (auto element = page.findStateElementWithId(elementId))
        element->setFocus();
}

bool handleCustomerSupportHit(SetupWizardState& page, const std::shared_ptr<ZinqElement>& element) {
    if (!element || element->elementId() != "ShowCustomerSupport")
        return false;
    page.showCustomerSupportSheet(HSSettings::siblingSettings());
    return true;
}

} // namespace setuppages
