#pragma once
// The undo manager (NSUndoManager stand-in) as the object store uses it: undo actions recorded in
// groups, one group per main-loop event by default. The first action of an event opens a group when
// none is open; the group closes at the end of the event (the end of the current iteration of the
// calling thread's loop, through MainLoop::deferRelease). undo() takes back the newest group, its
// actions newest first. An empty group is dropped when it closes, so it never counts as undoable.
//
// A caller that needs a boundary inside one event (a wizard page becoming current) calls
// forceGroupBoundary: every open group is ended and as many are begun again, so what follows is
// undone apart from what came before.
//
// Not thread-safe: one thread (the main thread) uses a manager. Redo is not kept: what an undo action
// registers while undoing is dropped.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace mac {

class UndoManager : public std::enable_shared_from_this<UndoManager> {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<UndoManager> create();

    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool groupsByEvent) { groupsByEvent_ = groupsByEvent; }

    // How many groups are open (0 when none).
    int groupingLevel() const { return static_cast<int>(open_.size()); }
    void beginUndoGrouping();
    // Ends the innermost open group; a nested group becomes one entry of its parent, a top-level one an
    // entry of the undo stack. Ignored when no group is open.
    void endUndoGrouping();
    // Ends every open group, then begins as many again.
    void forceGroupBoundary();

    // Records an action that takes back a change just made. Ignored while undoing or while
    // registration is disabled.
    void registerUndo(Action action);
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0)
            --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // Whether a group with actions is there to undo (also one still open at the top level).
    bool canUndo() const;
    // With events grouping, first closes a top-level group left open; then runs the newest group's
    // actions, newest first. False (nothing done) when nothing can be undone or groups are nested open.
    bool undo();
    bool isUndoing() const { return undoing_; }
    // Forgets every recorded action and every open group.
    void removeAllActions();
    // Closed groups on the undo stack.
    std::size_t undoGroupCount() const { return stack_.size(); }

    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

private:
    UndoManager() = default;

    // A group's entries: single actions, or nested groups flattened into their order.
    using Group = std::vector<Action>;

    void scheduleEndOfEvent();
    void endOfEvent();

    bool groupsByEvent_ = true;
    bool undoing_ = false;
    bool endOfEventScheduled_ = false;
    int disabled_ = 0;
    std::vector<Group> open_;  // open groups, outermost first
    std::vector<Group> stack_; // closed top-level groups, oldest first
};

} // namespace mac
