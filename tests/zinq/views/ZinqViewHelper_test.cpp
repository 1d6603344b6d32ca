// The view helper of every toolkit view: the border path (square, rounded with its capped radius, none for
// empty bounds, rebuilt after a frame change), drawing (fill, stroke, panel outline, focus ring by the focus
// intercept view), opacity and the mouse-over cursor.

#include "zinq/views/ZinqViewHelper.h"

#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/views/JovView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = mac::RecordingGraphicsContext::Operation::Kind;
using Element = mac::BezierPath::Element;

// Keeps the arcs in path order, so callers can match them by index to the corners, and an empty
// result means the path has no rounded corner.
std::vector<Element> arcsOf(const mac::BezierPath& path) {
    std::vector<Element> arcs;
    for (const Element& element : path.elements()) {
        if (element.kind == Element::Kind::Arc)
            arcs.push_back(element);
    }
    return arcs;
}

// The path is inset by 1.5 on each side, and the radius comes from the inset rectangle, not from
// the view's size. A 20 x 8 view gives a 17 x 5 path and radius 5 / 2 = 2.5. A 100 x 40 view gives
// 97 x 37, whose half side of 18.5 is cut to 5.
TEST(ZinqViewHelper, TheBorderPathLiesInsideTheBoundsWithCornersOfCappedRadius) {
    struct Case {
        const char* what;
        mac::Size size;
        bool rounded;
        mac::Rect bounds;
        float radius; // 0: square corners
    } cases[] = {
        {"small: half the shorter side", {20, 8}, true, mac::Rect::make(1.5f, 1.5f, 17, 5), 2.5f},
        {"large: the radius is capped at 5", {100, 40}, true, mac::Rect::make(1.5f, 1.5f, 97, 37), 5},
        {"square", {100, 40}, false, mac::Rect::make(1.5f, 1.5f, 97, 37), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<JovView>(mac::Rect{{}, c.size});
        view->viewHelper()->setRoundedCorners(c.rounded);
        const mac::BezierPath* path = view->viewHelper()->borderPath();
        // Fatal on failure, because the path is dereferenced from here on.
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->bounds(), c.bounds);
        const std::vector<Element> arcs = arcsOf(*path);
        // A radius of 0 marks the square row. It leaves the loop here, so its starting point is
        // not checked, only its bounds and the lack of arcs.
        if (c.radius == 0) {
            EXPECT_TRUE(arcs.empty());
            continue;
        }
        // Must stop the test on a wrong count, since the loop below indexes four arcs.
        ASSERT_EQ(arcs.size(), 4u);
        // Counter-clockwise from the middle of the top edge: top-left, bottom-left, bottom-right, top-right.
        const mac::Point centres[] = {{c.bounds.minX() + c.radius, c.bounds.maxY() - c.radius},
                                      {c.bounds.minX() + c.radius, c.bounds.minY() + c.radius},
                                      {c.bounds.maxX() - c.radius, c.bounds.minY() + c.radius},
                                      {c.bounds.maxX() - c.radius, c.bounds.maxY() - c.radius}};
        // For the 20 x 8 row the path spans x 1.5 to 18.5 and y 1.5 to 6.5. Both left centres fall
        // on (4, 4) and both right ones on (16, 4), as the radius is half the height.
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(arcs[i].radius, c.radius);
            EXPECT_NEAR(arcs[i].point.x, centres[i].x, 1e-4);
            EXPECT_NEAR(arcs[i].point.y, centres[i].y, 1e-4);
            EXPECT_FALSE(arcs[i].clockwise);
        }
        // The path starts in the middle of the top edge, at (10, 6.5) in the 20 x 8 row, not at a
        // corner.
        EXPECT_EQ(path->elements().front().point,
                  (mac::Point{c.bounds.minX() + c.bounds.size.width / 2, c.bounds.maxY()}));
    }
}

// One view goes through a sequence of states, and the later steps rely on the colours, frame and
// cached path left by the earlier ones.
TEST(ZinqViewHelper, ThePathIsBuiltOnceAndAgainAfterTheFrameOrTheCornersChange) {
    auto view = std::make_shared<JovView>();
    const std::shared_ptr<ZinqViewHelper> helper = view->viewHelper();
    helper->setBackgroundColor(mac::Color::blackColor());
    helper->setBorderColor(mac::Color::whiteColor());
    mac::RecordingGraphicsContext context;
    // Declared after the context, so it is destroyed first and the recording context outlives its
    // time as the current one.
    mac::ScopedGraphicsContext current(context);

    // Both colours are already set, so an empty recording can only come from the empty bounds, not
    // from a missing colour.
    view->display();
    EXPECT_EQ(helper->borderPath(), nullptr) << "empty bounds";
    EXPECT_TRUE(context.operations().empty()) << "neither fill nor border";

    view->setFrameSize({20, 10});
    view->display();
    // The context is not cleared in between. The count is exactly 2 because the display with empty
    // bounds recorded nothing.
    ASSERT_EQ(context.operations().size(), 2u);
    EXPECT_EQ(context.operations()[0].kind, Kind::Fill);
    EXPECT_EQ(context.operations()[0].color, mac::Color::blackColor());
    EXPECT_EQ(context.operations()[1].kind, Kind::Stroke);
    EXPECT_EQ(context.operations()[1].rect, mac::Rect::make(1.5f, 1.5f, 17, 7));

    view->setFrameSize({40, 10});
    // The cache has to be queried before borderPath(), which builds a missing path on demand and
    // would hide that it was dropped.
    EXPECT_FALSE(helper->hasCachedBorderPath()) << "a frame change drops the path";
    EXPECT_EQ(helper->borderPath()->bounds(), mac::Rect::make(1.5f, 1.5f, 37, 7));

    helper->setRoundedCorners(true);
    EXPECT_FALSE(helper->hasCachedBorderPath());
    // Called only to fill the cache again. Without it the check after the repeated setter could
    // not tell a kept path from one never built.
    helper->borderPath();
    helper->setRoundedCorners(true);
    EXPECT_TRUE(helper->hasCachedBorderPath()) << "the same value again keeps the path";

    // Another view's frame change leaves this path alone.
    auto other = std::make_shared<JovView>(mac::Rect::make(0, 0, 5, 5));
    other->setFrameSize({6, 6});
    EXPECT_TRUE(helper->hasCachedBorderPath());
}

TEST(ZinqViewHelper, TheFillAndThenTheStrokeFollowTheBorderPath) {
    struct Case {
        const char* what;
        mac::Size size;
        bool rounded;
        float radius; // of every arc drawn; 0 for none
    } cases[] = {
        {"rounded, half the shorter side", {20, 8}, true, 2.5f},
        {"rounded, capped", {100, 40}, true, 5},
        {"square", {30, 10}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<JovView>(mac::Rect{{}, c.size});
        const std::shared_ptr<ZinqViewHelper> helper = view->viewHelper();
        helper->setRoundedCorners(c.rounded);
        helper->setBackgroundColor(mac::Color::blackColor());
        helper->setBorderColor(mac::Color::whiteColor());
        // A fresh context for each row keeps the count of two operations from adding up over the
        // rows.
        mac::RecordingGraphicsContext context;
        mac::ScopedGraphicsContext current(context);
        view->display();
        ASSERT_EQ(context.operations().size(), 2u);
        EXPECT_EQ(context.operations()[0].kind, Kind::Fill);
        EXPECT_EQ(context.operations()[0].color, mac::Color::blackColor());
        EXPECT_EQ(context.operations()[1].kind, Kind::Stroke);
        EXPECT_EQ(context.operations()[1].color, mac::Color::whiteColor());
        for (const auto& operation : context.operations()) {
            EXPECT_EQ(operation.path, *helper->borderPath());
            // The inset of 1.5 on both sides takes 3 off each dimension: 30 x 10 is drawn as 27 x
            // 7.
            EXPECT_EQ(operation.rect, mac::Rect::make(1.5f, 1.5f, c.size.width - 3, c.size.height - 3));
            EXPECT_EQ(operation.path.lineWidth(), 1.0f);
            const std::vector<Element> arcs = arcsOf(operation.path);
            EXPECT_EQ(arcs.size(), c.rounded ? 4u : 0u);
            for (const Element& arc : arcs)
                EXPECT_FLOAT_EQ(arc.radius, c.radius);
        }
    }
}

// The second to fourth rows each change one condition of the first, opaque row, so each shows that
// rounding, partial alpha or a missing background is enough alone to make the view not opaque.
TEST(ZinqViewHelper, Opacity) {
    struct Case {
        const char* what;
        std::optional<mac::Color> background;
        bool rounded;
        bool opaque;
    } cases[] = {
        {"full alpha, square", mac::Color::blackColor(), false, true},
        {"full alpha, rounded", mac::Color::blackColor(), true, false},
        {"half alpha", mac::Color::colorWithCalibratedWhite(0, 0.5), false, false},
        {"no background", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<JovView>(mac::Rect::make(0, 0, 10, 10));
        view->viewHelper()->setBackgroundColor(c.background);
        view->viewHelper()->setRoundedCorners(c.rounded);
        // The view is asked, not the helper, so this also covers the view answering from its
        // helper's state.
        EXPECT_EQ(view->isOpaque(), c.opaque);
    }
}

// The inner view spans x 30 to 70 in a superview 50 wide, so 50 - 30 = 20 points of its width are
// visible. Its height, y 10 to 30, fits entirely. The expected rectangle is in the view's own
// coordinates and so starts at (0, 0).
TEST(ZinqViewHelper, TheMouseOverCursorCoversTheVisibleRect) {
    auto outer = std::make_shared<JovView>(mac::Rect::make(0, 0, 50, 50));
    auto view = std::make_shared<JovView>(mac::Rect::make(30, 10, 40, 20));
    outer->addSubview(view);
    view->resetCursorRects();
    // With no cursor set the view registers no rectangle, while the getter falls back to the
    // current cursor.
    EXPECT_TRUE(view->cursorRects().empty());
    EXPECT_EQ(view->viewHelper()->mouseOverCursor(), mac::Cursor::currentCursor());

    view->viewHelper()->setMouseOverCursor(mac::Cursor::pointingHandCursor());
    view->resetCursorRects();
    EXPECT_EQ(view->cursorRects(),
              (std::vector<mac::CursorRect>{{mac::Rect::make(0, 0, 20, 20), mac::Cursor::pointingHandCursor()}}))
        << "the part outside the superview is not visible";
}

TEST(ZinqViewHelper, PanelOutlinesAndTheFocusRing) {
    auto window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), mac::kTitledWindowMask);
    // Only the inner view has this type and takes the focus. The outer one stays a plain JovView,
    // so a ring round it can come only from its intercept setting.
    struct Focusable : JovView {
        using JovView::JovView;
        bool acceptsFirstResponder() override { return true; }
    };
    auto outer = std::make_shared<JovView>(mac::Rect::make(10, 10, 50, 50));
    auto inner = std::make_shared<Focusable>(mac::Rect::make(5, 5, 20, 20));
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    mac::RecordingGraphicsContext context;
    mac::ScopedGraphicsContext current(context);

    // The switch takes no view and so applies beyond this one. It is turned off before the first
    // assertion, so a failure cannot leave outlines on for later tests.
    setZinqDrawPanels(true);
    outer->display();
    setZinqDrawPanels(false);
    // Neither view has a background colour, so the fills recorded are the outline strips alone.
    // The outer view's four come first, at 0 to 3, and the inner view's start at 4. The inner
    // origin in the window is 10 + 5 = 15 on both axes.
    const auto outlines = context.operationsOfKind(Kind::Fill);
    ASSERT_EQ(outlines.size(), 8u) << "four strips round each of the two views";
    EXPECT_EQ(outlines[0].color, mac::Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_EQ(outlines[4].rect, mac::Rect::make(15, 15, 20, 1)) << "the inner view's bottom strip, in the window";

    struct Case {
        const char* what;
        bool outerIntercepts;
        std::vector<mac::Rect> rings;
    } cases[] = {
        {"the focused view draws its ring", false, {mac::Rect::make(15, 15, 20, 20)}},
        {"a view that intercepts the focus draws one too",
         true,
         {mac::Rect::make(10, 10, 50, 50), mac::Rect::make(15, 15, 20, 20)}},
    };
    // The window draws the rings once all its views are drawn.
    ASSERT_TRUE(window->makeFirstResponder(inner));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is written in every row. In the first it names the outer view itself, which
        // does not have the focus, so no ring is drawn for it.
        outer->viewHelper()->setInterceptFocusOfView(c.outerIntercepts ? inner.get() : outer.get());
        context.clear();
        outer->display();
        EXPECT_TRUE(context.operationsOfKind(Kind::FocusRing).empty()) << "not while the view draws";
        // Cleared again so that the rings collected below come from the window's display alone.
        context.clear();
        window->display();
        std::vector<mac::Rect> rings;
        for (const auto& ring : context.operationsOfKind(Kind::FocusRing))
            rings.push_back(ring.rect);
        // The order counts too: the outer view's ring is expected before the inner one's.
        EXPECT_EQ(rings, c.rings);
    }
    // The last row left the outer view intercepting the inner one's focus. With no first
    // responder, that setting alone must not produce a ring.
    window->makeFirstResponder(nullptr);
    context.clear();
    window->display();
    EXPECT_TRUE(context.operationsOfKind(Kind::FocusRing).empty());
}

} // namespace
