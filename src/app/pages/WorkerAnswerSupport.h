#pragma once
// What the pages that answer the worker's questions share: the answer written into the running worker
// through the worker's answer records (answers::applyAnswer, which the headless mode plays its answers
// files with too), their value rules and the edits' texts. Reaching the worker and reading its values is
// the page base's (SetupWizardState), and so is the customer-support link every question page has. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VazavevAduroroThreadObject;
namespace wizard {
class WizardState;
}

namespace setuppages {

// Writes the values as the answer to the question (the keys of the worker's thread dictionary, or the
// names of its setters as the answers file spells them), then resumes the worker.
void answerWorker(VazavevAduroroThreadObject& worker, const std::string& question,
                  std::vector<std::pair<std::string, std::string>> values);

// The text without the white space and line ends around it (TrimWhitespaceW's: tab, line feed, vertical
// tab, form feed, carriage return, space); other characters stay, non-ASCII spaces among them. A page
// trims what the user typed once, here, and answers with the result as it is.
std::string trimmedText(const std::string& text);
// Whether the text passes the rule of the worker value it is typed for (network names, wireless and
// administrator passwords; other keys have none).
bool passesValueRule(const std::string& key, const std::string& text);

// The set-up key's settings mark the router as already set up.
bool routerAlreadySetUp();

// The "Text" of the page's element with that Id; empty when there is none.
std::string elementText(wizard::WizardState& page, const std::string& elementId);
void setElementText(wizard::WizardState& page, const std::string& elementId, const std::string& text);
void focusElement(wizard::WizardState& page, const std::string& elementId);

} // namespace setuppages
