// Sheets headless: placement centred at the top of the window beneath, input ignored while attached, refusals,
// and a sheet ended by its own event released only after the event.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mac/appkit/Window.h"

namespace {

// Counts presses; runs an action when pressed.
class PressButton : public mac::View {
public:
    // The frame goes straight to View; PressButton adds only the count and the action.
    explicit PressButton(mac::Rect frame) : View(frame) {}
    void performClick() override {
        // The count goes up before the action runs, so an action that ends the sheet is still
        // counted as one press.
        ++presses;
        if (onPress)
            onPress();
    }
    int presses = 0;
    std::function<void()> onPress;
};

// The event carries the window's own number, so a test makes one for each window it sends to.
mac::Event returnKey(const mac::Window& window) {
    return mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, window.windowNumber(), "\r", "\r", false,
                                        36);
}

// A window whose default button is pressed by Return.
std::shared_ptr<PressButton> addDefaultButton(mac::Window& window) {
    // The button is both a subview and the default button; the caller also gets a shared
    // reference, so the press count can still be read after the window is gone.
    auto button = std::make_shared<PressButton>(mac::Rect::make(0, 0, 10, 10));
    window.contentView()->addSubview(button);
    window.setDefaultButton(button);
    return button;
}

// The sheet's x is the parent's x plus half the difference in width, and its y puts the two top
// edges level. For the moved parent that is 100 + (400 - 100) / 2 = 250 and 50 + 300 - 100 = 250.
// A sheet wider than its parent sticks out equally on both sides: 100 + (400 - 500) / 2 = 50.
TEST(AppKitSheets, TheSheetIsCentredAtTheTopOfTheWindowBeneath) {
    const struct {
        const char* name;
        mac::Rect parent;
        mac::Size sheet;
        mac::Point origin;
    } cases[] = {
        {"800 x 600", mac::Rect::make(0, 0, 800, 600), {300, 200}, {250, 400}},
        {"moved parent", mac::Rect::make(100, 50, 400, 300), {100, 100}, {250, 250}},
        {"sheet wider than the parent", mac::Rect::make(100, 50, 400, 300), {500, 100}, {50, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = mac::Window::create(c.parent, mac::kTitledWindowMask);
        // The sheet starts at the zero origin, so the origin checked below can only come from
        // beginSheet.
        auto sheet = mac::Window::create(mac::Rect{{}, c.sheet}, mac::kBorderlessWindowMask);
        // The parent is made key first, so the checks below see the key status move from it to the
        // sheet.
        parent->makeKeyAndOrderFront();
        ASSERT_TRUE(parent->beginSheet(sheet));
        EXPECT_EQ(sheet->frame(), (mac::Rect{c.origin, c.sheet}));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->isKeyWindow());
        EXPECT_FALSE(parent->isKeyWindow());
        // The link is kept in both directions, and endSheet has to clear both.
        EXPECT_EQ(parent->attachedSheet(), sheet);
        EXPECT_EQ(sheet->sheetParent(), parent);
    }
}

TEST(AppKitSheets, TheWindowBeneathIgnoresInputUntilTheSheetEnds) {
    auto parent = mac::Window::create(mac::Rect::make(0, 0, 800, 600), mac::kTitledWindowMask);
    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kBorderlessWindowMask);
    const auto parentButton = addDefaultButton(*parent);
    const auto sheetButton = addDefaultButton(*sheet);
    // The raw pointers serve only to tell windows apart; the local sheet pointer keeps the window
    // alive for the whole test.
    std::vector<std::pair<mac::Window*, bool>> observed;
    parent->setSheetObserver(
        [&](const std::shared_ptr<mac::Window>& s, bool attached) { observed.emplace_back(s.get(), attached); });
    int ended = 0;
    parent->makeKeyAndOrderFront();
    ASSERT_TRUE(parent->beginSheet(sheet, [&](mac::Window& s) {
        EXPECT_EQ(&s, sheet.get());
        ++ended;
    }));
    // The key goes straight to the parent's sendEvent, so the parent itself must drop it; it is
    // not enough that the sheet is the key window.
    parent->sendEvent(returnKey(*parent));
    sheet->sendEvent(returnKey(*sheet));
    EXPECT_EQ(parentButton->presses, 0);
    EXPECT_EQ(sheetButton->presses, 1);

    // Ending runs the completion handler before it returns, hides the sheet, gives the key status
    // back and clears the links on both sides.
    parent->endSheet(*sheet);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(parent->isKeyWindow());
    EXPECT_EQ(parent->attachedSheet(), nullptr);
    EXPECT_EQ(sheet->sheetParent(), nullptr);
    // The same event that was dropped before now presses the button, which shows that the attached
    // sheet was the reason for the earlier zero.
    parent->sendEvent(returnKey(*parent));
    EXPECT_EQ(parentButton->presses, 1);
    // Ending it again does nothing.
    parent->endSheet(*sheet);
    // Neither the handler nor the observer runs a second time: the observer has one entry for
    // attaching and one for ending.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(observed, (std::vector<std::pair<mac::Window*, bool>>{{sheet.get(), true}, {sheet.get(), false}}));
    // The sheet can be shown again.
    EXPECT_TRUE(parent->beginSheet(sheet));
}

TEST(AppKitSheets, ASecondOrMisplacedSheetIsRefused) {
    auto parent = mac::Window::create(mac::Rect::make(0, 0, 800, 600), mac::kTitledWindowMask);
    auto other = mac::Window::create(mac::Rect::make(0, 0, 800, 600), mac::kTitledWindowMask);
    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kBorderlessWindowMask);
    auto second = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kBorderlessWindowMask);
    // The parent was not ordered front here, and the sheet is accepted all the same.
    ASSERT_TRUE(parent->beginSheet(sheet));
    // Each row breaks one rule: a window has one sheet at a time, a sheet has one parent, a window
    // that carries a sheet cannot be one, a window cannot be its own sheet, and null is refused.
    // From the second row on the window beneath has no sheet, so the refusal comes from the
    // candidate.
    const struct {
        const char* name;
        mac::Window& beneath;
        std::shared_ptr<mac::Window> sheet;
    } cases[] = {
        {"a second sheet", *parent, second},
        {"the same sheet elsewhere", *other, sheet},
        {"a window with a sheet as a sheet", *other, parent},
        {"a window as its own sheet", *other, other},
        {"no sheet", *other, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is taken before the call because a refused sheet must not have been moved. The
        // null row has no frame to compare.
        const mac::Rect frame = c.sheet ? c.sheet->frame() : mac::Rect{};
        EXPECT_FALSE(c.beneath.beginSheet(c.sheet));
        if (c.sheet) {
            EXPECT_EQ(c.sheet->frame(), frame);
        }
    }
    // The refusals neither replace the first sheet nor leave a half-made link on the other window.
    EXPECT_EQ(parent->attachedSheet(), sheet);
    EXPECT_EQ(other->attachedSheet(), nullptr);
    // Another window's sheet is not ended.
    other->endSheet(*sheet);
    EXPECT_EQ(parent->attachedSheet(), sheet);
}

TEST(AppKitSheets, ASheetEndedByItsOwnEventIsReleasedAfterIt) {
    auto parent = mac::Window::create(mac::Rect::make(0, 0, 800, 600), mac::kTitledWindowMask);
    // A weak pointer lets the test watch the sheet's lifetime without prolonging it.
    std::weak_ptr<mac::Window> weakSheet;
    std::shared_ptr<PressButton> button;
    bool aliveAfterEnd = false;
    {
        auto sheet = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kBorderlessWindowMask);
        weakSheet = sheet;
        // The button is held outside the block, so its action can be set and its count read
        // whether or not the sheet still exists.
        button = addDefaultButton(*sheet);
        ASSERT_TRUE(parent->beginSheet(sheet));
    }
    // Only the window beneath holds the sheet now.
    button->onPress = [&] {
        // This takes away the parent's reference while the sheet's sendEvent is still on the
        // stack. The action captures by reference, so the button does not come to own itself or
        // the sheet.
        parent->endSheet(*weakSheet.lock());
        aliveAfterEnd = button->window() != nullptr && !weakSheet.expired();
    };
    const mac::Event key = returnKey(*weakSheet.lock());
    // The pointer from lock() lasts until the end of this statement, so the sheet can go only
    // after sendEvent has returned.
    weakSheet.lock()->sendEvent(key);
    EXPECT_EQ(button->presses, 1);
    EXPECT_TRUE(aliveAfterEnd);
    // The button is still held here, so this also shows that a view does not keep its window
    // alive.
    EXPECT_TRUE(weakSheet.expired());
}

} // namespace
