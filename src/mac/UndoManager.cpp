/*
 * Collects undo actions into nested groups and replays a closed top-level group in reverse. Groups
 * in progress sit in open_, used as a stack, and their actions reach stack_ only when the
 * outermost one closes. With event grouping on, opening the outermost group also schedules a token
 * whose release closes it.
 */
#include "mac/UndoManager.h"

#include "mac/MainLoop.h"

namespace mac {

std::shared_ptr<UndoManager> UndoManager::create() {
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the object
    // for weak_from_this to work later.
    return std::shared_ptr<UndoManager>(new UndoManager());
}

void UndoManager::beginUndoGrouping() {
    open_.emplace_back();
    if (open_.size() == 1 && groupsByEvent_)
        scheduleEndOfEvent();
}

void UndoManager::endUndoGrouping() {
    if (open_.empty())
        return;
    Group group = std::move(open_.back());
    open_.pop_back();
    if (group.empty())
        return;
    if (open_.empty()) {
        stack_.push_back(std::move(group));
        return;
    }
    // Appending keeps the order of registration: a parent [a] and a child [b, c] become [a, b, c],
    // undone as c, b, a.
    Group& parent = open_.back();
    parent.insert(parent.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
}

void UndoManager::forceGroupBoundary() {
    // Saved first because each endUndoGrouping shrinks open_.
    const std::size_t level = open_.size();
    for (std::size_t k = 0; k < level; ++k)
        endUndoGrouping();
    for (std::size_t k = 0; k < level; ++k)
        beginUndoGrouping();
}

void UndoManager::registerUndo(Action action) {
    if (undoing_ || disabled_ > 0 || !action)
        return;
    if (open_.empty()) {
        if (!groupsByEvent_)
            return; // the platform refuses an action outside a group when events do not group
        beginUndoGrouping();
    }
    open_.back().push_back(std::move(action));
}

bool UndoManager::canUndo() const {
    if (!stack_.empty())
        return true;
    return open_.size() == 1 && !open_.front().empty();
}

bool UndoManager::undo() {
    if (groupsByEvent_ && open_.size() == 1)
        endUndoGrouping();
    if (!open_.empty() || stack_.empty())
        return false;
    // Taken off the stack before anything runs, so an action that calls removeAllActions does not
    // destroy the group being replayed.
    Group group = std::move(stack_.back());
    stack_.pop_back();
    undoing_ = true;
    try {
        for (auto it = group.rbegin(); it != group.rend(); ++it)
            (*it)();
    } catch (...) {
        // Left set, the flag would make registerUndo ignore all later actions.
        undoing_ = false;
        throw;
    }
    undoing_ = false;
    return true;
}

void UndoManager::removeAllActions() {
    open_.clear();
    stack_.clear();
}

void UndoManager::scheduleEndOfEvent() {
    if (endOfEventScheduled_)
        return;
    endOfEventScheduled_ = true;
    // A weak reference keeps the pending token from extending the manager's life; if the manager
    // is gone by then, the release does nothing more.
    std::weak_ptr<UndoManager> weak = weak_from_this();
    // The token's release at the end of the loop iteration is the end of the event.
    MainLoop::deferRelease(std::shared_ptr<void>(new char(0), [weak](char* token) {
        delete token;
        if (auto self = weak.lock())
            self->endOfEvent();
    }));
}

void UndoManager::endOfEvent() {
    endOfEventScheduled_ = false;
    if (groupsByEvent_ && open_.size() == 1)
        endUndoGrouping();
}

} // namespace mac
