// The user's scrolling headless: wheel events through the window (lines, a trackpad's points, the ends, nested
// scroll views), dragging the knob and clicking the track.

#include <gtest/gtest.h>

#include "mac/appkit/ScrollView.h"
#include "mac/appkit/Window.h"

namespace mac {
namespace {

// A 115 x 100 scroll view at (20, 20) of a 300 x 200 window, with a vertical scroller and a 100 x 500 document:
// the clip view is 100 x 100, the document travels 400 points and the knob (20 high) 80, five document points
// to a knob point. In the window the document shows at x 20..120, the scroller at x 120..135.
class ScrollViewInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Window::create(Rect::make(0, 0, 300, 200), kTitledWindowMask);
        scroll_ = std::make_shared<ScrollView>(Rect::make(20, 20, 115, 100));
        scroll_->setHasVerticalScroller(true);
        document_ = std::make_shared<View>(Rect::make(0, 0, 100, 500));
        scroll_->setDocumentView(document_);
        window_->contentView()->addSubview(scroll_);
    }
    float scrolled() const { return scroll_->contentView()->scrollPoint().y; }
    void scrollTo(float y) { scroll_->contentView()->scrollToPoint(Point{0, y}); }
    void wheel(Point at, float deltaY, bool precise = false, float deltaX = 0) {
        window_->sendEvent(Event::scrollWheelEvent(at, deltaX, deltaY, precise, window_->windowNumber()));
    }
    void mouse(Event::Type type, Point at) {
        window_->sendEvent(Event::mouseEventWithType(type, at, window_->windowNumber()));
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<View> document_;
};

constexpr Point kOverTheDocument{50, 70};
constexpr Point kOverTheScroller{130, 70};
constexpr Point kBesideTheScrollView{200, 70};

TEST_F(ScrollViewInputTest, TheWheelScrollsTheViewUnderThePointerWithinTheDocument) {
    const struct {
        const char* name;
        Point at;
        float lineScroll;
        float start;
        float deltaY;
        bool precise;
        float deltaX;
        float expected;
    } cases[] = {
        {"three lines down from the top", kOverTheDocument, 10, 400, -3, false, 0, 370},
        {"two lines up", kOverTheDocument, 10, 300, 2, false, 0, 320},
        {"half a line down", kOverTheDocument, 10, 400, -0.5f, false, 0, 395},
        {"lines of the view's own line scroll", kOverTheDocument, 16, 300, -2, false, 0, 268},
        {"up at the top", kOverTheDocument, 10, 400, 1, false, 0, 400},
        {"up past the top", kOverTheDocument, 10, 395, 1, false, 0, 400},
        {"down past the bottom", kOverTheDocument, 10, 20, -5, false, 0, 0},
        {"down at the bottom", kOverTheDocument, 10, 0, -1, false, 0, 0},
        {"precise points down", kOverTheDocument, 10, 400, -7.5f, true, 0, 392.5f},
        {"precise points up", kOverTheDocument, 10, 200, 33, true, 0, 233},
        {"precise points past the bottom", kOverTheDocument, 10, 30, -45, true, 0, 0},
        {"over the scroller", kOverTheScroller, 10, 400, -1, false, 0, 390},
        {"sideways in a document no wider than the clip view", kOverTheDocument, 10, 300, 0, false, 3, 300},
        {"beside the scroll view", kBesideTheScrollView, 10, 400, -1, false, 0, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll_->setLineScroll(c.lineScroll);
        scrollTo(c.start);
        scroll_->setNeedsDisplay(false);
        wheel(c.at, c.deltaY, c.precise, c.deltaX);
        EXPECT_FLOAT_EQ(scrolled(), c.expected);
        EXPECT_EQ(scrolled() != c.start, scroll_->needsDisplay()) << "redrawn when it moved";
        EXPECT_FLOAT_EQ(scroll_->knobRect().origin.y, c.expected / 5) << "the knob follows";
    }
}

TEST_F(ScrollViewInputTest, AWideDocumentScrollsSidewaysByTheWheel) {
    document_->setFrameSize(Size{300, 500});
    scroll_->contentView()->scrollToPoint(Point{100, 400});
    const struct {
        float deltaX;
        float expected;
    } cases[] = {{-3, 130}, {2, 110}, {-50, 200}, {50, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deltaX);
        wheel(kOverTheDocument, 0, false, c.deltaX);
        EXPECT_FLOAT_EQ(scroll_->contentView()->scrollPoint().x, c.expected);
        EXPECT_FLOAT_EQ(scrolled(), 400);
    }
}

TEST_F(ScrollViewInputTest, AWindowBeneathASheetIgnoresTheWheel) {
    auto sheet = Window::create(Rect::make(0, 0, 100, 50), kBorderlessWindowMask);
    ASSERT_TRUE(window_->beginSheet(sheet));
    wheel(kOverTheDocument, -3);
    EXPECT_FLOAT_EQ(scrolled(), 400);
    window_->endSheet(*sheet);
    wheel(kOverTheDocument, -3);
    EXPECT_FLOAT_EQ(scrolled(), 370);
}

// An inner scroll view inside the document of an outer one: the inner one takes the wheel while it can move;
// at its end (or when its document fits) the wheel goes on to the outer one. A wheel event is never split: an
// inner view that can move a little takes it all.
TEST(ScrollViewNesting, TheOuterViewTakesTheWheelWhenTheInnerOneCannotMove) {
    auto window = Window::create(Rect::make(0, 0, 300, 200), kTitledWindowMask);
    auto outer = std::make_shared<ScrollView>(Rect::make(0, 0, 200, 150));
    auto outerDocument = std::make_shared<View>(Rect::make(0, 0, 200, 600));
    auto inner = std::make_shared<ScrollView>(Rect::make(10, 300, 115, 100));
    inner->setHasVerticalScroller(true);
    auto innerDocument = std::make_shared<View>(Rect::make(0, 0, 100, 500));
    inner->setDocumentView(innerDocument);
    outerDocument->addSubview(inner);
    outer->setDocumentView(outerDocument);
    window->contentView()->addSubview(outer);
    // The outer view shows its document's points 250..400: the inner view (300..400) is at window y 50..150. An
    // outer document 400 high is at its top there.
    const Point overTheInnerDocument{50, 100};
    const struct {
        const char* name;
        float innerHeight, outerHeight;
        float innerStart, outerStart, deltaY;
        float innerExpected, outerExpected;
    } cases[] = {
        {"the inner one moves", 500, 600, 200, 250, -1, 190, 250},
        {"the inner one moves what it can", 500, 600, 5, 250, -1, 0, 250},
        {"the inner one at its bottom", 500, 600, 0, 250, -1, 0, 240},
        {"the inner one at its top", 500, 600, 400, 250, 2, 400, 270},
        {"the inner document fits", 80, 600, 0, 250, -1, 0, 240},
        {"both at their tops", 500, 400, 400, 250, 1, 400, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        innerDocument->setFrameSize(Size{100, c.innerHeight});
        outerDocument->setFrameSize(Size{200, c.outerHeight});
        inner->contentView()->scrollToPoint(Point{0, c.innerStart});
        outer->contentView()->scrollToPoint(Point{0, c.outerStart});
        ASSERT_EQ(window->contentView()->hitTest(overTheInnerDocument), innerDocument);
        const Event event = Event::scrollWheelEvent(overTheInnerDocument, 0, c.deltaY, false, window->windowNumber());
        window->sendEvent(event);
        EXPECT_FLOAT_EQ(inner->contentView()->scrollPoint().y, c.innerExpected);
        EXPECT_FLOAT_EQ(outer->contentView()->scrollPoint().y, c.outerExpected);
        // Nobody takes a wheel event that moves nothing.
        const bool moved = c.innerExpected != c.innerStart || c.outerExpected != c.outerStart;
        EXPECT_EQ(innerDocument->scrollWheel(Event::scrollWheelEvent(overTheInnerDocument, 0, 0, false, 0)), false);
        if (!moved) {
            EXPECT_FALSE(innerDocument->scrollWheel(event));
        }
    }
}

// The knob (window x 123..132) is grabbed 10 points below its top, at the document's top: knob y 80..100 in the
// scroll view, 100..120 in the window. Every point the pointer moves, the document moves five; it stops at its
// ends and follows again only when the pointer comes back to where it would hold the knob.
TEST_F(ScrollViewInputTest, DraggingTheKnobMovesTheDocumentInProportion) {
    ASSERT_EQ(scroll_->knobRect(), Rect::make(103, 80, 9, 20));
    const struct {
        Event::Type type;
        float y;
        float expected;
    } steps[] = {
        {Event::Type::LeftMouseDown, 110, 400},    {Event::Type::LeftMouseDragged, 100, 350},
        {Event::Type::LeftMouseDragged, 60, 150},  {Event::Type::LeftMouseDragged, 0, 0},
        {Event::Type::LeftMouseDragged, 25, 0},    {Event::Type::LeftMouseDragged, 40, 50},
        {Event::Type::LeftMouseDragged, 190, 400}, {Event::Type::LeftMouseDragged, 112, 400},
        {Event::Type::LeftMouseDragged, 105, 375}, {Event::Type::LeftMouseUp, 104, 370},
        {Event::Type::LeftMouseDragged, 60, 370},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "pointer at " << step.y);
        mouse(step.type, Point{127, step.y});
        EXPECT_FLOAT_EQ(scrolled(), step.expected);
        EXPECT_FLOAT_EQ(scroll_->knobRect().origin.y, step.expected / 5);
    }
}

// A click in the track above or below the knob moves a page, 100 - 10 = 90 points, towards the click.
TEST_F(ScrollViewInputTest, ClicksInTheTrackScrollByAPage) {
    const struct {
        const char* name;
        float start;
        float clickY; // in the scroll view
        float expected;
    } cases[] = {
        {"below the knob at the top", 400, 10, 310},
        {"above the knob", 200, 90, 290},
        {"below the knob", 200, 5, 110},
        {"below, near the bottom", 50, 5, 0},
        {"above, near the top", 380, 98, 400},
        {"on the knob", 200, 50, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.start);
        const Point click{127, 20 + c.clickY};
        mouse(Event::Type::LeftMouseDown, click);
        EXPECT_FLOAT_EQ(scrolled(), c.expected);
        // A page click is no grab: moving the pointer before letting go moves nothing.
        mouse(Event::Type::LeftMouseDragged, Point{127, click.y - 30});
        mouse(Event::Type::LeftMouseUp, Point{127, click.y - 30});
        if (c.start != c.expected) {
            EXPECT_FLOAT_EQ(scrolled(), c.expected);
        }
    }
    scroll_->setLineScroll(40);
    EXPECT_FLOAT_EQ(scroll_->pageScroll(), 60);
    scroll_->setLineScroll(100);
    EXPECT_FLOAT_EQ(scroll_->pageScroll(), 100) << "a line as tall as the view: a page is the view";
}

TEST_F(ScrollViewInputTest, ADocumentThatFitsHasNoKnobAndIgnoresTheScroller) {
    document_->setFrameSize(Size{100, 80});
    scrollTo(0);
    EXPECT_TRUE(scroll_->knobRect().isEmpty());
    for (const float y : {30.0f, 70.0f, 110.0f}) {
        SCOPED_TRACE(y);
        mouse(Event::Type::LeftMouseDown, Point{127, y});
        mouse(Event::Type::LeftMouseDragged, Point{127, y - 20});
        mouse(Event::Type::LeftMouseUp, Point{127, y - 20});
        EXPECT_EQ(document_->frame().origin, (Point{0, 0}));
    }
    // Without a scroller there is no knob either, however tall the document.
    document_->setFrameSize(Size{100, 500});
    scroll_->setHasVerticalScroller(false);
    EXPECT_TRUE(scroll_->knobRect().isEmpty());
}

} // namespace
} // namespace mac
