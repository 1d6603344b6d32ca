// The lines and character rects of a text laid out by Pango, found in one walk of the layout, are those Pango gives
// when asked for each character's position on its own (the line it is on, its leading and trailing edges), for
// wrapped, right-to-left, aligned, truncated and multi-paragraph texts, on an image surface (no display); found
// when first asked for, they are the same. Lines
// taken over from another width are those Pango makes at the new width, and are refused where Pango's would differ.
// A value that keeps its own direction stands in a right-to-left row in the order typed, placed as it is alone.

#include "macgtk/PangoText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace macgtk {
namespace {

struct Case {
    const char* name;
    std::string text;
    float width;
    mac::ParagraphStyle style;
};

// The paragraph styles the cases use.
mac::ParagraphStyle aligned(mac::TextAlignment alignment) {
    mac::ParagraphStyle style;
    style.alignment = alignment;
    return style;
}
mac::ParagraphStyle breaking(mac::LineBreakMode mode, mac::ParagraphStyle style = {}) {
    style.lineBreakMode = mode;
    return style;
}
mac::ParagraphStyle rightToLeft() {
    mac::ParagraphStyle style;
    style.baseWritingDirection = mac::WritingDirection::RightToLeft;
    return style;
}

const std::string kParagraph = "The router keeps its settings when it starts again, and the computer joins the "
                               "new network by itself once the set-up is done.";

// A small image surface to lay text out for.
struct MeasuringContext {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(surface);
    MeasuringContext() = default;
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;
    ~MeasuringContext() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

mac::AttributedString attributed(const Case& c) {
    mac::TextAttributes attributes;
    attributes.font = mac::Font::systemFontOfSize(13);
    attributes.paragraphStyle = c.style;
    return mac::AttributedString(c.text, attributes);
}

// Each character's rect as Pango places it when asked about that character alone.
std::vector<mac::Rect> askedOneByOne(PangoLayout* layout, const std::string& text, double shift) {
    std::vector<mac::Rect> rects;
    const auto pixels = [](int units) { return static_cast<float>(static_cast<double>(units) / PANGO_SCALE); };
    for (std::size_t byte = 0; byte < text.size(); ++byte) {
        if ((static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80)
            continue;
        PangoRectangle position;
        pango_layout_index_to_pos(layout, static_cast<int>(byte), &position);
        rects.push_back(
            mac::Rect::make(pixels(std::min(position.x, position.x + position.width)) + static_cast<float>(shift),
                            pixels(position.y), pixels(std::abs(position.width)), pixels(position.height)));
    }
    return rects;
}

TEST(PangoTextLinesTest, EachCharacterIsWherePangoPutsItAndEachLineHoldsItsCharacters) {
    const mac::ParagraphStyle plain;
    const mac::ParagraphStyle centred = breaking(mac::LineBreakMode::Clipping, aligned(mac::TextAlignment::Center));
    const mac::ParagraphStyle truncated = breaking(mac::LineBreakMode::TruncatingTail);
    const mac::ParagraphStyle justified = aligned(mac::TextAlignment::Justified);
    const std::string& paragraph = kParagraph;
    const Case cases[] = {
        {"one line", "Connecting to the router", 0, plain},
        {"wrapped", paragraph, 120, plain},
        {"paragraphs and a last line feed", "First line\n\nThird line, longer than the first\n", 90, plain},
        {"right to left", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d WiFi 2.4 \xd7\x92\xd7\x94",
         60, rightToLeft()},
        {"combining marks", "Caf\x65\xcc\x81 r\xc3\xa9seau", 0, plain},
        {"centred and clipped", "Centred", 200, centred},
        {"truncated", paragraph, 100, truncated},
        {"justified", paragraph, 150, justified},
        {"empty", "", 100, plain},
    };
    const MeasuringContext measuring;
    cairo_t* cr = measuring.cr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PangoText text(cr, attributed(c), c.width);
        const mac::TextLines lines = text.lines();
        // The shift a clipped aligned text gets is the one its first character shows over Pango's own place.
        double shift = 0;
        if (!lines.characterRects.empty()) {
            const std::vector<mac::Rect> unshifted = askedOneByOne(text.layout(), c.text, 0);
            shift = lines.characterRects[0].origin.x - unshifted[0].origin.x;
        }
        EXPECT_EQ(lines.characterRects, askedOneByOne(text.layout(), c.text, shift));
        // The lines a backend hands over find the same rects when first asked, after the text was let go.
        mac::TextLines later = PangoText::linesOf(std::make_shared<const PangoText>(cr, attributed(c), c.width));
        EXPECT_EQ(later.lines, lines.lines);
        EXPECT_EQ(later.characterRects, lines.characterRects);
        // The lines follow each other, each from its first character to the next line's.
        std::size_t next = 0;
        for (const mac::TextLine& line : lines.lines) {
            EXPECT_EQ(line.characters.location, next);
            next += line.characters.length;
        }
        EXPECT_EQ(next, lines.characterRects.size());
        if (c.text.empty())
            EXPECT_TRUE(lines.lines.empty());
        else
            EXPECT_EQ(lines.lines.size(), static_cast<std::size_t>(pango_layout_get_line_count(text.layout())));
    }
}

// Each text laid out at a first width, then asked at a second: where the lines are taken over, they equal Pango's at
// the second width; where they are refused, Pango's differ or could (a wrap, a cut, an alignment that moves them).
TEST(PangoTextLinesTest, LinesTakenOverFromAnotherWidthAreThoseOfTheNewWidth) {
    const mac::ParagraphStyle natural;
    const mac::ParagraphStyle left = aligned(mac::TextAlignment::Left);
    const mac::ParagraphStyle centred = aligned(mac::TextAlignment::Center);
    const mac::ParagraphStyle truncated = breaking(mac::LineBreakMode::TruncatingTail);
    const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
    const std::string& paragraph = kParagraph;
    const struct {
        Case text;
        float second;
        bool takenOver;
    } cases[] = {
        {{"unlimited, then its own width", "Next", 999956.0f, natural}, 40.1f, true},
        {{"a label in less room", "Looking for your router", 700, natural}, 203.1f, true},
        {{"left aligned", "Administrator password:", 0, left}, 215.1f, true},
        {{"paragraphs, a blank one and a last line feed", "First line\n\nThird line\n", 0, natural}, 120, true},
        {{"carriage returns", "One\r\nTwo\rThree", 0, natural}, 80, true},
        {{"a line separator", "One\xE2\x80\xA8Two", 0, natural}, 80, true},
        {{"tabs", "Name:\tRouter", 0, natural}, 150, true},
        {{"a Hebrew word inside a left-to-right line", "Network " + hebrew + " ready", 0, natural}, 300, true},
        {{"wider again", "Looking for your router", 203.1f, natural}, 700, true},
        {{"too narrow now", "Looking for your router", 700, natural}, 60, false},
        {{"wrapped at the first width", paragraph, 200, natural}, 700, false},
        {{"centred", "Centred", 0, centred}, 200, false},
        {{"right to left", hebrew, 0, rightToLeft()}, 200, false},
        {{"a right-to-left paragraph", "Ready\n" + hebrew, 0, natural}, 200, false},
        {{"cut at the first width", paragraph, 100, truncated}, 5000, false},
        {{"no width now", "Next", 40.1f, natural}, 0, false},
    };
    const MeasuringContext measuring;
    cairo_t* cr = measuring.cr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.name);
        const mac::AttributedString text = attributed(c.text);
        const mac::TextLines first = PangoText(cr, text, c.text.width).lines();
        const std::optional<mac::TextLines> taken = linesAtAnotherWidth(first, text, c.second);
        ASSERT_EQ(taken.has_value(), c.takenOver);
        if (!taken)
            continue;
        const mac::TextLines fresh = PangoText(cr, text, c.second).lines();
        EXPECT_EQ(taken->lines, fresh.lines);
        EXPECT_EQ(taken->characterRects, fresh.characterRects);
    }
}

// A row as a right-to-left page shows it: a Hebrew label ("Network:"), then a value. Marked as keeping its own
// direction, the value's characters stand in the order typed (those of a value with a left-to-right or no strong
// letter each where the one before ends), as one unit left of the label, each where Pango puts it in the value laid
// out alone; unmarked, Pango's paragraph rules take the same characters out of that order. In a left-to-right
// paragraph the mark moves nothing. The isolate is in the layout's text only: the string, its lines and its rects
// know only its own characters.
TEST(PangoTextLinesTest, AValueKeepsItsOwnDirectionInARightToLeftRow) {
    const std::string label = "\xd7\xa8\xd7\xa9\xd7\xaa: ";
    const struct {
        const char* value;
        bool leftToRight;
        // Whether the paragraph's rules take it apart when it is not marked.
        bool apartUnmarked;
    } values[] = {
        {"2024 Home", true, true},
        {"42 blue kettle", true, true},
        {"+1 555 0134 2270", true, true},
        {"-6003", true, true},
        {"Router did not answer.", true, true},
        {"00:1A:2B:3C:4D:5E", true, false},
        {"\xd7\x91\xd7\x99\xd7\xaa 2", false, false},
    };
    const MeasuringContext measuring;
    cairo_t* cr = measuring.cr;
    const auto row = [&](const std::string& value, const mac::ParagraphStyle& style, bool own,
                         const std::string& before) {
        mac::TextAttributes attributes;
        attributes.font = mac::Font::systemFontOfSize(13);
        attributes.paragraphStyle = style;
        mac::AttributedString text(before, attributes);
        attributes.ownDirection = own;
        text.append(mac::AttributedString(value, attributes));
        return text;
    };
    const auto inTypedOrder = [](const std::vector<mac::Rect>& rects) {
        for (std::size_t i = 1; i < rects.size(); ++i)
            if (std::abs(rects[i].minX() - rects[i - 1].maxX()) > 0.01f)
                return false;
        return true;
    };
    const std::size_t labelLength = mac::AttributedString(label, {}).length();
    for (const auto& v : values) {
        SCOPED_TRACE(v.value);
        const mac::AttributedString marked = row(v.value, rightToLeft(), true, label);
        const PangoText laid(cr, marked, 0);
        const mac::TextLines lines = laid.lines();
        ASSERT_EQ(lines.characterRects.size(), marked.length());
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(lines.lines[0].characters.length, marked.length());
        EXPECT_EQ(marked.string(), label + v.value);
        EXPECT_EQ(std::string(pango_layout_get_text(laid.layout())), label + "\xE2\x81\xA8" + v.value + "\xE2\x81\xA9");
        const std::vector<mac::Rect> labelRects(lines.characterRects.begin(),
                                                lines.characterRects.begin() + static_cast<long>(labelLength));
        const std::vector<mac::Rect> valueRects(lines.characterRects.begin() + static_cast<long>(labelLength),
                                                lines.characterRects.end());
        if (v.leftToRight)
            EXPECT_TRUE(inTypedOrder(valueRects));
        float valueRight = 0, labelLeft = 1e9f;
        for (const mac::Rect& r : valueRects)
            valueRight = std::max(valueRight, r.maxX());
        for (const mac::Rect& r : labelRects)
            labelLeft = std::min(labelLeft, r.minX());
        EXPECT_LE(valueRight, labelLeft + 0.01f) << "the value stands left of its label";

        // The value alone, in a paragraph of its own direction: the same places, from the value's left edge.
        mac::TextAttributes alone;
        alone.font = mac::Font::systemFontOfSize(13);
        alone.paragraphStyle = v.leftToRight ? mac::ParagraphStyle{} : rightToLeft();
        const std::vector<mac::Rect> aloneRects =
            PangoText(cr, mac::AttributedString(v.value, alone), 0).lines().characterRects.all();
        ASSERT_EQ(aloneRects.size(), valueRects.size());
        const auto leftEdge = [](const std::vector<mac::Rect>& rects) {
            float left = 1e9f;
            for (const mac::Rect& r : rects)
                left = std::min(left, r.minX());
            return left;
        };
        for (std::size_t i = 0; i < valueRects.size(); ++i) {
            EXPECT_NEAR(valueRects[i].minX() - leftEdge(valueRects), aloneRects[i].minX() - leftEdge(aloneRects), 0.01f)
                << "character " << i;
            EXPECT_NEAR(valueRects[i].size.width, aloneRects[i].size.width, 0.01f) << "character " << i;
        }

        // Unmarked, the paragraph's direction takes a left-to-right value apart.
        if (v.apartUnmarked) {
            const mac::TextLines unmarked = PangoText(cr, row(v.value, rightToLeft(), false, label), 0).lines();
            EXPECT_FALSE(inTypedOrder(std::vector<mac::Rect>(
                unmarked.characterRects.begin() + static_cast<long>(labelLength), unmarked.characterRects.end())));
        }

        // A left-to-right row: the same places, marked or not.
        const mac::TextLines markedRow = PangoText(cr, row(v.value, {}, true, "Network: "), 0).lines();
        const mac::TextLines plainRow = PangoText(cr, row(v.value, {}, false, "Network: "), 0).lines();
        EXPECT_EQ(markedRow.characterRects, plainRow.characterRects);
        EXPECT_EQ(markedRow.lines, plainRow.lines);
    }
}

} // namespace
} // namespace macgtk
