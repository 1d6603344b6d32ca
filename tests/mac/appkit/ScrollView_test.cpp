/*
 * Checks where a scroll view places its document and what it paints, without a window or events:
 * scroll points are clamped to the document, a scroller or border takes room from the clip view,
 * and the fills are read back from a recording context. Coordinates run upwards, so a 500-high
 * document in a 100-high clip view is at its top at scroll point 400 and at its bottom at 0. One
 * fixture serves the table of scroll points and two single tests, while each border case builds
 * its own view.
 */
#include "mac/appkit/ScrollView.h"

#include <gtest/gtest.h>

#include "mac/appkit/RecordingGraphicsContext.h"

namespace mac {
namespace {

// A 300 x 500 document in a 115 x 100 scroll view with a vertical scroller: the clip view is 100 x 100.
struct ScrollCase {
    const char* name;
    Point to;
    Point shown; // the document's point at the clip view's lower left
};

class ScrollViewTest : public ::testing::TestWithParam<ScrollCase> {
protected:
    void SetUp() override {
        scroll_ = std::make_shared<ScrollView>(Rect::make(0, 0, 115, 100));
        scroll_->setHasVerticalScroller(true);
        document_ = std::make_shared<View>(Rect::make(0, 0, 300, 500));
        scroll_->setDocumentView(document_);
    }
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<View> document_;
};

TEST_P(ScrollViewTest, ScrollingStaysWithinTheDocument) {
    const ScrollCase& c = GetParam();
    scroll_->contentView()->scrollToPoint(c.to);
    EXPECT_EQ(scroll_->contentView()->scrollPoint(), c.shown);
    // Scrolling moves the document's frame the opposite way: showing point (50, 120) puts its
    // origin at (-50, -120).
    EXPECT_EQ(document_->frame().origin, (Point{-c.shown.x, -c.shown.y}));
    EXPECT_EQ(scroll_->contentView()->documentVisibleRect(), (Rect{c.shown, {100, 100}}));
}

// The furthest scroll point is the document's size less the clip view's: 300 - 100 = 200 across
// and 500 - 100 = 400 up. The strings become parts of test names, so they must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollViewTest,
                         ::testing::Values(ScrollCase{"Inside", {50, 120}, {50, 120}},
                                           ScrollCase{"PastTheTop", {0, 900}, {0, 400}},
                                           ScrollCase{"PastTheRight", {900, 0}, {200, 0}},
                                           ScrollCase{"BelowTheOrigin", {-5, -5}, {0, 0}}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

// Being a TEST_F on a parameterised fixture, this runs without a parameter and must not call
// GetParam(). A positive line count goes down: three lines of 10 points take 400 to 370.
TEST_F(ScrollViewTest, ADocumentStartsAtItsTopAndScrollsByLines) {
    EXPECT_EQ(scroll_->contentView()->frame(), Rect::make(0, 0, 100, 100));
    EXPECT_EQ(scroll_->contentView()->scrollPoint(), (Point{0, 400}));
    scroll_->scrollLines(3);
    EXPECT_EQ(scroll_->contentView()->scrollPoint(), (Point{0, 370}));
    scroll_->setHasVerticalScroller(false);
    EXPECT_EQ(scroll_->contentSize(), (Size{115, 100}));
    EXPECT_EQ(scroll_->contentView()->scrollPoint(), (Point{0, 370})) << "tiling keeps the place";
}

TEST_F(ScrollViewTest, TheDocumentIsClippedAndTheKnobShowsTheVisibleShare) {
    class Filler : public View {
    public:
        using View::View;
        void drawRect(Rect) override { GraphicsContext::currentContext()->fillRect(bounds()); }
    };
    auto filler = std::make_shared<Filler>(Rect::make(0, 0, 300, 500));
    scroll_->setDocumentView(filler);
    RecordingGraphicsContext context;
    {
        ScopedGraphicsContext current(context);
        scroll_->display();
    }
    const auto fills = context.operationsOfKind(RecordingGraphicsContext::Operation::Kind::Fill);
    // The fills are in drawing order: track, knob, document. The knob is 100 * 100 / 500 = 20
    // high, so at the top it starts at 100 - 20 = 80.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].rect, Rect::make(103, 80, 9, 20)) << "the knob: a fifth of the track, at the top";
    EXPECT_EQ(fills[2].rect, Rect::make(0, -400, 300, 500)) << "the document, moved under the clip view";
    EXPECT_EQ(fills[2].clip, Rect::make(0, 0, 100, 100));
}

TEST(ScrollViewBorder, ABorderTakesItsWidthInsideTheFrameAroundTheClipViewAndTheScroller) {
    const struct {
        const char* name;
        BorderType type;
        float width;
    } cases[] = {
        {"none", BorderType::NoBorder, 0},
        {"line", BorderType::LineBorder, 1},
        {"bezel", BorderType::BezelBorder, 1},
        {"groove", BorderType::GrooveBorder, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = std::make_shared<ScrollView>(Rect::make(0, 0, 115, 100));
        scroll->setHasVerticalScroller(true);
        scroll->setDocumentView(std::make_shared<View>(Rect::make(0, 0, 100, 500)));
        scroll->setBorderType(c.type);
        const float b = c.width;
        EXPECT_EQ(scroll->borderWidth(), b);
        // With a 2-point groove the clip view is 96 x 96 and the scroller spans x 98 to 113, which
        // leaves the last 2 points for the right border.
        EXPECT_EQ(scroll->contentSize(), (Size{100 - 2 * b, 100 - 2 * b}));
        EXPECT_EQ(scroll->contentView()->frame(), Rect::make(b, b, 100 - 2 * b, 100 - 2 * b));
        EXPECT_EQ(scroll->verticalScrollerRect(), Rect::make(100 - b, b, 15, 100 - 2 * b));
        // At the top of the document the knob touches the top of the track.
        scroll->scrollToTop();
        // The border shrinks the clip view after the document was placed, so the top moves, for a
        // groove from 400 to 500 - 96 = 404; that is why the view is scrolled to the top again
        // first.
        EXPECT_FLOAT_EQ(scroll->knobRect().maxY(), 100 - b);

        RecordingGraphicsContext context;
        ScopedGraphicsContext current(context);
        scroll->drawRect(scroll->bounds());
        const auto fills = context.operationsOfKind(RecordingGraphicsContext::Operation::Kind::Fill);
        // Four strips for each point of border, then the track and the knob.
        ASSERT_EQ(fills.size(), static_cast<std::size_t>(4 * b + 2));
        // Without a border the first fill is already the track, so the strip can be checked only
        // when there is one.
        if (b > 0) {
            EXPECT_EQ(fills[0].color, Color::shadowColor());
            EXPECT_EQ(fills[0].rect, Rect::make(0, 0, 115, 1));
        }
    }
}

} // namespace
} // namespace mac
