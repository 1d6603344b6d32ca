// Headless views drawing into a recording context (hidden views skipped, each view moved to its place and
// clipped to its bounds), the frame-change notification, and windows: background, delegate.

#include "mac/appkit/View.h"

#include "mac/NotificationCenter.h"
#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/Window.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Kind = mac::RecordingGraphicsContext::Operation::Kind;

// Fills its whole bounds with its colour.
class SwatchView : public mac::View {
public:
    SwatchView(mac::Rect frame, mac::Color colour) : mac::View(frame), colour_(colour) {}
    void drawRect(mac::Rect rect) override {
        mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
        context->setFillColor(colour_);
        // The tests expect the view's whole bounds here even when the clip is smaller. They tell
        // views apart by these full rects, which the context records in window coordinates.
        context->fillRect(rect);
    }

private:
    mac::Color colour_;
};

// Reads the recorded fills in drawing order: background, outer view, inner view. Drawing the
// hidden view or the one below it would add to the count of three, so the count also proves that
// hiding covers the subviews.
TEST(AppKitView, DisplayMovesClipsAndSkipsHiddenViews) {
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0),
                     blue = mac::Color::colorWithCalibratedRed(0, 0, 1);
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    window->setBackgroundColor(mac::Color::whiteColor());
    auto outer = std::make_shared<SwatchView>(mac::Rect::make(10, 20, 50, 40), red);
    // In the window this starts at 10 + 30 and 20 + 30, so it spans 40 to 80 across and 50 to 90
    // up. The outer view ends at 60 both ways, which leaves 20 by 10 of it visible.
    auto inner = std::make_shared<SwatchView>(mac::Rect::make(30, 30, 40, 40), blue);
    auto hidden = std::make_shared<SwatchView>(mac::Rect::make(0, 0, 5, 5), blue);
    auto belowHidden = std::make_shared<SwatchView>(mac::Rect::make(0, 0, 5, 5), red);
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    window->contentView()->addSubview(hidden);
    hidden->addSubview(belowHidden);
    hidden->setHidden(true);
    inner->setNeedsDisplay(true);

    mac::RecordingGraphicsContext context;
    window->display();
    EXPECT_TRUE(context.operations().empty()) << "no current context, nothing drawn";
    {
        // The context is current only within this block. Once the guard is gone there is no
        // current context again, which the check after the block relies on.
        mac::ScopedGraphicsContext current(context);
        window->display();
    }
    EXPECT_EQ(mac::GraphicsContext::currentContext(), nullptr);
    const auto& ops = context.operations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].rect, mac::Rect::make(0, 0, 200, 100));
    EXPECT_EQ(ops[0].color, mac::Color::whiteColor()) << "the window's background first";
    EXPECT_EQ(ops[1].rect, mac::Rect::make(10, 20, 50, 40));
    EXPECT_EQ(ops[1].color, red);
    EXPECT_EQ(ops[2].rect, mac::Rect::make(40, 50, 40, 40)) << "moved by both origins";
    EXPECT_EQ(ops[2].clip, mac::Rect::make(40, 50, 20, 10)) << "clipped to its own and its superview's bounds";
    EXPECT_FALSE(inner->needsDisplay());
    EXPECT_EQ(context.stateDepth(), 0u) << "every save restored";
    // The visible rect is in the view's own coordinates, so it starts at 0, 0 and not at 40, 50.
    // The view below the hidden one has none, though it was never hidden itself.
    EXPECT_EQ(inner->visibleRect(), mac::Rect::make(0, 0, 20, 10));
    EXPECT_EQ(belowHidden->visibleRect(), mac::kZeroRect);
}

// A part drawn again is clipped to each view's bounds on the way down, whether it lies inside a view (which needs no
// clip of its own) or across its edge: a subview poking out of its superview never draws outside it.
TEST(AppKitView, APartDrawnAgainKeepsEachViewsDrawingInsideItsSuperview) {
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    auto outer = std::make_shared<SwatchView>(mac::Rect::make(10, 20, 50, 40), red);
    auto inner = std::make_shared<SwatchView>(mac::Rect::make(30, 30, 40, 40), red); // pokes out at the top right
    window->contentView()->addSubview(outer);
    outer->addSubview(inner);
    // The inner view shows through from 40, 50 to 60, 60 in the window, and the expected clip is
    // that area cut by the part. For the second case, 45 to 75 and 55 to 85 are cut at 60, giving
    // 15 by 5.
    const struct {
        mac::Rect part;
        std::optional<mac::Rect> innerClip;
        const char* what;
    } cases[] = {
        {mac::Rect::make(45, 55, 5, 3), mac::Rect::make(45, 55, 5, 3), "inside both"},
        {mac::Rect::make(45, 55, 30, 30), mac::Rect::make(45, 55, 15, 5), "across the outer view's edge"},
        {mac::Rect::make(0, 0, 200, 100), mac::Rect::make(40, 50, 20, 10), "the whole window"},
        {mac::Rect::make(65, 65, 10, 10), std::nullopt, "outside the outer view: the inner one is not drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mac::RecordingGraphicsContext context;
        context.reportClipBounds();
        {
            mac::ScopedGraphicsContext current(context);
            // The part must be the clip before the window draws, since the clips of the views are
            // cut from the one already in place.
            context.clipToRect(c.part);
            window->display();
        }
        // Stays empty when no operation has the inner view's full rect, which is how the last case
        // shows that the view was skipped.
        std::optional<mac::Rect> innerClip;
        for (const auto& op : context.operations())
            if (op.rect == mac::Rect::make(40, 50, 40, 40))
                innerClip = op.clip;
        EXPECT_EQ(innerClip, c.innerClip);
    }
}

// A view asking to be drawn again, moving, or hidden or shown, tells the window the part of the content to draw
// again; a screen drawing only that part skips the views outside it.
TEST(AppKitView, AViewDrawnAgainMovedOrHiddenMarksItsRectAndOnlyViewsThereAreDrawn) {
    // takeDirtyRect has three kinds of answer: no value for the whole content, an empty rect for
    // nothing, and otherwise one rect around all that was marked. Taking it also resets it, so
    // each check below covers just the changes since the one before.
    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    auto panel = std::make_shared<SwatchView>(mac::Rect::make(10, 20, 100, 60), red);
    auto bar = std::make_shared<SwatchView>(mac::Rect::make(5, 5, 40, 10), red);
    auto label = std::make_shared<SwatchView>(mac::Rect::make(60, 30, 30, 20), red);
    window->contentView()->addSubview(panel);
    panel->addSubview(bar);
    panel->addSubview(label);
    EXPECT_EQ(window->takeDirtyRect(), std::nullopt) << "views joined: the whole content";
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect{}) << "nothing since";

    bar->setNeedsDisplay(true);
    // The bar's origin plus the panel's: 5 + 10 and 5 + 20.
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect::make(15, 25, 40, 10));
    bar->setFrame(mac::Rect::make(5, 5, 50, 10));
    bar->setNeedsDisplay(true);
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect::make(15, 25, 50, 10)) << "where it was and where it is";
    // Moving a view marks the place it leaves but not the one it goes to. The new place, 10, 60 in
    // the window, is missing from the next result and comes in only with the setNeedsDisplay call
    // after it.
    bar->setFrame(mac::Rect::make(0, 40, 10, 10));
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect::make(15, 25, 50, 10)) << "the place it left";
    bar->setNeedsDisplay(true);
    // The label covers 70 to 100 across and 50 to 70 up, the bar 10 to 20 and 60 to 70. One rect
    // around both is 10, 50, 90, 20.
    label->setHidden(true);
    EXPECT_FALSE(window->changedAsAWhole()) << "a view hidden: no view joined or left";
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect::make(10, 50, 90, 20)) << "the bar and the hidden label";
    label->setHidden(true);
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect{}) << "hidden again: nothing changed";

    label->setHidden(false);
    mac::RecordingGraphicsContext context;
    context.reportClipBounds();
    {
        mac::ScopedGraphicsContext current(context);
        // The part spans 70 to 80 and 50 to 60. The bar ends at 20 across, so it is skipped, while
        // the panel lies beneath the label and has to be drawn too.
        context.clipToRect(mac::Rect::make(70, 50, 10, 10)); // within the label only
        window->display();
    }
    std::vector<mac::Rect> drawn;
    for (const auto& op : context.operations())
        drawn.push_back(op.rect);
    EXPECT_EQ(drawn, (std::vector<mac::Rect>{mac::Rect::make(0, 0, 200, 100), mac::Rect::make(10, 20, 100, 60),
                                             mac::Rect::make(70, 50, 30, 20)}))
        << "the background, the panel and the label; not the bar";
}

// A view that takes the keyboard focus.
class FocusableView : public SwatchView {
public:
    using SwatchView::SwatchView;
    bool acceptsFirstResponder() override { return true; }
};

// Moving the focus draws again only the views that show it: the one that lost it, the one that took it, and a view
// that draws the ring for one of them, each with the ring's band round it. Native widgets still hear of it.
TEST(AppKitWindow, AFocusChangeMarksOnlyTheViewsThatShowTheFocus) {
    // The expected rects allow a band of 3 points on each side of the view that shows the focus: a
    // 40 by 20 view at 10, 10 marks 46 by 26 at 7, 7.
    auto window = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kTitledWindowMask);
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    auto first = std::make_shared<FocusableView>(mac::Rect::make(10, 10, 40, 20), red);
    auto second = std::make_shared<FocusableView>(mac::Rect::make(100, 10, 40, 20), red);
    auto host = std::make_shared<SwatchView>(mac::Rect::make(150, 100, 100, 60), red); // draws the mark's ring
    auto mark = std::make_shared<FocusableView>(mac::Rect::make(10, 10, 16, 16), red);
    auto bystander = std::make_shared<SwatchView>(mac::Rect::make(0, 150, 50, 50), red); // never marked
    // The casts give the list a single element type, which the loop needs because the views are of
    // different classes.
    for (const auto& view : {std::shared_ptr<mac::View>(first), std::shared_ptr<mac::View>(second),
                             std::shared_ptr<mac::View>(host), std::shared_ptr<mac::View>(bystander)})
        window->contentView()->addSubview(view);
    host->addSubview(mark);
    // From here on the focus of the mark is shown by its host, so gaining or losing it marks the
    // host's rect with the band, not the mark's own 16 by 16.
    mark->setFocusRingHost(host);
    int heard = 0;
    window->setChangeObserver([&] { ++heard; });
    // Drops the mark for the whole content that adding the views left behind; otherwise the first
    // move would not report a rect of its own.
    window->takeDirtyRect();

    // The moves run in order, each starting from the focus the last one set. For the third, the
    // second view's band spans 97 to 143 and 7 to 33, the host's 147 to 253 and 97 to 163; one
    // rect around both is 156 by 156.
    const struct {
        std::shared_ptr<mac::View> to;
        mac::Rect dirty;
        const char* what;
    } moves[] = {
        {first, mac::Rect::make(7, 7, 46, 26), "from none: the new one only"},
        {second, mac::Rect::make(7, 7, 136, 26), "the old one and the new one"},
        {mark, mac::Rect::make(97, 7, 156, 156), "the new one's ring is its host's"},
        {nullptr, mac::Rect::make(147, 97, 106, 66), "to none: the old one with its host"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        const int heardBefore = heard;
        ASSERT_TRUE(window->makeFirstResponder(move.to));
        EXPECT_FALSE(window->changedAsAWhole());
        EXPECT_EQ(window->takeDirtyRect(), move.dirty);
        // The observer must be told even though the window did not change as a whole. One move may
        // call it more than once, so the check asks only for an increase.
        EXPECT_GT(heard, heardBefore);
    }
    EXPECT_EQ(window->takeDirtyRect(), mac::Rect{}) << "nothing left over";
}

// The ring that shows the focus comes after every view is drawn, round the view that shows it: a view drawn later
// beside it does not cover it, its own superview does not clip it, only the scrolled area it is in does. A window
// beneath a sheet shows none.
TEST(AppKitWindow, TheFocusRingIsDrawnLastRoundTheViewClippedOnlyByItsScrolledArea) {
    // Draws a ring round the bounds of its own view and ignores other responders. It holds a plain
    // pointer, so the view has to outlive its use.
    struct Ring : mac::FocusRingPainter {
        void drawFocusRing(const mac::View& responder, mac::GraphicsContext& context) override {
            if (&responder == view)
                context.drawFocusRing(mac::BezierPath::bezierPathWithRect(view->bounds()));
        }
        mac::View* view = nullptr;
    };
    auto window = mac::Window::create(mac::Rect::make(0, 0, 300, 200), mac::kTitledWindowMask);
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    auto box = std::make_shared<SwatchView>(mac::Rect::make(10, 10, 60, 40), red);
    // Having the same size as its superview, this view leaves no room for a ring inside the box: a
    // ring clipped to the box would lose its whole outer band.
    auto field = std::make_shared<FocusableView>(mac::Rect::make(0, 0, 60, 40), red); // fills its superview
    auto beside = std::make_shared<SwatchView>(mac::Rect::make(65, 10, 50, 40), red); // drawn later, overlapping
    auto scroll = std::make_shared<mac::ScrollView>(mac::Rect::make(150, 20, 100, 100));
    auto document = std::make_shared<mac::View>(mac::Rect::make(0, 0, 100, 300));
    auto row = std::make_shared<FocusableView>(mac::Rect::make(0, 280, 100, 20), red);
    window->contentView()->addSubview(box);
    box->addSubview(field);
    window->contentView()->addSubview(beside);
    window->contentView()->addSubview(scroll);
    scroll->setDocumentView(document);
    document->addSubview(row);
    Ring fieldRing, rowRing;
    fieldRing.view = field.get();
    rowRing.view = row.get();
    field->setFocusRingPainter(&fieldRing);
    row->setFocusRingPainter(&rowRing);

    mac::RecordingGraphicsContext context;
    mac::ScopedGraphicsContext current(context);
    ASSERT_TRUE(window->makeFirstResponder(field));
    window->display();
    ASSERT_FALSE(context.operations().empty());
    const auto& last = context.operations().back();
    EXPECT_EQ(last.kind, Kind::FocusRing) << "after every view";
    EXPECT_EQ(last.rect, mac::Rect::make(10, 10, 60, 40));
    // Passes with no clip at all or with one that holds the view's rect grown by 3 on each side:
    // 10 - 3 = 7, 60 + 6 = 66 and 40 + 6 = 46.
    EXPECT_FALSE(last.clip && !last.clip->contains(mac::Rect::make(7, 7, 66, 46))) << "room for the ring outside";

    ASSERT_TRUE(window->makeFirstResponder(row));
    // The same context stays current for the whole test, so what it recorded is cleared before
    // each display that is checked on its own.
    context.clear();
    window->display();
    const auto rings = context.operationsOfKind(Kind::FocusRing);
    ASSERT_EQ(rings.size(), 1u);
    ASSERT_TRUE(rings[0].clip);
    // The visible part is moved by the scroll view's origin because the recorded clip is in window
    // coordinates.
    const mac::Rect scrolled = scroll->contentView()->visibleRect().offsetBy(150, 20);
    EXPECT_EQ(*rings[0].clip, scrolled) << "the scrolled area's visible part";

    auto sheet = mac::Window::create(mac::Rect::make(0, 0, 100, 50), mac::kBorderlessWindowMask);
    // The row keeps its painter and no call here moves the focus, so the missing ring comes from
    // the sheet alone.
    ASSERT_TRUE(window->beginSheet(sheet));
    context.clear();
    window->display();
    EXPECT_TRUE(context.operationsOfKind(Kind::FocusRing).empty()) << "beneath a sheet";
    window->endSheet(*sheet);
    // The views hold the painters by address, and the painters, declared later, are destroyed
    // first. Taking them off here keeps the views from pointing at objects that are gone.
    field->setFocusRingPainter(nullptr);
    row->setFocusRingPainter(nullptr);
}

// Walks from silent to posting: a size change before posting is asked for, the same size again
// after, then an origin change and a size change. The last two post once each.
TEST(AppKitView, FrameChangesArePostedOnlyWhenAskedForAndWhenTheFrameChanged) {
    auto view = std::make_shared<mac::View>(mac::Rect::make(0, 0, 10, 10));
    std::vector<const mac::View*> posted;
    const mac::ObserverToken token = mac::NotificationCenter::defaultCenter().addObserver(
        mac::kViewFrameDidChangeNotification,
        [&](const mac::Notification& n) { posted.push_back(std::any_cast<const mac::View*>(n.object)); });

    view->setFrameSize({20, 20});
    EXPECT_TRUE(posted.empty()) << "not asked for";
    view->setPostsFrameChangedNotifications(true);
    view->setFrameSize({20, 20});
    EXPECT_TRUE(posted.empty()) << "the same frame";
    view->setFrameOrigin({1, 1});
    view->setFrame(mac::Rect::make(1, 1, 30, 5));
    EXPECT_EQ(posted, (std::vector<const mac::View*>{view.get(), view.get()}));
    // The center is shared by the process and the observer refers to the local list, so it has to
    // be removed before the test returns.
    mac::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(AppKitWindow, TheDelegateMayRefuseToCloseAndHearsResizes) {
    // Refuses to close until allows is set, and counts the calls so the test can tell a refused
    // close from one that went through.
    struct Delegate : mac::WindowDelegate {
        bool windowShouldClose(mac::Window&) override { return allows; }
        void windowWillClose(mac::Window&) override { ++closes; }
        void windowDidResize(mac::Window&) override { ++resizes; }
        bool allows = false;
        int closes = 0;
        int resizes = 0;
    };
    auto window =
        mac::Window::create(mac::Rect::make(0, 0, 100, 100), mac::kTitledWindowMask | mac::kClosableWindowMask);
    auto delegate = std::make_shared<Delegate>();
    window->setDelegate(delegate);
    window->makeKeyAndOrderFront();

    // A refused close returns false, leaves the window on screen and does not call
    // windowWillClose.
    EXPECT_FALSE(window->performClose());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(delegate->closes, 0);
    delegate->allows = true;
    EXPECT_TRUE(window->performClose());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate->closes, 1);

    // The content already has this size, so the delegate hears nothing. The next call does change
    // it, and the content view takes the new size as well.
    window->setContentSize({100, 100});
    EXPECT_EQ(delegate->resizes, 0);
    window->setContentSize({120, 90});
    EXPECT_EQ(delegate->resizes, 1);
    EXPECT_EQ(window->contentView()->frame(), mac::Rect::make(0, 0, 120, 90));
    EXPECT_EQ(window->backgroundColor(), mac::Color::windowBackgroundColor());

    // The delegate is not kept alive by its window.
    delegate.reset();
    // The test held the last owning pointer, so the window now reports no delegate. With nobody to
    // refuse, closing succeeds.
    EXPECT_EQ(window->delegate(), nullptr);
    EXPECT_TRUE(window->performClose());
}

} // namespace
