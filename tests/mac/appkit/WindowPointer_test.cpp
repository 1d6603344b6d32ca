// The pointer over a window headless: tracking rects entered and left (those left first, the part a superview
// clips away never entered), a rect that assumes the pointer inside, the cursor of the deepest cursor rect under
// the pointer, the arrow elsewhere and after leaving the window, and the tool tip of the view under the pointer or
// of its nearest ancestor with one; the process-wide monitors that see the events of every window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/appkit/Window.h"

namespace {

// Records the crossings of its tracking rects ("+tag", "-tag") and has a cursor rect when given one.
class CrossingRecorder : public mac::View {
public:
    using View::View;
    void mouseEntered(const mac::Event& event) override { log->push_back("+" + std::to_string(event.trackingNumber)); }
    void mouseExited(const mac::Event& event) override { log->push_back("-" + std::to_string(event.trackingNumber)); }
    void mouseMoved(const mac::Event&) override { ++moves; }
    void resetCursorRects() override {
        if (cursorRect)
            addCursorRect(*cursorRect, cursor);
    }
    std::vector<std::string>* log = nullptr;
    std::optional<mac::Rect> cursorRect;
    mac::Cursor cursor;
    int moves = 0;
};

TEST(WindowPointer, TrackingRectsAreLeftThenEnteredAsThePointerCrossesThem) {
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    window->setAcceptsMouseMovedEvents(true);
    std::vector<std::string> log;
    auto outer = std::make_shared<CrossingRecorder>(mac::Rect::make(10, 10, 100, 50));
    auto inner = std::make_shared<CrossingRecorder>(mac::Rect::make(50, 0, 100, 20)); // half outside outer
    outer->log = inner->log = &log;
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    const int a = outer->addTrackingRect(mac::Rect::make(0, 0, 40, 50), false);
    const int b = outer->addTrackingRect(mac::Rect::make(40, 0, 40, 50), false);
    const int c = inner->addTrackingRect(mac::Rect::make(0, 0, 100, 20), true); // assumes the pointer inside
    const auto tag = [](int t) { return std::to_string(t); };
    struct Step {
        const char* what;
        std::optional<mac::Point> to; // none: the pointer leaves the window
        std::vector<std::string> crossings;
    } steps[] = {
        {"into a", mac::Point{20, 20}, {"-" + tag(c), "+" + tag(a)}},
        {"within a", mac::Point{25, 30}, {}},
        {"from a to b", mac::Point{60, 40}, {"-" + tag(a), "+" + tag(b)}},
        {"from b into c's visible part", mac::Point{90, 15}, {"-" + tag(b), "+" + tag(c)}},
        {"c beyond outer's edge is not shown", mac::Point{130, 15}, {"-" + tag(c)}},
        {"out of the window", std::nullopt, {}},
        {"back into b", mac::Point{60, 40}, {"+" + tag(b)}},
        {"leaving the window leaves b", std::nullopt, {"-" + tag(b)}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        if (step.to)
            window->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, *step.to, 1));
        else
            window->mouseLeftWindow();
        EXPECT_EQ(log, step.crossings);
        EXPECT_EQ(window->mouseLocation(), step.to);
    }
    outer->removeTrackingRect(a);
    EXPECT_EQ(outer->trackingRects().size(), 1u);
    EXPECT_GT(outer->moves, 0) << "moves reach the view under the pointer";
}

TEST(WindowPointer, TheCursorAndTheToolTipComeFromTheViewsUnderThePointer) {
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    auto outer = std::make_shared<CrossingRecorder>(mac::Rect::make(0, 0, 150, 100));
    auto inner = std::make_shared<CrossingRecorder>(mac::Rect::make(10, 10, 50, 50));
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    outer->cursorRect = mac::Rect::make(0, 0, 150, 100);
    outer->cursor = mac::Cursor::IBeamCursor();
    inner->cursorRect = mac::Rect::make(0, 0, 20, 20);
    inner->cursor = mac::Cursor::pointingHandCursor();
    outer->setToolTip("outer tip");
    struct Case {
        const char* what;
        mac::Point at;
        mac::Cursor cursor;
        std::string tip;
    } cases[] = {
        {"the inner view's rect", {15, 15}, mac::Cursor::pointingHandCursor(), "outer tip"},
        {"inner, outside its rect: the outer view's", {50, 50}, mac::Cursor::IBeamCursor(), "outer tip"},
        {"no view with a cursor rect", {180, 50}, mac::Cursor::arrowCursor(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, c.at, 1));
        EXPECT_EQ(window->cursor(), c.cursor);
        EXPECT_EQ(mac::Cursor::currentCursor(), c.cursor);
        EXPECT_EQ(window->toolTipAtPoint(c.at), c.tip);
    }
    inner->setToolTip("inner tip");
    EXPECT_EQ(window->toolTipAtPoint({15, 15}), "inner tip");
    window->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, {15, 15}, 1));
    window->mouseLeftWindow();
    EXPECT_EQ(window->cursor(), mac::Cursor::arrowCursor()) << "the arrow once the pointer has left";
}

// A monitor sees the events of its mask sent to any window, with that window, before the window handles them
// (also a window under a sheet, which then handles nothing); a monitor that removes another in its call stops it
// at once; removed, it sees nothing more.
TEST(WindowPointer, LocalMonitorsSeeEveryWindowsEventsOfTheirMask) {
    auto first = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    auto second = mac::Window::create(mac::Rect::make(300, 0, 200, 100), mac::kTitledWindowMask);
    auto view = std::make_shared<CrossingRecorder>(mac::Rect::make(0, 0, 200, 100));
    first->contentView()->addSubview(view);
    first->setAcceptsMouseMovedEvents(true);
    std::vector<std::string> seen;
    int later = 0;
    const int moves = mac::Window::addLocalMonitor(mac::kMouseMovedMask, [&](mac::Window& window, const mac::Event& e) {
        seen.push_back((&window == first.get() ? "first " : "second ") +
                       std::to_string(static_cast<int>(e.location.x)) + " seen before " + std::to_string(view->moves));
        mac::Window::removeLocalMonitor(later);
    });
    later = mac::Window::addLocalMonitor(
        mac::kMouseMovedMask, [&](mac::Window&, const mac::Event&) { seen.push_back("removed before its call"); });
    const int downs = mac::Window::addLocalMonitor(mac::kLeftMouseDownMask,
                                                   [&](mac::Window&, const mac::Event&) { seen.push_back("down"); });
    const auto send = [](const std::shared_ptr<mac::Window>& window, mac::Event::Type type, float x) {
        window->sendEvent(mac::Event::mouseEventWithType(type, {x, 10}, window->windowNumber()));
    };
    send(first, mac::Event::Type::MouseMoved, 10);
    send(second, mac::Event::Type::MouseMoved, 20);
    send(first, mac::Event::Type::LeftMouseDown, 30);
    send(first, mac::Event::Type::LeftMouseUp, 30);
    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 50, 50), 0);
    ASSERT_TRUE(first->beginSheet(sheet));
    send(first, mac::Event::Type::MouseMoved, 40);
    EXPECT_EQ(view->moves, 1) << "a window under a sheet handles nothing";
    first->endSheet(*sheet);
    mac::Window::removeLocalMonitor(moves);
    mac::Window::removeLocalMonitor(downs);
    send(first, mac::Event::Type::MouseMoved, 50);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 10 seen before 0", "second 20 seen before 1", "down",
                                              "first 40 seen before 1"}));
}

} // namespace
