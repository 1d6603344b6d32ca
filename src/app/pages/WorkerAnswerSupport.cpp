/*
 * Carries answers from the pages to the worker and gives the pages shared access to their text
 * edits. An answer is written first and the worker resumed after it, so a page must have its texts
 * ready before calling. Lookups of a missing element or missing settings yield an empty text,
 * false or no action.
 */
#include "app/pages/WorkerAnswerSupport.h"

#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/answers/WorkerAnswer.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"

namespace setuppages {

void answerWorker(VazavevAduroroThreadObject& worker, const std::string& question,
                  std::vector<std::pair<std::string, std::string>> values) {
    answers::ScriptedAnswer answer;
    answer.question = question;
    answer.values = std::move(values);
    // The values must be in place before the resume, or the worker could go on with the old ones.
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
    // For "  net 5\t" first is 2 and the last kept index 6, so 5 characters remain: "net 5", inner
    // space included.
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool passesValueRule(const std::string& key, const std::string& text) {
    // The rule reports a problem or nothing; nothing means the text passes.
    return !answers::answerValueProblem(key, text);
}

bool routerAlreadySetUp() {
    auto settings = HSSettings::siblingSettings();
    // No settings counts as not set up, which leaves Back enabled on the pages that ask.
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

} // namespace setuppages
