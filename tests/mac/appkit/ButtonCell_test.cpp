// Button cells and matrices: what a click does to each kind of cell, the matrix's press tracking (its press area
// too) and Space, its integer value and the cell's own action; and the window's press tracking by an event mask.

#include "mac/appkit/ButtonCell.h"

#include <gtest/gtest.h>

#include "mac/appkit/Window.h"

namespace {

TEST(ButtonCellClicks, TheStateFollowsTheButtonType) {
    // A switch flips with each click, a radio cell that is on stays on, and a momentary cell keeps
    // no state.
    const struct {
        mac::ButtonType type;
        int before, after;
    } cases[] = {
        {mac::ButtonType::Switch, mac::kOffState, mac::kOnState},
        {mac::ButtonType::Switch, mac::kOnState, mac::kOffState},
        {mac::ButtonType::Radio, mac::kOffState, mac::kOnState},
        {mac::ButtonType::Radio, mac::kOnState, mac::kOnState},
        {mac::ButtonType::MomentaryLight, mac::kOffState, mac::kOffState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        mac::ButtonCell cell;
        cell.setButtonType(c.type);
        cell.setState(c.before);
        // Changes the state alone, with no matrix, window or event involved.
        cell.performClickState();
        EXPECT_EQ(cell.state(), c.after);
    }
}

// A matrix with a single switch cell covers window points 10..30 in both directions of a 100 x 100
// window. The cell's action counts the clicks, so the tests can tell a completed press from an
// abandoned one.
class MatrixInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), 0);
        matrix = std::make_shared<mac::Matrix>(mac::Rect::make(10, 10, 20, 20), mac::MatrixMode::Highlight, 1, 1);
        matrix->cellAtRow(0, 0)->setButtonType(mac::ButtonType::Switch);
        // The action is set on the cell, yet the sender it gets is the matrix, which the
        // comparison by address confirms.
        matrix->cellAtRow(0, 0)->setAction([this](mac::Control& sender) {
            ++clicks;
            senderWasMatrix = &sender == matrix.get();
        });
        window->contentView()->addSubview(matrix);
    }
    void send(mac::Event::Type type, mac::Point at) {
        window->sendEvent(mac::Event::mouseEventWithType(type, at, window->windowNumber()));
    }
    std::shared_ptr<mac::Window> window;
    std::shared_ptr<mac::Matrix> matrix;
    int clicks = 0;
    bool senderWasMatrix = false;
};

TEST_F(MatrixInWindowTest, APressReleasedInsideClicksAndSpaceClicksTheFocusedMatrix) {
    send(mac::Event::Type::LeftMouseDown, {15, 15});
    EXPECT_TRUE(matrix->cellAtRow(0, 0)->isHighlighted());
    // Leaving the matrix with the button held takes the highlight off, and the release out there
    // must not click.
    send(mac::Event::Type::LeftMouseDragged, {80, 80});
    EXPECT_FALSE(matrix->cellAtRow(0, 0)->isHighlighted());
    send(mac::Event::Type::LeftMouseUp, {80, 80});
    EXPECT_EQ(clicks, 0);
    send(mac::Event::Type::LeftMouseDown, {15, 15});
    send(mac::Event::Type::LeftMouseUp, {15, 15});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(senderWasMatrix);
    // The matrix's integer value follows the state of its cell: on after the first click, off
    // again after the second.
    EXPECT_EQ(matrix->intValue(), mac::kOnState);
    ASSERT_TRUE(window->makeFirstResponder(matrix));
    // Space reaches the matrix as a key event through the window, so the matrix has to be the
    // first responder by now.
    window->sendEvent(mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, 1, " ", " ", false, 0));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(matrix->intValue(), mac::kOffState);
    matrix->setEnabled(false);
    // A disabled matrix ignores even a click made from code, and it no longer takes the focus.
    matrix->performClick();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(matrix->acceptsFirstResponder());
}

TEST_F(MatrixInWindowTest, APressAreaCountsAsTheMatrixForTheRelease) {
    // The content view fills the whole window, so (80, 80), outside the matrix, now counts as
    // inside for a press that began on it.
    matrix->setPressArea(window->contentView());
    send(mac::Event::Type::LeftMouseDown, {15, 15});
    send(mac::Event::Type::LeftMouseDragged, {80, 80});
    EXPECT_TRUE(matrix->cellAtRow(0, 0)->isHighlighted()) << "still inside the area";
    send(mac::Event::Type::LeftMouseUp, {80, 80});
    EXPECT_EQ(clicks, 1);
    send(mac::Event::Type::LeftMouseDown, {15, 15});
    // x = 150 lies beyond the window's width of 100, so the highlight goes and the count stays at
    // the 1 of the first press.
    send(mac::Event::Type::LeftMouseDragged, {150, 50});
    EXPECT_FALSE(matrix->cellAtRow(0, 0)->isHighlighted());
    send(mac::Event::Type::LeftMouseUp, {150, 50});
    EXPECT_EQ(clicks, 1) << "released outside the area";
}

TEST_F(MatrixInWindowTest, ATrackerTakesTheEventsOfItsMaskUntilItAnswersNo) {
    std::vector<mac::Event::Type> tracked;
    // Returning true keeps the tracker in place and false ends it, so the key press leaves it
    // running and the release is the last event it sees.
    window->trackEvents(mac::kLeftMouseUpMask | mac::kKeyDownMask, [&](const mac::Event& event) {
        tracked.push_back(event.type);
        return event.type != mac::Event::Type::LeftMouseUp;
    });
    window->sendEvent(mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, 1, "x", "x", false, 0));
    send(mac::Event::Type::LeftMouseDown, {15, 15}); // not in the mask: the matrix has it
    EXPECT_TRUE(matrix->cellAtRow(0, 0)->isHighlighted());
    send(mac::Event::Type::LeftMouseUp, {15, 15});
    // The mouse-down is absent because it went to the matrix, as its highlight showed.
    EXPECT_EQ(tracked, (std::vector<mac::Event::Type>{mac::Event::Type::KeyDown, mac::Event::Type::LeftMouseUp}));
    EXPECT_FALSE(window->isTrackingEvents());
    EXPECT_EQ(clicks, 0) << "the tracker had the release";
    send(mac::Event::Type::LeftMouseUp, {15, 15});
    EXPECT_EQ(clicks, 0) << "the mouse-down's routing ended with the tracked release";
}

// Counts the moves that reach a view; it is made as large as the window, so that (50, 50) is sure
// to lie over it.
class MouseMovedRecorder : public mac::View {
public:
    using mac::View::View;
    void mouseMoved(const mac::Event&) override { ++moves; }
    int moves = 0;
};

TEST(WindowMouseMoved, ViewsHearMovesOnlyWhileTheWindowAcceptsThem) {
    const auto window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), 0);
    const auto view = std::make_shared<MouseMovedRecorder>(mac::Rect::make(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    const auto move = [&] {
        window->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, {50, 50}, 1));
    };
    move();
    // Moves are off until the window is told to accept them.
    EXPECT_EQ(view->moves, 0);
    window->setAcceptsMouseMovedEvents(true);
    move();
    // The count is 1 and not 2: the earlier move was dropped, not kept for later.
    EXPECT_EQ(view->moves, 1);
}

} // namespace
