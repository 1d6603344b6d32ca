// Lines and the scroll panel: a line measures 1 x 1, fills its parent along its own direction whatever markup
// or code says of the fill properties, is drawn in its text colour and takes a new one at once without a layout;
// a scroll panel is a vertical panel that refuses a second child.

#include "zinq/elements/ZinqLines.h"

#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/elements/ZinqScrollPanel.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ColoredBlockView.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

// Markup or a parser-made element goes in, and rects, fill flags, view colours or child counts are
// read back. The tests that check rects run updateLayoutAll first, because the layout is what
// stretches a line from its measured size to its parent's. The colour test goes the other way and
// makes its last checks with no layout after the change, so a colour that waited for one would
// fail there.
class ZinqLinesTest : public MarkupTest {};

TEST_F(ZinqLinesTest, LinesFillAlongTheirDirectionWhateverTheFillPropertiesSay) {
    // In the first case the block takes x 0 to 10 and makes the panel 40 high, so the line starts
    // at x 10 and measures 1 x 40. The last two cases ask for the opposite fill and expect the
    // same rects as the first two.
    const struct {
        const char* what;
        std::string markup;
        mac::Rect line;
    } cases[] = {
        {"a vertical line in a horizontal panel is the panel's height",
         R"(<HorizontalPanel><ColoredBlock MaxWidth="10" MaxHeight="40"/><VerticalLine Id="line"/></HorizontalPanel>)",
         mac::Rect::make(10, 0, 1, 40)},
        {"a horizontal line in a vertical panel is the panel's width",
         R"(<VerticalPanel><ColoredBlock MaxWidth="60" MaxHeight="10"/><HorizontalLine Id="line"/></VerticalPanel>)",
         mac::Rect::make(0, 0, 60, 1)},
        {"markup that says otherwise changes nothing",
         R"(<HorizontalPanel><ColoredBlock MaxWidth="10" MaxHeight="40"/>)"
         R"(<VerticalLine Id="line" FillVertical="false" FillHorizontal="true"/></HorizontalPanel>)",
         mac::Rect::make(10, 0, 1, 40)},
        {"nor for a horizontal line",
         R"(<VerticalPanel><ColoredBlock MaxWidth="60" MaxHeight="10"/>)"
         R"(<HorizontalLine Id="line" FillHorizontal="false" FillVertical="true"/></VerticalPanel>)",
         mac::Rect::make(0, 0, 60, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto root = load(file("Lines.zinq", c.markup));
        ASSERT_TRUE(root);
        const auto line = std::dynamic_pointer_cast<ZinqLine>(root->findElementWithId("line"));
        ASSERT_TRUE(line);
        // Offered 500 x 500, the line still asks for 1 x 1, so the block alone decides how large
        // the panel gets.
        EXPECT_EQ(line->desiredContentSizeWithMax({500, 500}), (mac::Size{1, 1}));
        root->updateLayoutAll();
        EXPECT_EQ(line->elementRect(), c.line);
    }
    // Checked once after the loop, so it covers all four cases: contradicting markup must not
    // raise an assertion either.
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqLinesTest, CodeCannotTurnTheFillPropertiesEither) {
    const auto parser = ZinqParser::parserWithHost(host);
    // A std::string, so that the comparison with "VerticalLine" below compares text and not
    // pointers.
    for (const std::string kind : {"VerticalLine", "HorizontalLine"}) {
        SCOPED_TRACE(kind);
        const auto line = std::dynamic_pointer_cast<ZinqLine>(parser->createElement(kind));
        ASSERT_TRUE(line);
        const bool vertical = kind == "VerticalLine";
        // "true" would show up a line that starts filling across itself, "false" one that stops
        // filling along itself; the empty optional sets no value at all.
        for (const std::optional<std::string>& value :
             {std::optional<std::string>("true"), std::optional<std::string>("false"), std::optional<std::string>()}) {
            line->setValueForProperty(value, ZinqPropertyName::FillVertical);
            line->setValueForProperty(value, ZinqPropertyName::FillHorizontal);
            EXPECT_EQ(line->fillVertical(), vertical);
            EXPECT_EQ(line->fillHorizontal(), !vertical);
        }
    }
}

TEST_F(ZinqLinesTest, ALineIsDrawnInItsTextColourAndTakesANewOneAtOnce) {
    const auto root = load(file("Line.zinq", R"(<VerticalPanel><HorizontalLine Id="plain"/>)"
                                             R"(<HorizontalLine Id="red" TextColor="#ff0000"/></VerticalPanel>)"));
    ASSERT_TRUE(root);
    host->setRoot(root);
    root->updateLayoutAll();
    // Looks the view up afresh on each call, so a check after a change reads the view the element
    // has by then.
    const auto viewOf = [&](const char* id) {
        const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(root->findElementWithId(id));
        return std::dynamic_pointer_cast<ColoredBlockView>(element->contentView());
    };
    ASSERT_TRUE(viewOf("plain"));
    EXPECT_EQ(viewOf("plain")->color(), mac::Color::colorWithCalibratedWhite(1.0 / 3.0)) << "darkgrey";
    EXPECT_EQ(viewOf("red")->color(), mac::Color::colorWithCalibratedRed(1, 0, 0));

    // Forgets what loading and layout recorded, so the scheduleUpdate count below covers the
    // colour change alone.
    host->clear();
    root->findElementWithId("plain")->setValueForProperty("#0000ff", ZinqPropertyName::TextColor);
    EXPECT_EQ(viewOf("plain")->color(), mac::Color::colorWithCalibratedRed(0, 0, 1));
    EXPECT_EQ(host->count("scheduleUpdate"), 0u) << "no layout is needed";
}

TEST_F(ZinqLinesTest, AScrollPanelIsAVerticalPanelWithOneChild) {
    const auto root = std::dynamic_pointer_cast<ZinqScrollPanel>(
        load(file("Scroll.zinq", R"(<ScrollPanel><ColoredBlock MaxWidth="30" MaxHeight="20"/></ScrollPanel>)")));
    ASSERT_TRUE(root);
    // The refusal comes back as a result code, and the count below confirms that the second block
    // was not kept.
    EXPECT_EQ(root->addChild(ZinqParser::parserWithHost(host)->createElement("ColoredBlock")), kZinqElementFull);
    EXPECT_EQ(root->childCount(), 1);
    root->updateLayoutAll();
    EXPECT_EQ(root->elementSize(), (mac::Size{30, 20}));
}

} // namespace
