// Text and rich text, headless: where the text view draws its lines (line limits, alignment, an empty text),
// the runs of a rich text (visible children, character elements, the synthetic range), the links (hover colour
// and back, the hand cursor, clicks that open a web address the web policy allows or reach the host), the text
// form of colours, right-to-left text and a text longer than its frame. Headless metrics: a 16-point character
// is 8 wide and a line 20 high (markup FontSize 12).

#include "zinq/elements/ZinqText.h"

#include "mac/Journal.h"
#include "mac/WebNavigationPolicy.h"
#include "mac/Workspace.h"
#include "mac/WorldState.h"
#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/elements/ZinqColoredBlock.h"
#include "zinq/elements/ZinqRichTextRuns.h"
#include "zinq/parser/ZinqParserImp.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/properties/ZinqPropertyParser.h"
#include "zinq/views/TeskView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using markuptest::MarkupTest;
using TextOperationKind = mac::RecordingGraphicsContext::Operation::Kind;

// Tests text from the single view up to whole pages. The placement test sets up a text view by
// hand and reads what it draws from a recording graphics context; the page tests write markup,
// load it into a window and send that window mouse events, then look at the elements, the cursor,
// the host's recorded calls and the journal. Those tests find their elements through the host's
// root, so a page must be shown before one is asked for. Expected positions rest on the fixed
// headless metrics, which this helper's 16-point font matches.
mac::AttributedString textOf16Points(const std::string& text) {
    mac::TextAttributes attributes;
    attributes.font = mac::Font::systemFontOfSize(16);
    return mac::AttributedString(text, attributes);
}

// The one text operation a view draws.
std::optional<mac::RecordingGraphicsContext::Operation> drawnText(mac::View& view) {
    // The recording context is current only while the scoped object lives, so the view must be
    // displayed within this function.
    mac::RecordingGraphicsContext context;
    mac::ScopedGraphicsContext current(context);
    view.display();
    const auto texts = context.operationsOfKind(TextOperationKind::Text);
    // No text operation and more than one both give nullopt, so a caller that asserts a result
    // also asserts that the text was drawn in one go.
    if (texts.size() != 1)
        return std::nullopt;
    // Returned as a copy, because the context and its list end with this function.
    return texts.front();
}

// In a view 40 wide a four-letter word takes 32 and two with their space 72, so "aaaa bbbb cccc"
// breaks into three lines of 20. Limited to two lines it is 40 high: at the top of a 60 high view
// that is y = 20, at the bottom y = 0.
TEST(JovTextViewPlacement, LineLimitsAndAlignmentPlaceTheDrawnLines) {
    struct Case {
        const char* what;
        std::string text;
        mac::Size view;
        // Zero sets no limit for either one.
        long long minLines, maxLines;
        // Vertical: 0 top, 1 centre, 2 bottom. Horizontal: 0 left, 1 centre, 2 right.
        int vertical, horizontal;
        std::size_t lines;
        mac::Rect drawn; // unflipped, in the view
    } cases[] = {
        {"three lines, at most two, at the top", "aaaa bbbb cccc", {40, 60}, 0, 2, 0, 0, 2, {{0, 20}, {40, 40}}},
        {"three lines, at most two, at the bottom", "aaaa bbbb cccc", {40, 60}, 0, 2, 2, 0, 2, {{0, 0}, {40, 40}}},
        {"no limit: all three", "aaaa bbbb cccc", {40, 60}, 0, 0, 0, 0, 3, {{0, 0}, {40, 60}}},
        // H = 3 lines of 20; its top 1.5 lines above the centre (50): 20 from the top.
        {"one line, at least three, centred", "ab", {40, 100}, 3, 0, 1, 0, 1, {{0, 60}, {40, 20}}},
        // Used width 40 in a view 101 wide: x = floor(50.5) - 20.
        {"centred horizontally", "abcde", {101, 20}, 0, 0, 0, 1, 1, {{30, 0}, {101, 20}}},
        {"right", "abcde", {101, 20}, 0, 0, 0, 2, 1, {{61, 0}, {101, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<JovTextView>(mac::Rect{{}, c.view});
        view->setAttributedString(textOf16Points(c.text));
        view->setMinLines(c.minLines);
        view->setMaxLines(c.maxLines);
        view->setVerticalAlignment(c.vertical);
        view->setHorizontalAlignment(c.horizontal);
        const auto drawn = drawnText(*view);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->lines, c.lines);
        // The drawn rect keeps the view's width when it is shifted: right-aligned text 40 wide
        // starts at 101 - 40 = 61 and its rect is still 101 wide. It therefore reaches past the
        // view, and the clip checked next is what bounds the drawing.
        EXPECT_EQ(drawn->rect, c.drawn);
        EXPECT_EQ(drawn->clip, (mac::Rect{{}, c.view})) << "never outside the view";
    }
    // The measured size is always the whole text's.
    JovTextView view;
    view.setAttributedString(textOf16Points("aaaa bbbb cccc"));
    view.setMaxLines(2);
    // 32 is the widest line, one word of four characters without the space after it, and 60 is
    // three lines although only two may be drawn.
    EXPECT_EQ(view.textSizeForWidth(40), (mac::Size{32, 60}));
}

// Keeps the view and its window as members, so they outlive the helper that made them and the
// events sent later still have a target. Showing another page replaces both.
class ZinqTextTest : public MarkupTest {
protected:
    // A page in a window of its own size, laid out.
    std::shared_ptr<ZinqBaseElement> show(const std::string& name, const std::string& markup) {
        return showFile(file(name, markup));
    }
    // The order matters: the view is loaded first because the window takes its size, and the host
    // gets the root last because element() and moveTo() go through host->root().
    std::shared_ptr<ZinqBaseElement> showFile(const std::string& location) {
        view_ = TeskView::teskViewFromZinqFile(location, host);
        window_ = mac::Window::create(mac::Rect{{}, view_->frame().size}, mac::kTitledWindowMask);
        window_->contentView()->addSubview(view_);
        auto root = std::dynamic_pointer_cast<ZinqBaseElement>(view_->rootElement());
        host->setRoot(root);
        return root;
    }
    // Null both when the Id is not found and when the element is of another kind, which is why
    // tests assert the pointer before they use it.
    template <typename Kind> std::shared_ptr<Kind> element(const std::string& id) {
        return std::dynamic_pointer_cast<Kind>(host->root()->findElementWithId(id));
    }
    // The middle of a link's first tracking rect, in the window.
    mac::Point pointOverLink(ZinqRichText& rich, std::size_t link) {
        const auto view = rich.textView();
        // The index picks a tracking rect, so it stands for a link only while no link has more
        // than one. The hover test asserts four rects for the page's four links.
        const mac::Rect rect = view->trackingRects().at(link).rect;
        const mac::Rect inWindow = view->frameInWindow();
        // Tracking rects are relative to the text view, so its origin in the window is added to
        // get the point an event needs.
        return {inWindow.minX() + rect.minX() + rect.size.width / 2,
                inWindow.minY() + rect.minY() + rect.size.height / 2};
    }
    void moveTo(mac::Point point) {
        window_->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::MouseMoved, point, 1));
        host->root()->updateLayoutAll(); // what the host's scheduled update does
    }
    // Press and release at the same point. Unlike moveTo(), no layout pass follows, so what the
    // test reads next is the direct effect of the click.
    void click(mac::Point point) {
        window_->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseDown, point, 1));
        window_->sendEvent(mac::Event::mouseEventWithType(mac::Event::Type::LeftMouseUp, point, 1));
    }
    std::shared_ptr<TeskView> view_;
    std::shared_ptr<mac::Window> window_;
};

// Tests address the links by their order here: 0 web, 1 word, 2 none, 3 far. Adding or moving a
// link shifts those indexes. The four cover a target that is a web address with a mapped name, a
// plain word, no target and an address that is refused.
const char* const kLinkPage = R"(<RichText Id="rich" FontSize="12">
  <RichTextRange Id="a">Go </RichTextRange>
  <RichTextLink Id="web" Target="https://support.test/page">web</RichTextLink>
  <RichTextRange Id="b" Text=" then "/>
  <RichTextLink Id="word" Target="Details">details</RichTextLink>
  <RichTextLink Id="none">bare</RichTextLink>
  <RichTextLink Id="far" Target="https://www.example.com/">far</RichTextLink>
</RichText>)";

TEST_F(ZinqTextTest, HoveringALinkTurnsItToItsHoverColourWithTheHandCursorAndBack) {
    show("links.zinq", kLinkPage);
    const auto rich = element<ZinqRichText>("rich");
    const auto web = element<ZinqBaseElement>("web");
    ASSERT_TRUE(rich && web);
    ASSERT_EQ(rich->textView()->trackingRects().size(), 4u) << "one rect per link";

    const mac::Point overWeb = pointOverLink(*rich, 0);
    // Drops the calls made while the page was loaded, so the scheduleUpdate count below belongs to
    // the hover alone.
    host->clear();
    moveTo(overWeb);
    EXPECT_EQ(rich->hoveredLink(), web);
    EXPECT_EQ(web->propertyWithName(ZinqPropertyName::TextColor)->color(),
              mac::Color::colorWithCalibratedRed(0, 0x88 / 255.0, 1));
    EXPECT_EQ(window_->cursor(), mac::Cursor::pointingHandCursor());
    EXPECT_EQ(host->count("scheduleUpdate"), 1u) << "the colour change asks for an update";

    // The first point was the middle of the link's rect, so one point further up is still inside
    // it.
    moveTo({overWeb.x, overWeb.y + 1});
    EXPECT_EQ(rich->hoveredLink(), web) << "moving within the link keeps it hovered";

    // The corner of the window, away from the links: the colour and the cursor must both return,
    // not just the hovered link.
    moveTo({1, 1});
    EXPECT_EQ(rich->hoveredLink(), nullptr);
    EXPECT_EQ(web->propertyWithName(ZinqPropertyName::TextColor)->color(), mac::Color::colorWithCalibratedRed(0, 0, 1));
    EXPECT_EQ(window_->cursor(), mac::Cursor::arrowCursor());

    // From one link straight onto the next: the first is restored before the second is hovered.
    moveTo(overWeb);
    moveTo(pointOverLink(*rich, 1));
    EXPECT_EQ(rich->hoveredLink(), element<ZinqBaseElement>("word"));
    EXPECT_EQ(web->propertyWithName(ZinqPropertyName::TextColor)->color(), mac::Color::colorWithCalibratedRed(0, 0, 1));
    // No mouse event goes to the view here, so the hover has to end through the window's own
    // notice that the pointer left.
    window_->mouseLeftWindow();
    EXPECT_EQ(rich->hoveredLink(), nullptr) << "leaving the view";
}

TEST_F(ZinqTextTest, ClicksOpenAllowedAddressesAndReportOtherLinksToTheHost) {
    // Must be in place before the first click: the web link's name is allowed because it has an
    // entry here, while the far link's name has none and is refused.
    mac::WorldState::write("Endpoints", mac::Value(mac::Dictionary{{"support.test:443", "127.0.0.1:9"}}));
    show("links.zinq", kLinkPage);
    const auto rich = element<ZinqRichText>("rich");
    ASSERT_TRUE(rich);
    struct Case {
        const char* what;
        std::size_t link;
        std::size_t opened, refused;
        // Exactly one outcome is expected per row: an opened address, a refused one or a hit at
        // the host.
        const char* hit; // the Id the host hears; none for an address
    } cases[] = {
        {"https to a name the gate maps opens in the browser", 0, 1, 0, nullptr},
        {"a word reaches the host", 1, 0, 0, "word"},
        {"no target reaches the host", 2, 0, 0, "none"},
        {"an address the web policy refuses opens nothing", 3, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Journal and host calls add up over clicks, so both are emptied to make the counts those
        // of one click.
        mac::Journal::clear();
        host->clear();
        click(pointOverLink(*rich, c.link));
        EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), c.opened);
        EXPECT_EQ(mac::Journal::entries(mac::kWebNavigationRefusedJournalKind).size(), c.refused);
        const auto hits = host->callsOf("controlHit");
        // An ASSERT, because front() below must not be called on an empty list.
        ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
        if (c.hit)
            EXPECT_EQ(hits.front().element.lock()->elementId(), c.hit);
    }
    // Disabled, the rich text neither hovers nor reports clicks, and takes no focus.
    rich->setValueForProperty(std::string("true"), ZinqPropertyName::Disabled);
    host->root()->updateLayoutAll();
    // Emptied after the layout pass, so that only calls caused by the mouse events can be counted.
    host->clear();
    mac::Journal::clear();
    moveTo(pointOverLink(*rich, 0));
    // The same link reached the host as "word" in the table above, so silence now comes from the
    // Disabled property.
    click(pointOverLink(*rich, 1));
    EXPECT_EQ(rich->hoveredLink(), nullptr);
    EXPECT_EQ(host->count("controlHit"), 0u);
    EXPECT_FALSE(rich->isFocusable());
}

// The text is "one", a space, "b c" with a dash, and the mark: 3 + 1 + 4 + 1 = 9 characters. The
// hidden range adds none of them though it stays a child.
TEST_F(ZinqTextTest, TheRunsComeFromTheVisibleChildren) {
    show("runs.zinq", R"(<VerticalPanel>
  <RichText Id="rich">
    <RichTextRange Id="one">one</RichTextRange>
    <RichTextRange Id="hidden" Visible="false">hidden</RichTextRange>
    <Space/>
    <Bold Id="bold">b<Space/>c<EmDash/></Bold>
    <TradeMark/>
  </RichText>
  <RichText Id="own" Text="own text"/>
  <Text Id="gathered">gathered</Text>
</VerticalPanel>)");
    const auto rich = element<ZinqRichText>("rich");
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->stringValueForProperty(ZinqPropertyName::Text), "one b c\u2014\u2122");
    EXPECT_EQ(rich->childCount(), 5) << "the space and the mark are children; the hidden range too";
    EXPECT_EQ(element<ZinqBaseElement>("bold")->text(), "b c\u2014") << "inside Bold they join its text";
    struct Case {
        // Counts characters of the joined text, not UTF-8 bytes: the dash is index 7 and still
        // belongs to the bold element, the mark is index 8, and 9 is already past the end.
        std::size_t index;
        const char* id; // none: past the end, or a child without an Id
    } cases[] = {{0, "one"}, {2, "one"}, {3, ""}, {4, "bold"}, {7, "bold"}, {8, ""}, {9, nullptr}, {100, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto child = rich->findChildElement(c.index);
        // Compares only whether a child was found; stopping here on a mismatch keeps the lookup
        // below from using a null child.
        ASSERT_EQ(child != nullptr, c.id != nullptr);
        if (c.id)
            EXPECT_EQ(child->elementId(), c.id);
    }
    const mac::AttributedString runs = rich->attributedText();
    // Neighbours with equal attributes share a run: "one" and the space after it are a single
    // plain run, so the bold one is at index 1.
    ASSERT_EQ(runs.runs().size(), 3u) << "plain, bold, plain";
    EXPECT_EQ(runs.runs()[1].attributes.font->weight(), 9);

    const auto own = element<ZinqRichText>("own");
    ASSERT_EQ(own->childCount(), 1);
    EXPECT_EQ(own->childAtIndex(0)->elementName(), "RichTextRange") << "a synthetic range holds its Text";
    EXPECT_EQ(own->stringValueForProperty(ZinqPropertyName::Text), "own text");
    EXPECT_EQ(element<ZinqText>("gathered")->stringValueForProperty(ZinqPropertyName::Text), "gathered");

    // Text given to a rich text directly is reported and dropped.
    assertions.take();
    // The list was emptied just before, so what is taken next was raised by this call alone.
    rich->addText("direct");
    EXPECT_EQ(assertions.take(), std::vector<std::string>{"false"});
    EXPECT_EQ(rich->stringValueForProperty(ZinqPropertyName::Text), "one b c\u2014\u2122");
}

TEST_F(ZinqTextTest, AnEmptyTextMeasuresATenthWideAndDrawsNothing) {
    show("empty.zinq", R"(<Text Id="empty"/>)");
    const auto text = element<ZinqText>("empty");
    ASSERT_TRUE(text);
    // The width is written as a float because the sizes are compared exactly, and 0.1 as a double
    // is a different number.
    EXPECT_EQ(text->borderRect().size, (mac::Size{0.1f, 0}));
    // The measured height is 0, so the view gets a real frame first; drawing nothing is then due
    // to the empty text and not to a lack of room.
    text->textView()->setFrameSize({50, 20});
    EXPECT_FALSE(drawnText(*text->textView()));
}

// A component is scaled to 255 and cut, not rounded: 0.5 gives 127.5 and is written 7f. Values
// beyond the range end at 00 or ff, so 1.5 and -0.5 become ff and 00.
TEST(ZinqColorTextForm, ColoursAreWrittenAsRGBWhateverTheyWereGivenAs) {
    const ZinqPropertyParser& parser = *ZinqPropertyParser::globalParser();
    struct Case {
        const char* what;
        std::optional<ZinqPropertyValue> value;
        // Null stands for the text colour's own form, which is worked out at run time because a
        // system colour has no fixed value to write here.
        const char* text;
    } cases[] = {
        {"full and half components", mac::Color::colorWithCalibratedRed(1, 0.5, 0), "#ff7f00"},
        {"a named system colour", ZinqPropertyValue("textcolor"), nullptr},
        {"a colour text", ZinqPropertyValue("#123456"), "#123456"},
        {"components past the ends are clamped", mac::Color::colorWithCalibratedRed(1.5, -0.5, 1), "#ff00ff"},
        {"no colour at all: the text colour", ZinqPropertyValue::integer(5), nullptr},
        {"nothing: the text colour", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = ZinqColorTextForm(ZinqColorFromValue(c.value, parser));
        EXPECT_EQ(written, c.text ? std::string(c.text) : ZinqColorTextForm(mac::Color::textColor()));
        // Holds for the fallback rows too: whatever came in, the written form must parse again.
        EXPECT_TRUE(ZinqPropertyParser::parseRGB(written)) << "and read back as a colour";
    }
}

// The long text has 23 characters and is 184 wide, against a limit of 100. Wrapped, "one two
// three" would need 104, so the lines are "one two", "three four" and "five". Without wrapping it
// stays one line, either shortened with an ellipsis or left at full width.
TEST_F(ZinqTextTest, RightToLeftTextIsMirroredAndLongTextWrapsOrTruncatesInsideItsFrame) {
    show("page.zinq", R"(<VerticalPanel>
  <Text Id="rtl" FontSize="12" MinWidth="200" LayoutDirection="RightToLeft" Text="abc"/>
  <Text Id="wrap" FontSize="12" MaxWidth="100" Text="one two three four five"/>
  <Text Id="clip" FontSize="12" MaxWidth="100" WordWrap="false" TextClipping="CharacterEllipsis"
        Text="one two three four five"/>
  <Text Id="cut" FontSize="12" MaxWidth="100" WordWrap="false" Text="one two three four five"/>
</VerticalPanel>)");
    const auto rtl = element<ZinqText>("rtl")->textView();
    const auto drawn = drawnText(*rtl);
    ASSERT_TRUE(drawn);
    const mac::TextLayout& layout = rtl->layout();
    // Three characters 8 wide, the first at the right edge of the 200-wide container.
    EXPECT_EQ(layout.rectForCharacter(0), mac::Rect::make(192, 0, 8, 20));
    // The third character lies two widths left of the first: 192 - 16 = 176.
    EXPECT_EQ(layout.rectForCharacter(2), mac::Rect::make(176, 0, 8, 20));

    struct Case {
        const char* id;
        std::size_t lines;
        bool truncated;
        bool inkedInside; // clipping leaves the rest of the line to the view's clip
    } cases[] = {{"wrap", 3, false, true}, {"clip", 1, true, true}, {"cut", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto view = element<ZinqText>(c.id)->textView();
        const auto text = drawnText(*view);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->lines, c.lines);
        // Allows a tenth of a point over MaxWidth.
        EXPECT_LE(view->frame().size.width, 100.1f);
        EXPECT_EQ(view->layout().lineFragments().front().truncated, c.truncated);
        // Not checked for "cut", whose line keeps its 184 points and runs past the frame; there
        // the clip alone holds the ink in.
        if (c.inkedInside)
            EXPECT_LE(view->layout().usedRect().maxX(), view->frame().size.width) << "inked within the frame";
        ASSERT_TRUE(text->clip);
        EXPECT_EQ(text->clip->size, view->frame().size) << "and clipped to it";
    }
}

TEST_F(ZinqTextTest, APageOfEveryTextKindLoadsWithoutPlaceholders) {
    const auto root = showFile(page("TextPage.zinq"));
    ASSERT_TRUE(root);
    std::vector<std::string> names;
    // A std::function rather than a plain lambda, because the body calls itself by name to go down
    // the tree.
    std::function<void(const ZinqElement::Pointer&)> walk = [&](const ZinqElement::Pointer& element) {
        // The number of names gathered so far tells how far the walk had come when it met the
        // block.
        EXPECT_FALSE(std::dynamic_pointer_cast<ZinqColoredBlock>(element)) << "a placeholder after " << names.size();
        names.push_back(element->elementName());
        for (const auto& child : element->children())
            walk(child);
    };
    walk(root);
    // Asks the parser's registry directly, so a kind is checked here even if the page's tree does
    // not show it under this name.
    for (const char* kind :
         {"RichText", "RichTextRange", "RichTextLink", "Bold", "Italic", "Underline", "Space", "NoBreakSpace",
          "LineBreak", "EmDash", "CopyrightMark", "RegisteredMark", "TradeMark", "Text"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(ZinqParserImp::elementIsRegistered(kind));
    }
    // The links are nested inside a rich text, so finding both also shows that the walk went below
    // the top level.
    EXPECT_EQ(std::count(names.begin(), names.end(), "RichTextLink"), 2);
    // The joined text shows what the mark elements contribute: the line break a newline, the
    // no-break spaces U+00A0 on both sides of the dash, and the signs one character each.
    EXPECT_EQ(element<ZinqRichText>("rich")->stringValueForProperty(ZinqPropertyName::Text),
              "Read the licence or the details.\nBold Italic Under\u00A0\u2014\u00A0Tarvolk\u00A9\u00AE\u2122");
}

} // namespace
