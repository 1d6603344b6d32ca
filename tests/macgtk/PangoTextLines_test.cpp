// The lines and character rects of a text laid out by Pango, found in one walk of the layout, are those Pango gives
// when asked for each character's position on its own (the line it is on, its leading and trailing edges), for
// wrapped, right-to-left, aligned, truncated and multi-paragraph texts, on an image surface (no display); found
// when first asked for, they are the same. Lines
// taken over from another width are those Pango makes at the new width, and are refused where Pango's would differ.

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

} // namespace
} // namespace macgtk
