// The stacking panels: measuring (gathered sizes, padding only after a non-zero height, the room left for each
// child), filling, alignment of the block and of each child, collapsed children, right-to-left order, the
// container's one child, and the coloured block's size.

#include "zinq/elements/ZinqStackingPanels.h"

#include "zinq/ZinqPanelTestSupport.h"
#include "zinq/elements/ZinqColoredBlock.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using paneltest::LeafSpec;
using paneltest::PanelTest;
using paneltest::Properties;

// Checks the measuring and arranging of the stacking panels, one table row at a time. A row names
// the panel kind, its properties and its leaves; the loop builds a new panel from it, lays it out
// and compares the measured size and then the leaves' rects. Rects are unflipped, so in a vertical
// panel the first child has the highest y. Further tests look at the count of filling children,
// the room offered while measuring, the child limit of a container and the coloured block's own
// size.
class ZinqStackingPanelsTest : public PanelTest {
protected:
    using Maker = std::function<std::shared_ptr<ZinqPanel>(ZinqStackingPanelsTest&)>;
    // The lambda captures nothing and gets the fixture as its argument, so a table row can hold a
    // way to make a panel without holding a panel. The panel comes into being only when the loop
    // calls kind(*this), and no row shares one with another.
    template <typename Kind> static Maker maker() {
        return [](ZinqStackingPanelsTest& test) { return test.make<Kind>(); };
    }
};

// Expected rects follow from the measured size and the frame. Two horizontal fillers, 20 and 30
// wide with 4 between, measure 54; in a frame 100 wide the other 46 are split into 23 each, giving
// widths 43 and 53 with the second at 43 + 4 = 47. With too little room the difference is
// negative: 50 measured in 40 takes 10 off the only filler, 30 to 20.
TEST_F(ZinqStackingPanelsTest, PanelsMeasureFillAndPlaceTheirChildren) {
    struct Case {
        const char* what;
        Maker kind;
        Properties panel;
        std::vector<LeafSpec> children;
        // The measured size stays the same whatever the frame is: a frame larger or smaller than
        // it changes only the children's rects.
        std::optional<mac::Rect> frame; // where the parent puts the panel; its measured size when none
        mac::Size measured;
        // In the order the children were added, not by position. The row with a collapsed child
        // therefore has three leaves and two rects.
        std::vector<mac::Rect> rects; // the children's element rects; collapsed ones are skipped
    } cases[] = {
        {"vertical: padding between children, the second starts 25 lower",
         maker<ZinqVerticalPanel>(),
         {{"PaddingBetweenChildren", "5"}},
         {{{40, 20}}, {{60, 30}}},
         {},
         {60, 55},
         {mac::Rect::make(0, 35, 40, 20), mac::Rect::make(0, 0, 60, 30)}},
        {"vertical: no padding is counted after a first child 0 high, but arranging moves by it",
         maker<ZinqVerticalPanel>(),
         {{"PaddingBetweenChildren", "5"}},
         {{{40, 0}}, {{60, 30}}},
         {},
         {60, 30},
         {mac::Rect::make(0, 30, 40, 0), mac::Rect::make(0, -5, 60, 30)}},
        {"vertical: filling children share the extra height, a horizontal filler takes the whole width",
         maker<ZinqVerticalPanel>(),
         {},
         {{{40, 20}, {{"FillVertical", "true"}}}, {{60, 30}, {{"FillVertical", "true"}, {"FillHorizontal", "true"}}}},
         mac::Rect::make(0, 0, 80, 100),
         {60, 50},
         {mac::Rect::make(0, 55, 40, 45), mac::Rect::make(0, 0, 80, 55)}},
        {"vertical: the panel's alignment places the block and each child",
         maker<ZinqVerticalPanel>(),
         {{"HorizontalAlignment", "Center"}, {"VerticalAlignment", "Bottom"}},
         {{{20, 10}}, {{40, 10}}},
         mac::Rect::make(0, 0, 100, 50),
         {40, 20},
         {mac::Rect::make(40, 10, 20, 10), mac::Rect::make(30, 0, 40, 10)}},
        {"vertical: inner padding is part of the wanted size and moves the children",
         maker<ZinqVerticalPanel>(),
         {{"InnerPaddingLeft", "3"}, {"InnerPaddingTop", "2"}},
         {{{10, 10}}},
         {},
         {13, 12},
         {mac::Rect::make(3, 0, 10, 10)}},
        {"vertical: a collapsed child takes no room and no padding",
         maker<ZinqVerticalPanel>(),
         {{"PaddingBetweenChildren", "5"}},
         {{{40, 20}}, {{50, 50}, {{"Collapsed", "true"}, {"FillVertical", "true"}}}, {{60, 30}}},
         {},
         {60, 55},
         {mac::Rect::make(0, 35, 40, 20), mac::Rect::make(0, 0, 60, 30)}},
        {"horizontal: a 10 high child centred in a 30 high block",
         maker<ZinqHorizontalPanel>(),
         {{"VerticalAlignment", "Center"}},
         {{{20, 10}}, {{20, 30}}},
         {},
         {40, 30},
         {mac::Rect::make(0, 10, 20, 10), mac::Rect::make(20, 0, 20, 30)}},
        {"horizontal: fillers share the extra width after the padding",
         maker<ZinqHorizontalPanel>(),
         {{"PaddingBetweenChildren", "4"}},
         {{{20, 10}, {{"FillHorizontal", "true"}}}, {{30, 10}, {{"FillHorizontal", "true"}}}},
         mac::Rect::make(0, 0, 100, 10),
         {54, 10},
         {mac::Rect::make(0, 0, 43, 10), mac::Rect::make(47, 0, 53, 10)}},
        {"horizontal: fillers shrink when the panel gets less room than it measured",
         maker<ZinqHorizontalPanel>(),
         {},
         {{{20, 10}}, {{30, 10}, {{"FillHorizontal", "true"}}}},
         mac::Rect::make(0, 0, 40, 10),
         {50, 10},
         {mac::Rect::make(0, 0, 20, 10), mac::Rect::make(20, 0, 20, 10)}},
        {"horizontal, right to left: the first child at the right end",
         maker<ZinqHorizontalPanel>(),
         {{"LayoutDirection", "RightToLeft"}},
         {{{20, 10}}, {{30, 10}}},
         {},
         {50, 10},
         {mac::Rect::make(30, 0, 20, 10), mac::Rect::make(0, 0, 30, 10)}},
        {"overlap: every child's right edge at the block's right edge",
         maker<ZinqOverlapPanel>(),
         {{"HorizontalAlignment", "Right"}},
         {{{20, 10}}, {{40, 30}}},
         {},
         {40, 30},
         {mac::Rect::make(20, 20, 20, 10), mac::Rect::make(0, 0, 40, 30)}},
        {"overlap: a filler takes the whole layout size",
         maker<ZinqOverlapPanel>(),
         {},
         {{{20, 10}, {{"FillHorizontal", "true"}, {"FillVertical", "true"}}}, {{40, 30}}},
         mac::Rect::make(0, 0, 60, 50),
         {40, 30},
         {mac::Rect::make(0, 0, 60, 50), mac::Rect::make(0, 20, 40, 30)}},
        {"container: its alignment places the child",
         maker<ZinqContainer>(),
         {{"HorizontalAlignment", "Center"}, {"VerticalAlignment", "Center"}},
         {{{20, 10}}},
         mac::Rect::make(0, 0, 100, 50),
         {20, 10},
         {mac::Rect::make(40, 20, 20, 10)}},
    };
    // A 0 high first child shows why measuring and arranging are compared separately: the panel
    // measures 30, the second child starts 5 below the top, and so its y is 30 - 5 - 30 = -5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ZinqPanel> panel = c.kind(*this);
        set(panel, c.panel);
        const auto leaves = addLeaves(panel, c.children);
        // The layout has to come first, since the rects read on the next line are its result.
        EXPECT_EQ(layOut(panel, c.frame), c.measured);
        EXPECT_EQ(rectsOfShown(leaves), c.rects);
        // The loop does not empty this list itself, so an assertion raised in one row can make the
        // later rows fail too; look at the first failing row.
        EXPECT_TRUE(assertions.failures.empty());
    }
}

// Both children ask to fill vertically, yet the count must be 1. Extra height is divided among the
// counted fillers, so counting the collapsed one would set aside a share that no shown child
// takes.
TEST_F(ZinqStackingPanelsTest, CollapsedChildrenAreNotCountedAsFilling) {
    auto panel = make<ZinqVerticalPanel>();
    addLeaves(panel, {{{10, 10}, {{"FillVertical", "true"}, {"FillHorizontal", "true"}}},
                      {{10, 10}, {{"FillVertical", "true"}, {"Collapsed", "true"}}}});
    // The counts are read after a layout pass, not straight after the children are added.
    layOut(panel);
    EXPECT_EQ(panel->childrenFillingVertically(), 1);
    EXPECT_EQ(panel->childrenFillingHorizontally(), 1);
}

// Children are 20 square with a padding of 5, so along the stacking axis a child leaves 25 less
// for the next: 100, 75, 50 in height or 200, 175, 150 in width. The other axis is offered whole.
TEST_F(ZinqStackingPanelsTest, EachChildIsOfferedTheRoomTheChildrenBeforeItLeft) {
    struct Case {
        const char* what;
        Maker kind;
        std::vector<mac::Size> offered;
    } cases[] = {
        {"vertical: the height shrinks by each child and padding",
         maker<ZinqVerticalPanel>(),
         {{200, 100}, {200, 75}, {200, 50}}},
        {"horizontal: the width shrinks", maker<ZinqHorizontalPanel>(), {{200, 100}, {175, 100}, {150, 100}}},
        {"overlap: every child gets the whole room", maker<ZinqOverlapPanel>(), {{200, 100}, {200, 100}, {200, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<ZinqPanel> panel = c.kind(*this);
        set(panel, {{"PaddingBetweenChildren", "5"}});
        const auto leaves = addLeaves(panel, {{{20, 20}}, {{20, 20}}, {{20, 20}}});
        // Only the measuring step runs here; nothing is arranged, so the recorded offers come from
        // this one call.
        panel->updateElementSizeWithMax({200, 100});
        std::vector<mac::Size> offered;
        // Just the first offer a leaf received is compared; further offers to the same leaf would
        // go unnoticed.
        for (const auto& leaf : leaves)
            offered.push_back(leaf->offered.at(0));
        EXPECT_EQ(offered, c.offered);
    }
}

TEST_F(ZinqStackingPanelsTest, AContainerTakesOneChild) {
    auto container = make<ZinqContainer>();
    EXPECT_EQ(container->addChild(make<paneltest::Leaf>()), kZinqChildAdded);
    // A refused child is reported by the return value alone, and the count below proves that it
    // was not added.
    EXPECT_EQ(container->addChild(make<paneltest::Leaf>()), kZinqElementFull);
    EXPECT_EQ(container->childCount(), 1);
    // The largest signed 32-bit value, which in practice means no limit.
    EXPECT_EQ(make<ZinqVerticalPanel>()->maxChildren(), 2147483647u);
}

// The wanted 100 is cut to the offered room on each axis by itself: 500 x 80 gives 100 x 80. An
// offer of FLT_MAX must not stretch the block.
TEST_F(ZinqStackingPanelsTest, AColouredBlockWantsAHundredSquareWithinTheRoomOffered) {
    struct Case {
        mac::Size max;
        mac::Size measured;
    } cases[] = {{{50, 50}, {50, 50}}, {{500, 80}, {100, 80}}, {{FLT_MAX, FLT_MAX}, {100, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max.width << " x " << c.max.height);
        // A new block per row, so that no size from an earlier measurement carries over.
        auto block = make<ZinqColoredBlock>();
        block->updateElementSizeWithMax(c.max);
        EXPECT_EQ(block->elementSize(), c.measured);
    }
}

} // namespace
