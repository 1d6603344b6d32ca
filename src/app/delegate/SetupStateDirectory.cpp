/*
 * Builds the wizard's pages from a table and refuses to go on with an inconsistent one. The
 * constructor makes, checks and files the page of each row, and requireStates then compares names
 * used elsewhere with the finished map. Problems go through refuseTable, which logs and throws, so
 * a bad table leaves no directory behind.
 */
#include "app/delegate/SetupStateDirectory.h"

#include "app/state/SetupWizardState.h"
#include "mac/Exception.h"
#include "platform/log/TeskLog.h"

namespace {

// The log line comes before the throw, so the reason is recorded even if the exception ends the
// program.
[[noreturn]] void refuseTable(const std::string& problem) {
    TeskLog(kTeskLogError, "The set-up pages cannot be made: %@", problem);
    throw mac::Exception(mac::kInternalInconsistencyException, "the set-up pages cannot be made: " + problem);
}

} // namespace

std::shared_ptr<SetupStateDirectory>
SetupStateDirectory::directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader) {
    return std::make_shared<SetupStateDirectory>(std::move(loader));
}

SetupStateDirectory::SetupStateDirectory(std::shared_ptr<HSResourceLoader> loader, const std::vector<SetupPage>& table)
    : resourceLoader_(std::move(loader)) {
    for (const SetupPage& page : table)
        registerStateClass(page);
}

// A repeated identifier is caught before a page is made for it. A row without a maker and a maker
// that answers null are refused alike.
void SetupStateDirectory::registerStateClass(const SetupPage& page) {
    if (states_.count(page.identifier))
        refuseTable("\"" + page.identifier + "\" is the identifier of two rows");
    const std::shared_ptr<wizard::WizardState> state = page.make ? page.make(page.identifier, page.pane) : nullptr;
    if (!state)
        refuseTable("no page is made of the class " + page.className + " for \"" + page.identifier + "\"");
    // registerStateObject files a page under the identifier the page itself answers, so a mismatch
    // would put it under a key its row does not name.
    if (state->stateIdentifier() != page.identifier)
        refuseTable("the page of the class " + page.className + " made for \"" + page.identifier + "\" answers \"" +
                    state->stateIdentifier() + "\"");
    registerStateObject(state);
}

// Called directly, this skips the row checks: null is ignored, and a page with an identifier
// already held replaces the earlier page.
void SetupStateDirectory::registerStateObject(const std::shared_ptr<wizard::WizardState>& state) {
    if (state)
        states_[state->stateIdentifier()] = state;
}

// An empty list passes; otherwise the first missing identifier throws and the rest are not looked
// at.
void SetupStateDirectory::requireStates(const std::vector<std::string>& identifiers) const {
    for (const std::string& identifier : identifiers)
        if (!states_.count(identifier))
            refuseTable("the wizard names \"" + identifier + "\", which no page has");
}
