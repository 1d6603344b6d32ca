// The progress bar: the two halves of its picture as nine-grid children, the fill's width from the progress
// (kept within the bar), the indeterminate segment moving in virtual time until a range is set and only while
// the bar is shown, and pictures that cannot be used.

#include "zinq/elements/ZinqProgressBar.h"

#include <gtest/gtest.h>

#include "zinq/ZinqImagePageSupport.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqAnimatedImage.h"

namespace {

using imagetest::Pixel;

class ZinqProgressBarTest : public imagetest::ImagePageTest {
protected:
    // A 20 x 12 picture (two 10 x 12 halves) in a bar 200 wide.
    std::shared_ptr<ZinqProgressBar> showBar(const std::string& attributes) {
        picture("bar.png", 20, 12, [](int x, int) {
            return x < 10 ? Pixel{200, 200, 200, 255} : Pixel{0, 0, 255, 255};
        });
        show(R"(<VerticalPanel><ProgressBar Id="bar" ProgressImageId="bar.png" MinWidth="200" MaxWidth="200" )" +
             attributes + "/></VerticalPanel>");
        // The fill's first size asks for the layout that shows it.
        mac::MainLoop::main().drain();
        return element<ZinqProgressBar>("bar");
    }

    void set(ZinqBaseElement& element, std::string_view name, int value) {
        element.setValueForProperty(std::to_string(value), name);
        mac::MainLoop::main().drain();
    }
};

TEST_F(ZinqProgressBarTest, TheHalvesBecomeNineGridChildren) {
    const auto bar = showBar(R"(ProgressRange="100" Progress="50")");
    ASSERT_TRUE(bar && bar->backgroundImage() && bar->progressImage());
    ASSERT_EQ(bar->childCount(), 2);
    EXPECT_EQ(bar->childAtIndex(0), bar->backgroundImage());
    const auto track = bar->backgroundImage();
    EXPECT_EQ(track->animatedImage()->frameSize(), (mac::Size{10, 12}));
    EXPECT_EQ(track->stringForEnumProperty(ZinqPropertyName::HorizontalStretchMode), "NineGrid");
    EXPECT_EQ(track->stringForEnumProperty(ZinqPropertyName::VerticalStretchMode), "NineGrid");
    EXPECT_EQ(track->intValueForProperty(ZinqPropertyName::MinWidth), 200);
    EXPECT_EQ(track->elementSize().width, 200);
    // The fill shows the right half.
    EXPECT_EQ(bar->progressImage()->animatedImage()->image()->pixelAt(0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(bar->progressImage()->elementSize().width, 100);
}

TEST_F(ZinqProgressBarTest, TheFillIsTheProgressShareOfTheWidthWithinTheBar) {
    const auto bar = showBar(R"(ProgressRange="100")");
    ASSERT_TRUE(bar && bar->progressImage());
    const struct {
        int progress;
        bool visible;
        int width;
    } cases[] = {
        {5, false, 0},    // 10 wide: no wider than the half, hidden
        {6, true, 12},    // 12 wide
        {100, true, 200}, // the whole bar
        {150, true, 200}, // beyond the range: still the whole bar
        {-5, false, 0},   // below nothing: hidden
        {33, true, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        set(*bar, ZinqPropertyName::Progress, c.progress);
        const auto fill = bar->progressImage();
        EXPECT_EQ(fill->boolValueForProperty(ZinqPropertyName::Visible), c.visible);
        if (c.visible) {
            EXPECT_EQ(fill->intValueForProperty(ZinqPropertyName::MinWidth), c.width);
            EXPECT_EQ(fill->elementSize().width, c.width);
        }
    }
    // A bar at rest asks for no further layout.
    const std::size_t layouts = host->layoutsRun;
    mac::MainLoop::main().drain();
    EXPECT_EQ(host->layoutsRun, layouts);
}

// The layout that first gives the bar its width shows the fill for it: no second layout follows for the fill.
TEST_F(ZinqProgressBarTest, TheLayoutThatGivesTheBarItsWidthShowsItsFill) {
    const struct {
        const char* progress;
        bool visible;
        int width;
    } cases[] = {{"50", true, 100}, {"5", false, 0}, {"100", true, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        picture("bar.png", 20, 12, [](int x, int) {
            return x < 10 ? Pixel{200, 200, 200, 255} : Pixel{0, 0, 255, 255};
        });
        // One layout, with nothing served on the loop after it.
        show(std::string(R"(<VerticalPanel><ProgressBar Id="bar" ProgressImageId="bar.png" MinWidth="200" )") +
             R"(MaxWidth="200" ProgressRange="100" Progress=")" + c.progress + R"("/></VerticalPanel>)");
        const auto bar = element<ZinqProgressBar>("bar");
        ASSERT_TRUE(bar && bar->progressImage());
        const auto fill = bar->progressImage();
        EXPECT_EQ(fill->boolValueForProperty(ZinqPropertyName::Visible), c.visible);
        if (c.visible) {
            EXPECT_EQ(fill->elementSize().width, c.width);
            ASSERT_TRUE(fill->view());
            EXPECT_EQ(fill->view()->frame().size.width, c.width);
        }
        const std::size_t layouts = host->layoutsRun;
        mac::MainLoop::main().drain();
        EXPECT_EQ(host->layoutsRun, layouts) << "the fill asked for another layout";
    }
}

// A bar in a panel shown for the first time (a wizard's page): the layout that shows the panel makes the bar's views,
// and with them its two halves, before it measures; it measures and places the halves too, and no other layout
// follows.
TEST_F(ZinqProgressBarTest, ABarShownForTheFirstTimeIsLaidOutOnce) {
    for (const char* range : {"100", "0"}) {
        SCOPED_TRACE(range);
        picture("bar.png", 20, 12, [](int x, int) {
            return x < 10 ? Pixel{200, 200, 200, 255} : Pixel{0, 0, 255, 255};
        });
        show(std::string(R"(<VerticalPanel><VerticalPanel Id="page" Collapsed="true">)") +
             R"(<ProgressBar Id="bar" ProgressImageId="bar.png" MinWidth="200" MaxWidth="200" ProgressRange=")" +
             range + R"(" Progress="50"/></VerticalPanel></VerticalPanel>)");
        const auto bar = element<ZinqProgressBar>("bar");
        ASSERT_TRUE(bar);
        EXPECT_FALSE(bar->progressImage()) << "a collapsed bar has no views yet";
        const std::size_t layouts = host->layoutsRun;
        element<ZinqBaseElement>("page")->setValueForProperty("false", ZinqPropertyName::Collapsed);
        mac::MainLoop::main().drain();
        EXPECT_EQ(host->layoutsRun, layouts + 1);
        ASSERT_TRUE(bar->progressImage() && bar->backgroundImage());
        EXPECT_EQ(bar->backgroundImage()->elementSize().width, 200);
        ASSERT_TRUE(bar->progressImage()->view());
        EXPECT_EQ(bar->progressImage()->view()->frame().size.width, std::string(range) == "100" ? 100 : 0);
    }
}

// The bar's size does not follow its fill: a new progress and the indeterminate step move the fill's view
// without a layout of the whole tree.
TEST_F(ZinqProgressBarTest, TheFillMovesWithinTheBarWithoutALayoutOfTheTree) {
    for (const std::string attributes : {R"(ProgressRange="100" Progress="20")", ""}) {
        SCOPED_TRACE(attributes);
        const auto bar = showBar(attributes);
        ASSERT_TRUE(bar && bar->progressImage());
        const auto fill = bar->progressImage();
        const std::size_t layouts = host->layoutsRun;
        if (bar->isAnimating()) {
            for (int i = 0; i < 20; ++i)
                advance(ZinqProgressBar::kAnimationIntervalMs);
            EXPECT_EQ(fill->intValueForProperty(ZinqPropertyName::PaddingLeft), 20);
        } else {
            set(*bar, ZinqPropertyName::Progress, 75);
        }
        EXPECT_EQ(host->layoutsRun, layouts);
        ASSERT_TRUE(fill->view());
        EXPECT_EQ(fill->view()->frame().size.width, fill->borderRect().size.width);
        EXPECT_EQ(fill->borderRect().size.width, bar->isAnimating() ? 80 : 150);
        if (bar->isAnimating())
            EXPECT_EQ(fill->view()->frame().origin.x, 20);
    }
}

// A progress tick draws again only where the fill changed: nothing while the fill keeps its width (the connecting
// page's timer moves it by less than a pixel most ticks), the fill's own rect when it grows, never the whole bar.
TEST_F(ZinqProgressBarTest, ANewProgressDrawsAgainOnlyWhereTheFillChanged) {
    const auto bar = showBar(R"(ProgressRange="1000" Progress="300")");
    ASSERT_TRUE(bar && bar->progressImage() && bar->backgroundImage() && window);
    window->takeDirtyRect();
    const struct {
        int progress;
        double dirtyWidth; // 0: nothing to draw again
    } ticks[] = {
        {301, 0},  // still 60 pixels
        {304, 0},  // 60.8: still 60
        {305, 61}, // one pixel more: the fill's new rect
        {400, 80}, // 80 pixels
        {400, 0},  // the same progress again
        {350, 80}, // narrower: the place it leaves
    };
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.progress);
        set(*bar, ZinqPropertyName::Progress, tick.progress);
        EXPECT_FALSE(window->changedAsAWhole());
        const std::optional<mac::Rect> dirty = window->takeDirtyRect();
        ASSERT_TRUE(dirty);
        EXPECT_EQ(dirty->isEmpty() ? 0.0 : dirty->size.width, tick.dirtyWidth);
    }
    EXPECT_EQ(bar->progressImage()->borderRect().size.width, 70);
}

TEST_F(ZinqProgressBarTest, TheIndeterminateSegmentMovesInVirtualTimeUntilARangeIsSet) {
    const auto bar = showBar("");
    ASSERT_TRUE(bar && bar->progressImage());
    EXPECT_TRUE(bar->isAnimating()) << "no range: indeterminate";
    const auto fill = bar->progressImage();
    const auto stepTo = [&](int step) {
        while (bar->animationFrame() < step)
            advance(ZinqProgressBar::kAnimationIntervalMs);
    };
    const struct { int step, left, width; } moments[] = {{1, 0, 5}, {16, 0, 80}, {30, 70, 80}, {50, 170, 30}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.step);
        stepTo(moment.step);
        EXPECT_EQ(fill->intValueForProperty(ZinqPropertyName::PaddingLeft), moment.left);
        EXPECT_EQ(fill->intValueForProperty(ZinqPropertyName::MinWidth), moment.width);
        EXPECT_EQ(fill->elementRect().origin.x + fill->borderRect().origin.x, moment.left);
        EXPECT_EQ(fill->borderRect().size.width, moment.width);
    }
    // At step 56 (56 x 5 - 80 = 200) the counter starts again.
    stepTo(55);
    advance(ZinqProgressBar::kAnimationIntervalMs);
    EXPECT_EQ(bar->animationFrame(), 0);

    // A range stops the segment where it is and the fill starts at the bar's left edge again.
    stepTo(30);
    set(*bar, ZinqPropertyName::ProgressRange, 100);
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_EQ(bar->animationFrame(), 0);
    set(*bar, ZinqPropertyName::Progress, 50);
    EXPECT_EQ(fill->intValueForProperty(ZinqPropertyName::PaddingLeft), 0);
    EXPECT_EQ(fill->borderRect().origin.x, 0);
    EXPECT_EQ(fill->elementSize().width, 100);
    advance(1000);
    EXPECT_EQ(bar->animationFrame(), 0);
    // Back to no range: it moves again.
    set(*bar, ZinqPropertyName::ProgressRange, 0);
    EXPECT_TRUE(bar->isAnimating());
    advance(ZinqProgressBar::kAnimationIntervalMs);
    EXPECT_EQ(bar->animationFrame(), 1);
}

// A bar that fills a row wider than its least width (the pages' bars: FillHorizontal with a MinWidth) has its track
// as wide as itself, and the fill never leaves the track: the moving segment at every step of a whole round, left to
// right and right to left, and a full bar.
TEST_F(ZinqProgressBarTest, TheTrackSpansABarWiderThanItsLeastWidthAndTheFillStaysOnIt) {
    struct Span {
        float left, right;
    };
    // An element's drawn part within the bar, by its rects and by its view.
    const auto spanOf = [](ZinqBaseElement& half) {
        return Span{half.elementRect().origin.x + half.borderRect().origin.x,
                    half.elementRect().origin.x + half.borderRect().origin.x + half.borderRect().size.width};
    };
    const auto viewSpanOf = [](ZinqBaseElement& half) {
        const mac::Rect frame = half.view() ? half.view()->frame() : mac::Rect{};
        return Span{frame.minX(), frame.maxX()};
    };
    const struct {
        const char* direction;
        const char* range;
    } cases[] = {{"LeftToRight", ""}, {"RightToLeft", ""}, {"LeftToRight", R"(ProgressRange="100" Progress="100")"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + c.range);
        picture("bar.png", 20, 12, [](int x, int) {
            return x < 10 ? Pixel{200, 200, 200, 255} : Pixel{0, 0, 255, 255};
        });
        show(std::string(R"(<VerticalPanel MinWidth="300" LayoutDirection=")") + c.direction +
             R"("><ProgressBar Id="bar" ProgressImageId="bar.png" MinWidth="200" FillHorizontal="true" )" + c.range +
             "/></VerticalPanel>");
        mac::MainLoop::main().drain();
        const auto bar = element<ZinqProgressBar>("bar");
        ASSERT_TRUE(bar && bar->progressImage() && bar->backgroundImage());
        ASSERT_EQ(bar->layoutRect().size.width, 300);
        ZinqImage& track = *bar->backgroundImage();
        ZinqImage& fill = *bar->progressImage();
        EXPECT_EQ(spanOf(track).left, 0);
        EXPECT_EQ(spanOf(track).right, 300);
        EXPECT_EQ(viewSpanOf(track).right - viewSpanOf(track).left, 300);
        const auto expectFillOnTrack = [&] {
            for (const auto& [shown, onTrack] :
                 {std::pair{spanOf(fill), spanOf(track)}, std::pair{viewSpanOf(fill), viewSpanOf(track)}}) {
                EXPECT_GE(shown.left, onTrack.left);
                EXPECT_LE(shown.right, onTrack.right);
            }
        };
        if (!bar->isAnimating()) {
            EXPECT_EQ(spanOf(fill).right - spanOf(fill).left, 300) << "full";
            expectFillOnTrack();
            continue;
        }
        // A whole round: (300 + 80) / 5 steps, and a few of the next.
        bool reachedTheEnd = false;
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE(bar->animationFrame());
            advance(ZinqProgressBar::kAnimationIntervalMs);
            expectFillOnTrack();
            reachedTheEnd = reachedTheEnd || (std::string(c.direction) == "LeftToRight"
                                                  ? viewSpanOf(fill).right == viewSpanOf(track).right
                                                  : viewSpanOf(fill).left == viewSpanOf(track).left);
        }
        EXPECT_TRUE(reachedTheEnd) << "the segment runs to the track's far end";
    }
}

// A wizard keeps its other pages loaded but collapsed: their indeterminate bars must not ask for a layout of the
// window every step, nor keep a timer that wakes the loop.
TEST_F(ZinqProgressBarTest, TheIndeterminateSegmentWaitsWhileTheBarIsNotShown) {
    const auto bar = showBar("");
    ASSERT_TRUE(bar && bar->progressImage());
    const auto panel = std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement());
    ASSERT_TRUE(panel);
    const auto wait = [&](int intervals) {
        for (int i = 0; i < intervals; ++i)
            advance(ZinqProgressBar::kAnimationIntervalMs);
    };
    wait(3);
    ASSERT_EQ(bar->animationFrame(), 3);
    const struct {
        std::string_view property;
        const char* hidden;
        const char* shown;
    } hiders[] = {{ZinqPropertyName::Collapsed, "true", "false"}, {ZinqPropertyName::Visible, "false", "true"}};
    for (const auto& hider : hiders) {
        SCOPED_TRACE(hider.property);
        panel->setValueForProperty(hider.hidden, hider.property);
        mac::MainLoop::main().drain();
        const int frame = bar->animationFrame();
        const std::size_t layouts = host->layoutsRun;
        wait(20);
        EXPECT_EQ(bar->animationFrame(), frame);
        EXPECT_EQ(host->layoutsRun, layouts);
        EXPECT_FALSE(bar->isAnimating()) << "no timer while hidden";
        // Shown again, it moves on from where it waited.
        panel->setValueForProperty(hider.shown, hider.property);
        mac::MainLoop::main().drain();
        EXPECT_TRUE(bar->isAnimating());
        wait(1);
        EXPECT_EQ(bar->animationFrame(), frame + 1);
    }
}

TEST_F(ZinqProgressBarTest, AnotherPictureShowsTheSameFill) {
    const auto bar = showBar(R"(ProgressRange="100" Progress="50")");
    ASSERT_TRUE(bar && bar->progressImage());
    const auto before = bar->progressImage();
    EXPECT_EQ(before->elementSize().width, 100);
    picture("green.png", 20, 12, [](int x, int) { return x < 10 ? Pixel{200, 200, 200, 255} : Pixel{0, 255, 0, 255}; });
    bar->setValueForProperty(std::string("green.png"), ZinqPropertyName::ProgressImageId);
    mac::MainLoop::main().drain();
    // New halves, and the new fill is as wide as the old one although the progress did not move.
    ASSERT_TRUE(bar->progressImage());
    EXPECT_NE(bar->progressImage(), before);
    EXPECT_EQ(bar->progressImage()->animatedImage()->image()->pixelAt(0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(bar->progressImage()->elementSize().width, 100);
    set(*bar, ZinqPropertyName::Progress, 25);
    EXPECT_EQ(bar->progressImage()->elementSize().width, 50);
}

TEST_F(ZinqProgressBarTest, UnusablePicturesDrawNothing) {
    picture("odd.png", 21, 12, [](int, int) { return Pixel{0, 0, 255, 255}; });
    show(R"(<VerticalPanel>
              <ProgressBar Id="odd" ProgressImageId="odd.png" ProgressRange="10"/>
              <ProgressBar Id="unknown" ProgressImageId="nothing.png" ProgressRange="10"/>
              <ProgressBar Id="none" ProgressRange="10"/>
            </VerticalPanel>)");
    for (const char* id : {"odd", "unknown", "none"}) {
        SCOPED_TRACE(id);
        const auto bar = element<ZinqProgressBar>(id);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->childCount(), 0);
        EXPECT_FALSE(bar->ensureImageLoaded());
    }
    EXPECT_NE(root.readFile("/private/var/log/system.log").find("ProgressBar image is not divisible by 2!"),
              std::string::npos);
    // A usable picture given later builds the children.
    picture("bar.png", 20, 12, [](int, int) { return Pixel{0, 0, 255, 255}; });
    const auto bar = element<ZinqProgressBar>("unknown");
    bar->setValueForProperty(std::string("bar.png"), ZinqPropertyName::ProgressImageId);
    EXPECT_EQ(bar->childCount(), 2);
}

} // namespace
