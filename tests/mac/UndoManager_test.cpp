// The undo manager: groups per main-loop event, forced boundaries, undo order.

#include "mac/UndoManager.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mac::MainLoop;

class UndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // Runs fn as one event of the main loop, then lets the event end.
    void inEvent(std::function<void()> fn) {
        MainLoop::main().perform(std::move(fn), false);
        MainLoop::main().drain();
    }
    // Records a change: "value" becomes next, its undo puts back what it was.
    void change(const std::string& next) {
        std::string previous = value;
        value = next;
        undo->registerUndo([this, previous] {
            value = previous;
            undo->registerUndo([] {}); // dropped: no redo is kept
        });
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::shared_ptr<mac::UndoManager> undo = mac::UndoManager::create();
    std::string value = "start";
};

TEST_F(UndoManagerTest, TheChangesOfOneEventAreUndoneTogether) {
    inEvent([&] {
        change("a");
        change("b");
        EXPECT_EQ(undo->groupingLevel(), 1);
    });
    EXPECT_EQ(undo->groupingLevel(), 0);
    inEvent([&] { change("c"); });
    EXPECT_EQ(undo->undoGroupCount(), 2u);

    EXPECT_TRUE(undo->undo());
    EXPECT_EQ(value, "b");
    EXPECT_TRUE(undo->undo());
    EXPECT_EQ(value, "start");
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->undo());
}

TEST_F(UndoManagerTest, AForcedBoundarySplitsAnEventAndEmptyGroupsAreDropped) {
    inEvent([&] {
        change("one");
        undo->forceGroupBoundary();
        EXPECT_EQ(undo->groupingLevel(), 1);
        change("two");
        undo->forceGroupBoundary();
    });
    // The group begun by the last boundary stayed empty and is gone.
    EXPECT_EQ(undo->undoGroupCount(), 2u);
    undo->undo();
    EXPECT_EQ(value, "one");

    // A boundary with no group open opens none.
    undo->forceGroupBoundary();
    EXPECT_EQ(undo->groupingLevel(), 0);
}

TEST_F(UndoManagerTest, UndoClosesTheEventsOpenGroupFirst) {
    inEvent([&] {
        change("x");
        ASSERT_TRUE(undo->canUndo());
        EXPECT_TRUE(undo->undo());
        EXPECT_EQ(value, "start");
        EXPECT_EQ(undo->groupingLevel(), 0);
    });
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(UndoManagerTest, NestedGroupsBecomePartOfTheirParent) {
    inEvent([&] {
        change("a");
        undo->beginUndoGrouping();
        change("b");
        // Nested groups open: nothing is undone.
        EXPECT_FALSE(undo->undo());
        undo->endUndoGrouping();
        change("c");
    });
    EXPECT_EQ(undo->undoGroupCount(), 1u);
    undo->undo();
    EXPECT_EQ(value, "start");
}

TEST_F(UndoManagerTest, DisabledRegistrationAndRemovalForgetActions) {
    undo->disableUndoRegistration();
    inEvent([&] { change("quiet"); });
    EXPECT_FALSE(undo->canUndo());
    undo->enableUndoRegistration();
    inEvent([&] { change("heard"); });
    EXPECT_TRUE(undo->canUndo());
    undo->removeAllActions();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(value, "heard");
}

} // namespace
