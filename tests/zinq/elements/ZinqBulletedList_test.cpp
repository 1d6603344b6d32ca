// The bulleted list: bullet texts from the format, the room kept for the widest bullet, and the bullets drawn
// top-aligned beside the visible children (to the right of them in a right-to-left list).

#include "zinq/elements/ZinqBulletedList.h"

#include <gtest/gtest.h>

#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqBulletedListView.h"

namespace {

// Checks the bullets in two steps: first the text made from a format and a number, then the
// bullets a laid-out list draws. The list tests build a page with show(), look the list up by its
// Id and let drawnBullets() run its content view's drawRect into a recording. The recorded texts
// and rects come in drawing order, so they can be matched by index with the visible children.
TEST(ZinqBulletText, TheFormatNumbersEachChild) {
    // A lone # becomes the number and a pair ## becomes one literal #, read from the left. So
    // "###" with 4 is a pair and then a lone #, which gives "#4", and "a#b#c" with 7 replaces both
    // marks. A format without # gives the same text for each number, and an empty one gives no
    // text.
    const struct {
        const char* format;
        int number;
        const char* text;
    } cases[] = {
        {"#.", 1, "1."},  {"#.", 12, "12."},       {"(#)", 3, "(3)"}, {"##", 2, "#"},
        {"###", 4, "#4"}, {"\u2022", 5, "\u2022"}, {"", 1, ""},       {"a#b#c", 7, "a7b7c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ZinqBulletedList::bulletText(c.format, c.number), c.text);
    }
}

class ZinqBulletedListTest : public imagetest::ImagePageTest {
protected:
    // The bullet texts drawn by the list's view and the rect of each, in the list's content coordinates.
    std::vector<mac::RecordingGraphicsContext::Operation> drawnBullets(const std::shared_ptr<ZinqBulletedList>& list) {
        mac::RecordingGraphicsContext recording;
        mac::ScopedGraphicsContext current(recording);
        // Calls drawRect directly, without a window, so the list must already have been laid out
        // by show().
        list->contentView()->drawRect(list->contentView()->bounds());
        return recording.operationsOfKind(mac::RecordingGraphicsContext::Operation::Kind::Text);
    }
};

TEST_F(ZinqBulletedListTest, BulletsFollowTheFormatAndTheVisibleChildren) {
    // With "##" the number has no place in the text, so the three bullets are alike. The last case
    // leaves the attribute out and gets the default bullet.
    const struct {
        const char* name;
        const char* attributes;
        std::vector<std::string> bullets; // as drawn, beside the visible children in order
    } cases[] = {
        {"numbers", R"(BulletFormat="#.")", {"1.", "2.", "3."}},
        {"literal hash", R"(BulletFormat="##")", {"#", "#", "#"}},
        {"hash and number", R"(BulletFormat="###")", {"#1", "#2", "#3"}},
        {"default bullet", "", {"\u2022", "\u2022", "\u2022"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(std::string(R"(<VerticalPanel><BulletedList Id="list" )") + c.attributes + R"(>
               <ColoredBlock MaxWidth="40" MaxHeight="10"/>
               <ColoredBlock MaxWidth="40" MaxHeight="20"/>
               <ColoredBlock MaxWidth="40" MaxHeight="10"/>
             </BulletedList></VerticalPanel>)");
        const auto list = element<ZinqBulletedList>("list");
        ASSERT_TRUE(list);
        const auto drawn = drawnBullets(list);
        // Stops the test on a different count, because the loop below uses the index of a drawn
        // bullet to read the expected ones.
        ASSERT_EQ(drawn.size(), c.bullets.size());
        for (std::size_t i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i].text, c.bullets[i]);
    }
}

TEST_F(ZinqBulletedListTest, BulletsSitBesideTheTopOfEachVisibleChild) {
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        show(
            std::string(R"(<VerticalPanel><BulletedList Id="list" BulletFormat="#." FontSize="16" LayoutDirection=")") +
            (rightToLeft ? "RightToLeft" : "LeftToRight") + R"(">
               <ColoredBlock Id="a" MaxWidth="40" MaxHeight="10"/>
               <ColoredBlock Id="hidden" MaxWidth="40" MaxHeight="10" Collapsed="true"/>
               <ColoredBlock Id="b" MaxWidth="40" MaxHeight="30"/>
             </BulletedList></VerticalPanel>)");
        const auto list = element<ZinqBulletedList>("list");
        ASSERT_TRUE(list);
        const float widest = list->maxBulletWidth();
        EXPECT_GT(widest, 0);
        // The room is the widest bullet plus the gap. The same insets are expected in both
        // directions, although right to left the bullets are drawn on the other side of the
        // children.
        EXPECT_EQ(list->layoutPadding(), (ZinqInsets{0, 0, 0, widest + ZinqBulletedList::kBulletGap}));
        const auto drawn = drawnBullets(list);
        // The collapsed child takes no bullet: the next visible child gets the next in line.
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].text, "1.");
        EXPECT_EQ(drawn[1].text, "2.");
        // Leaves out the collapsed child, so index i names the child that belongs to drawn[i].
        const char* ids[] = {"a", "b"};
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(ids[i]);
            const auto child = element<ZinqBaseElement>(ids[i]);
            const mac::Rect frame = child->borderView()->frame();
            // The y axis points up, so maxY is the top edge. The children are 10 and 30 high, and
            // a bullet centred on its child would not meet both tops.
            EXPECT_EQ(drawn[i].rect.maxY(), frame.maxY()) << "top-aligned";
            // Left to right, the bullets start at the list's left edge, x = 0; right to left, each
            // starts 5 past the right edge of its own child.
            EXPECT_EQ(drawn[i].rect.minX(), rightToLeft ? frame.maxX() + 5 : 0);
            // A child may start further right than the kept room, but not inside it, or the widest
            // bullet would run into it.
            if (!rightToLeft)
                EXPECT_GE(frame.minX(), widest + ZinqBulletedList::kBulletGap);
        }
    }
}

TEST_F(ZinqBulletedListTest, AnEmptyListKeepsOnlyTheGap) {
    show(R"(<VerticalPanel><BulletedList Id="list"/></VerticalPanel>)");
    const auto list = element<ZinqBulletedList>("list");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->bullets().empty());
    // With no bullets the widest one counts as 0, so the padding is 0 plus the gap.
    EXPECT_EQ(list->layoutPadding().left, ZinqBulletedList::kBulletGap);
    EXPECT_TRUE(drawnBullets(list).empty());
}

} // namespace
