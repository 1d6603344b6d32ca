#pragma once
// Moves the wizard from page to page. Forward: when Next is pressed or a page asks to advance, the page
// being left commits, the next page is reset, made current and prepared, and pages that say they need
// not be shown are passed over in turn; the page reached is shown and run on the next pass of the main
// loop. A move asked for by the user records the page being left as the Back target. Back: the session
// rolls back through the page's own Back target, else the recorded one, and the page rolled back to is
// made current and prepared again (it sees the session as it was before it was first entered).
//
// Observes "WizardShouldAdvanceNotification" and "WizardShouldRollBackNotification" from any sender on
// the default centre; posts "NavigatedToNilStateNotification" when the current page has no next page.
// Main thread only.

#include "wizard/session/WizardSession.h"
#include "wizard/state/WizardState.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wizard {

class StateNavigator {
public:
    using StateMap = std::map<std::string, std::shared_ptr<WizardState>>;

    StateNavigator();
    ~StateNavigator();
    StateNavigator(const StateNavigator&) = delete;
    StateNavigator& operator=(const StateNavigator&) = delete;

    void setStateMap(StateMap states) { statesByIdentifier_ = std::move(states); }
    void setInitialStateIdentifier(const std::optional<std::string>& identifier) {
        initialStateIdentifier_ = identifier;
    }
    void setWizardSession(std::shared_ptr<WizardSession> session) { session_ = std::move(session); }
    const std::shared_ptr<WizardSession>& session() const { return session_; }

    // The distinct page objects of the map.
    std::vector<std::shared_ptr<WizardState>> states() const;
    // None before the first page.
    std::shared_ptr<WizardState> currentState() const { return currentState_.lock(); }

    // Enters the initial page afresh (the current page is forgotten without exit; nothing is committed).
    void setCurrentStateToInitialState();
    void advanceStateByUserAction();
    void advanceStateByAutomation();
    void rollBackStateByUserAction();

private:
    void advance();
    // One page forward; false when there is no next page (the notification has been posted).
    bool advanceOneState();
    void makeCurrent(const std::shared_ptr<WizardState>& state);
    void passOverAndFinish();
    std::shared_ptr<WizardState> stateFor(const std::optional<std::string>& identifier) const;

    StateMap statesByIdentifier_;
    std::weak_ptr<WizardState> currentState_;
    std::optional<std::string> initialStateIdentifier_;
    std::shared_ptr<WizardSession> session_;
    bool pendingManualAdvance_ = false;
};

} // namespace wizard
