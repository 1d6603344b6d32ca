/*
 * Keeps one current page and carries out the moves between pages, started by the two observed
 * notifications or by direct calls. A forward step commits the page being left, looks up its
 * successor in the map and makes it current; a backward step lets the session choose the page.
 * Both end in passOverAndFinish, which skips pages, shows the one reached and queues its run.
 * pendingManualAdvance_ holds for a single move and is cleared at its end. The page is held
 * weakly, so each step fetches it anew and copes with none.
 */
#include "wizard/navigation/StateNavigator.h"

#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/Value.h"
#include "platform/log/TeskLog.h"
#include "wizard/navigation/WizardNotifications.h"

#include <algorithm>

namespace wizard {

namespace {

// The user information's flag as boolValue reads it: true only for a true value.
bool isUserInitiated(const mac::Notification& notification) {
    auto it = notification.userInfo.find(kWizardAdvanceIsUserInitiated);
    if (it == notification.userInfo.end())
        return false;
    // The pointer form of any_cast gives null for another type instead of throwing. The held type
    // must match exactly: an int 2 reads as true, while a long 1 falls through to false.
    const std::any& flag = it->second;
    if (const bool* value = std::any_cast<bool>(&flag))
        return *value;
    if (const int* value = std::any_cast<int>(&flag))
        return *value != 0;
    if (const mac::Value* value = std::any_cast<mac::Value>(&flag))
        return value->asBool(false);
    return false;
}

} // namespace

// The observers capture a bare this, which is also passed as their owner so that the destructor
// can remove them; the page runs queued under it are cancelled there too.
StateNavigator::StateNavigator() {
    auto& center = mac::NotificationCenter::defaultCenter();
    center.addObserver(
        kWizardShouldAdvanceNotification,
        [this](const mac::Notification& notification) {
            if (isUserInitiated(notification))
                advanceStateByUserAction();
            else
                advanceStateByAutomation();
        },
        this);
    center.addObserver(
        kWizardShouldRollBackNotification, [this](const mac::Notification&) { rollBackStateByUserAction(); }, this);
}

StateNavigator::~StateNavigator() {
    mac::NotificationCenter::defaultCenter().removeObservers(this);
    mac::MainLoop::main().cancelPerforms(this);
}

// A page may stand under several identifiers: with a and c both mapped to P and b to Q, the answer
// is P, Q. Null entries are left out.
std::vector<std::shared_ptr<WizardState>> StateNavigator::states() const {
    std::vector<std::shared_ptr<WizardState>> distinct;
    for (const auto& [identifier, state] : statesByIdentifier_)
        if (state && std::find(distinct.begin(), distinct.end(), state) == distinct.end())
            distinct.push_back(state);
    return distinct;
}

std::shared_ptr<WizardState> StateNavigator::stateFor(const std::optional<std::string>& identifier) const {
    if (!identifier)
        return nullptr;
    auto it = statesByIdentifier_.find(*identifier);
    return it == statesByIdentifier_.end() ? nullptr : it->second;
}

void StateNavigator::setCurrentStateToInitialState() {
    currentState_.reset();
    pendingManualAdvance_ = false;
    if (advanceOneState())
        passOverAndFinish();
    pendingManualAdvance_ = false;
}

void StateNavigator::advanceStateByUserAction() {
    pendingManualAdvance_ = true;
    advance();
}

void StateNavigator::advanceStateByAutomation() {
    pendingManualAdvance_ = false;
    advance();
}

void StateNavigator::advance() {
    if (auto current = currentState()) {
        // Deferred before the commit, so that layout requests it causes are held back while the
        // page is being left. The controls commit before advanceOneState writes the page to the
        // session.
        current->deferZinqUpdates();
        current->commitInputControls();
    }
    if (advanceOneState())
        passOverAndFinish();
    pendingManualAdvance_ = false;
}

bool StateNavigator::advanceOneState() {
    auto current = currentState();
    // Committed before the next identifier is asked for, so the page can choose by what it has
    // just stored.
    if (current && session_)
        current->commitToSessionData(*session_);
    const std::optional<std::string> nextIdentifier =
        current ? current->nextStateIdentifier() : initialStateIdentifier_;
    auto next = stateFor(nextIdentifier);
    // Covers no identifier, one not in the map and a null entry. The page stays current and is not
    // exited.
    if (!next) {
        mac::NotificationCenter::defaultCenter().post(kNavigatedToNilStateNotification, this);
        return false;
    }
    // Must precede makeCurrent: when A is left for B, the session's current identifier is still A
    // here and becomes B there.
    if (pendingManualAdvance_ && session_)
        session_->setBackStateIdentifierToCurrent();
    TeskLog(kTeskLogInfo, "advance to state %@", *nextIdentifier);
    next->reset();
    makeCurrent(next);
    return true;
}

void StateNavigator::makeCurrent(const std::shared_ptr<WizardState>& state) {
    if (auto old = currentState())
        old->exit();
    currentState_ = state;
    // The identifier is set first, so the page is already the session's current one while it
    // prepares.
    if (session_) {
        session_->setCurrentStateIdentifier(state->stateIdentifier());
        state->prepareWithSessionData(*session_);
    }
}

void StateNavigator::passOverAndFinish() {
    for (auto current = currentState(); current && current->shouldAdvanceImmediately(); current = currentState())
        if (!advanceOneState())
            break;
    auto current = currentState();
    if (!current)
        return;
    current->showZinqView();
    // The queued run does not keep the page alive; if the page is gone by then, nothing runs.
    std::weak_ptr<WizardState> weak = current;
    mac::MainLoop::main().performAfterDelay(
        0,
        [weak]() {
            if (auto state = weak.lock())
                state->run();
        },
        {mac::kDefaultRunLoopMode}, this);
}

void StateNavigator::rollBackStateByUserAction() {
    auto current = currentState();
    if (session_) {
        const auto target = current ? current->backStateIdentifier() : std::nullopt;
        if (target)
            session_->rollBackThroughStateIdentifier(target);
        else
            session_->rollBackThroughBackStateIdentifier();
        // With no page for this identifier the current one stays, and is shown and run again
        // below. Unlike a forward step, going back neither commits the page being left nor resets
        // the one returned to.
        const auto& rolledBack = session_->lastStateIdentifierRolledBack();
        if (auto state = stateFor(rolledBack)) {
            TeskLog(kTeskLogInfo, "Moving back to state %@", *rolledBack);
            makeCurrent(state);
        }
    }
    passOverAndFinish();
    pendingManualAdvance_ = false;
}

} // namespace wizard
