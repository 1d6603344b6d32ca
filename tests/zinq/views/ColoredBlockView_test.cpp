// The coloured-block view: the colour cycle after a reset, a colour of its own, and drawing (its colour over
// the whole bounds, then the helper's background and border).

#include "zinq/views/ColoredBlockView.h"

#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/views/ZinqViewHelper.h"

#include <gtest/gtest.h>

namespace {

using Kind = mac::RecordingGraphicsContext::Operation::Kind;

TEST(ColoredBlockView, ViewsFollowTheColourCycleAfterAReset) {
    // The position in the cycle is shared by the whole class. Moving it first shows that the reset
    // works from wherever earlier views left it.
    ColoredBlockView::nextColor(); // anywhere in the cycle
    ColoredBlockView::resetColor();
    // Nine colours, then red again: the tenth view shows that the cycle wraps.
    const mac::Color expected[] = {
        mac::Color::colorWithCalibratedRed(1, 0, 0),       mac::Color::colorWithCalibratedRed(0, 1, 0),
        mac::Color::colorWithCalibratedRed(0, 0, 1),       mac::Color::colorWithCalibratedRed(1, 0.5, 0),
        mac::Color::colorWithCalibratedRed(0.5, 0, 0.5),   mac::Color::colorWithCalibratedRed(1, 1, 0),
        mac::Color::colorWithCalibratedRed(0.6, 0.4, 0.2), mac::Color::blackColor(),
        mac::Color::colorWithCalibratedWhite(1.0 / 3.0),   mac::Color::colorWithCalibratedRed(1, 0, 0),
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // A view takes the next colour when it is constructed, so each pass must make exactly one
        // view.
        EXPECT_EQ(std::make_shared<ColoredBlockView>()->color(), expected[i]);
    }
}

TEST(ColoredBlockView, DrawsItsColourOverTheBoundsThenTheHelper) {
    auto view = std::make_shared<ColoredBlockView>(mac::Rect::make(5, 5, 20, 10));
    const mac::Color own = mac::Color::colorWithCalibratedRed(0.2, 0.3, 0.4);
    view->setColor(own);
    view->viewHelper()->setBorderColor(mac::Color::whiteColor());
    mac::RecordingGraphicsContext context;
    mac::ScopedGraphicsContext current(context);
    view->display();
    // No background colour is set on the helper, so it adds only its border and there is no second
    // fill.
    ASSERT_EQ(context.operations().size(), 2u);
    EXPECT_EQ(context.operations()[0].kind, Kind::Fill);
    EXPECT_EQ(context.operations()[0].color, own);
    EXPECT_EQ(context.operations()[0].rect, mac::Rect::make(5, 5, 20, 10));
    EXPECT_EQ(context.operations()[1].kind, Kind::Stroke);
    // The border's path lies 1.5 inside the bounds on each side: 5 + 1.5 = 6.5 for the origin, 20
    // - 3 = 17 and 10 - 3 = 7 for the size.
    EXPECT_EQ(context.operations()[1].rect, mac::Rect::make(6.5f, 6.5f, 17, 7));
}

} // namespace
