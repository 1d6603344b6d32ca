/*
 * Checks a button from the outside, by sending mouse and key events to its window and watching the
 * action, the highlight and the state. The fixture nests the button in a group, so an event counts
 * only if its point is converted through both views. Two tables drive the press tracking and the
 * key equivalents through parameterized tests; the others cover disabled and hidden buttons, a
 * focused field beside the button, the button kinds and sizing to the title.
 */
#include "mac/appkit/Button.h"

#include <gtest/gtest.h>

#include "mac/appkit/Window.h"

namespace mac {
namespace {

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Window::create(Rect::make(0, 0, 300, 200), kTitledWindowMask);
        // The button sits inside a group so window points differ from the button's own.
        auto group = std::make_shared<View>(Rect::make(50, 50, 200, 100));
        window_->contentView()->addSubview(group);
        button_ = std::make_shared<Button>(Rect::make(10, 10, 80, 24));
        group->addSubview(button_);
        // Counts the clicks; the state test puts its own action in place of this one.
        button_->setAction([this](Control&) { ++actions_; });
    }
    // Takes window points, not the button's own: the button's corner at (10, 10) in the group is
    // (60, 60) here.
    void mouse(Event::Type type, float x, float y) {
        window_->sendEvent(Event::mouseEventWithType(type, {x, y}, window_->windowNumber()));
    }
    void key(const std::string& characters, unsigned modifiers = 0) {
        window_->sendEvent(Event::keyEventWithType(Event::Type::KeyDown, {}, modifiers, 0, window_->windowNumber(),
                                                   characters, characters, false, 0));
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<Button> button_;
    int actions_ = 0;
};

// One press of three events. The highlight is read after the drag and before the release, so it
// describes the drag point alone.
struct PressCase {
    const char* name;
    Point down, drag, up;
    bool highlightedWhileDragging;
    int actions;
};

class ButtonPressTest : public ButtonTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ButtonPressTest, TracksThePress) {
    const PressCase& c = GetParam();
    mouse(Event::Type::LeftMouseDown, c.down.x, c.down.y);
    mouse(Event::Type::LeftMouseDragged, c.drag.x, c.drag.y);
    EXPECT_EQ(button_->isHighlighted(), c.highlightedWhileDragging);
    // The release point decides the click, not the path to it: in the case that drags out and
    // back, (200, 70) is outside but (139, 83) is just within the edges at 140 and 84, so the
    // action runs.
    mouse(Event::Type::LeftMouseUp, c.up.x, c.up.y);
    // The highlight is gone after the release in each case, whether or not it clicked.
    EXPECT_FALSE(button_->isHighlighted());
    EXPECT_EQ(actions_, c.actions);
}

// The button covers window points 60..140 x 60..84.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonPressTest,
                         ::testing::Values(PressCase{"ClickInside", {70, 70}, {75, 72}, {75, 72}, true, 1},
                                           PressCase{"DraggedOutAndReleased", {70, 70}, {200, 70}, {200, 70}, false, 0},
                                           PressCase{"DraggedOutAndBack", {70, 70}, {200, 70}, {139, 83}, false, 1},
                                           PressCase{
                                               "PressOutsideNeverTracks", {20, 20}, {70, 70}, {70, 70}, false, 0}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST_F(ButtonTest, DisabledOrHiddenButtonsIgnorePressesAndKeys) {
    button_->setKeyEquivalent("\x1b");
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        // Each round has just one reason to ignore input: first the button is disabled in a
        // visible group, then it is enabled in a hidden one.
        button_->setEnabled(hide);
        // The group is hidden and not the button itself, so this also covers hiding inherited from
        // a superview.
        button_->superview()->setHidden(hide);
        mouse(Event::Type::LeftMouseDown, 70, 70);
        mouse(Event::Type::LeftMouseUp, 70, 70);
        key("\x1b");
        EXPECT_EQ(actions_, 0);
    }
}

// The equivalent and mask are what the button is set up with; the typed characters and modifiers
// are what arrives. The modifiers have to match exactly, so a missing Command and an extra Shift
// both fail, and an empty equivalent matches no key in the table.
struct EquivalentCase {
    const char* name;
    std::string equivalent;
    unsigned mask;
    std::string typed;
    unsigned modifiers;
    int actions;
};

class ButtonKeyTest : public ButtonTest, public ::testing::WithParamInterface<EquivalentCase> {};

TEST_P(ButtonKeyTest, KeyEquivalentClicksThroughTheWindow) {
    const EquivalentCase& c = GetParam();
    button_->setKeyEquivalent(c.equivalent);
    button_->setKeyEquivalentModifierMask(c.mask);
    // No view is given the focus here: the window finds the button through its key equivalent.
    key(c.typed, c.modifiers);
    EXPECT_EQ(actions_, c.actions);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonKeyTest,
                         ::testing::Values(EquivalentCase{"Escape", "\x1b", 0, "\x1b", 0, 1},
                                           EquivalentCase{"CommandDot", ".", kCommandKeyMask, ".", kCommandKeyMask, 1},
                                           EquivalentCase{"MissingModifier", ".", kCommandKeyMask, ".", 0, 0},
                                           EquivalentCase{"ExtraModifier", "\x1b", 0, "\x1b", kShiftKeyMask, 0},
                                           EquivalentCase{"OtherKey", "\x1b", 0, "x", 0, 0},
                                           EquivalentCase{"NoEquivalent", "", 0, "\x1b", 0, 0}),
                         [](const ::testing::TestParamInfo<EquivalentCase>& info) { return info.param.name; });

TEST_F(ButtonTest, EscapeReachesTheCancelButtonWhileAFieldIsFocused) {
    // Takes the focus and counts the keys that reach it, standing in for a field being typed in.
    class Field : public View {
    public:
        using View::View;
        bool acceptsFirstResponder() override { return true; }
        void keyDown(const Event&) override { ++keys; }
        int keys = 0;
    };
    auto field = std::make_shared<Field>(Rect::make(0, 150, 100, 20));
    window_->contentView()->addSubview(field);
    window_->makeFirstResponder(field);
    button_->setKeyEquivalent("\x1b");
    key("\x1b");
    key("a");
    EXPECT_EQ(actions_, 1);
    // Two keys were sent and each went to one receiver: Escape was taken by the button and never
    // reached the field, while the letter did.
    EXPECT_EQ(field->keys, 1);
}

// A click flips the state of the kinds that keep one before the action sees it; a release outside changes nothing.
TEST_F(ButtonTest, ClicksFlipTheStateOfTheKindsThatKeepOne) {
    const struct {
        ButtonType type;
        int afterOneClick;
    } cases[] = {{ButtonType::MomentaryPushIn, kOffState},
                 {ButtonType::Switch, kOnState},
                 {ButtonType::PushOnPushOff, kOnState},
                 {ButtonType::OnOff, kOnState}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        button_->setButtonType(c.type);
        button_->setState(kOffState);
        // Starts at a value that no case expects, so an action that never ran is noticed.
        int seen = -1;
        // The state is read inside the action, so the flip must already have happened when it is
        // called. The cast holds because the sender is the button itself.
        button_->setAction([&](Control& sender) { seen = static_cast<Button&>(sender).state(); });
        mouse(Event::Type::LeftMouseDown, 70, 70);
        mouse(Event::Type::LeftMouseUp, 70, 70);
        EXPECT_EQ(seen, c.afterOneClick);
        mouse(Event::Type::LeftMouseDown, 70, 70);
        // x = 200 is outside the button, so this press is abandoned and the state from the first
        // click must survive it.
        mouse(Event::Type::LeftMouseUp, 200, 70);
        EXPECT_EQ(button_->state(), c.afterOneClick);
        button_->performClick();
        // A click from code flips the state as the mouse does, back to off; the momentary kind has
        // been off throughout.
        EXPECT_EQ(button_->state(), kOffState);
    }
}

TEST_F(ButtonTest, SizeToFitFitsTheTitle) {
    button_->setTitle("OK");
    button_->sizeToFit();
    // Headless metrics: two 13-point characters are 13 wide, the line 16.25 high.
    EXPECT_EQ(button_->frame().size, (Size{13.0f + 24.0f, 16.25f + 8.0f}));
}

} // namespace
} // namespace mac
