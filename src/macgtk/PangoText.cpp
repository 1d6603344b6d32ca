#include "macgtk/PangoText.h"

#include "mac/appkit/Backend.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace macgtk {

namespace {

// The isolate marks of a run that keeps its own direction: each three bytes in UTF-8.
constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";
constexpr std::size_t kIsolateMarkBytes = 3;

// Whether the first letter with a strong direction is a right-to-left one (Hebrew, Arabic ...), as Pango finds a
// paragraph's direction; a byte that is not UTF-8 ends the look.
bool firstStrongIsRightToLeft(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
        switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT:
            return false;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            return true;
        default:
            break;
        }
    }
    return false;
}

guint16 channel(double component) {
    return static_cast<guint16>(std::lround(std::clamp(component, 0.0, 1.0) * 65535.0));
}

void addRunAttributes(PangoAttrList* list, const mac::TextAttributes& attributes, guint start, guint end) {
    const auto add = [&](PangoAttribute* attribute) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
    };
    add(pangoFontAttribute(attributes.font.value_or(mac::Font::systemFontOfSize(mac::Font::systemFontSize()))));
    const mac::Color colour = attributes.foregroundColor.value_or(mac::Color::textColor());
    add(pango_attr_foreground_new(channel(colour.redComponent()), channel(colour.greenComponent()),
                                  channel(colour.blueComponent())));
    if (colour.alphaComponent() < 1.0)
        add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(colour.alphaComponent()))));
    if (attributes.underlineStyle.value_or(mac::kUnderlineStyleNone) != mac::kUnderlineStyleNone)
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
}

} // namespace

PangoAttribute* pangoFontAttribute(const mac::Font& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(pangoWeight(font.weight())));
    pango_font_description_set_style(description, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoAttribute* attribute = pango_attr_font_desc_new(description);
    pango_font_description_free(description);
    return attribute;
}

std::optional<mac::TextLines> linesAtAnotherWidth(const mac::TextLines& laidOut, const mac::AttributedString& text,
                                                  float maxWidth) {
    if (!(maxWidth > 0 && maxWidth < 1e7f))
        return std::nullopt;
    const mac::ParagraphStyle style =
        text.attributesOfFirstRun().paragraphStyle.value_or(mac::ParagraphStyle::defaultParagraphStyle());
    if (style.baseWritingDirection == mac::WritingDirection::RightToLeft ||
        (style.alignment != mac::TextAlignment::Left && style.alignment != mac::TextAlignment::Natural))
        return std::nullopt;
    // The lines Pango makes without wrapping: one per paragraph (a line feed, a carriage return, both together, or
    // U+2029 ends one) and one more after each line separator (U+2028). Each paragraph's direction comes from its first
    // strong letter: a right-to-left one is aligned right.
    const std::string plain = text.string();
    std::size_t unwrapped = 1;
    std::size_t paragraphStart = 0;
    const auto paragraphIsRightToLeft = [&](std::size_t end) {
        return firstStrongIsRightToLeft(std::string_view(plain).substr(paragraphStart, end - paragraphStart));
    };
    for (std::size_t i = 0; i < plain.size(); ++i) {
        std::size_t separator = 0;
        bool paragraph = true;
        if (plain[i] == '\n') {
            separator = 1;
        } else if (plain[i] == '\r') {
            separator = i + 1 < plain.size() && plain[i + 1] == '\n' ? 2 : 1;
        } else if (plain.compare(i, 3, "\xE2\x80\xA9") == 0) {
            separator = 3;
        } else if (plain.compare(i, 3, "\xE2\x80\xA8") == 0) {
            separator = 3;
            paragraph = false;
        }
        if (separator == 0)
            continue;
        ++unwrapped;
        if (paragraph) {
            if (paragraphIsRightToLeft(i))
                return std::nullopt;
            paragraphStart = i + separator;
        }
        i += separator - 1;
    }
    if (paragraphIsRightToLeft(plain.size()) || laidOut.lines.size() != unwrapped)
        return std::nullopt;
    for (const mac::TextLine& line : laidOut.lines) {
        if (line.truncated || line.used.minX() < 0 || line.used.maxX() > maxWidth)
            return std::nullopt;
    }
    mac::TextLines lines = laidOut;
    for (mac::TextLine& line : lines.lines)
        line.fragment.size.width = maxWidth;
    return lines;
}

int platformWeight(int pangoWeight) {
    return std::clamp(static_cast<int>(std::lround(5.0 + (pangoWeight - 400) / 75.0)), 0, 15);
}

int pangoWeight(int platformWeight) {
    return std::clamp(400 + (platformWeight - 5) * 75, 100, 1000);
}

PangoText::PangoText(cairo_t* cr, const mac::AttributedString& text, float maxWidth)
    : layout_(pango_cairo_create_layout(cr)) {
    // The platform's "unlimited" container widths would overflow Pango's units: no limit is the same.
    if (maxWidth >= 1e7f)
        maxWidth = 0;
    // Point sizes are device pixels: the toolkit lays out at 72 dpi.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout_), 72.0);
    pango_layout_context_changed(layout_);
    // A run that keeps its own direction stands between a first-strong isolate and its end (U+2068, U+2069) in the
    // layout's text alone; the characters' offsets skip them.
    PangoAttrList* list = pango_attr_list_new();
    for (const mac::AttributedString::Run& run : text.runs()) {
        const auto start = static_cast<guint>(text_.size());
        const bool isolated = run.attributes.ownDirection && !run.text.empty();
        if (isolated) {
            marks_.push_back(static_cast<int>(text_.size()));
            text_ += kFirstStrongIsolate;
        }
        text_ += run.text;
        if (isolated) {
            marks_.push_back(static_cast<int>(text_.size()));
            text_ += kPopDirectionalIsolate;
        }
        addRunAttributes(list, run.attributes, start, static_cast<guint>(text_.size()));
    }
    pango_layout_set_text(layout_, text_.c_str(), static_cast<int>(text_.size()));
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);

    const mac::ParagraphStyle style =
        text.attributesOfFirstRun().paragraphStyle.value_or(mac::ParagraphStyle::defaultParagraphStyle());
    const bool rightToLeft = style.baseWritingDirection == mac::WritingDirection::RightToLeft;
    if (rightToLeft) {
        // The paragraph's direction comes from its style, not its letters; alignment stays absolute then.
        pango_context_set_base_dir(pango_layout_get_context(layout_), PANGO_DIRECTION_RTL);
        pango_layout_set_auto_dir(layout_, FALSE);
        pango_layout_context_changed(layout_);
    }
    mac::TextAlignment alignment = style.alignment;
    if (alignment == mac::TextAlignment::Natural && rightToLeft)
        alignment = mac::TextAlignment::Right;
    switch (alignment) {
    case mac::TextAlignment::Right:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
        break;
    case mac::TextAlignment::Center:
        pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
        break;
    case mac::TextAlignment::Justified:
        pango_layout_set_justify(layout_, TRUE);
        break;
    default:
        pango_layout_set_auto_dir(layout_, TRUE);
        break;
    }
    if (maxWidth > 0) {
        switch (style.lineBreakMode) {
        case mac::LineBreakMode::WordWrapping:
            pango_layout_set_width(layout_, static_cast<int>(maxWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
            break;
        case mac::LineBreakMode::CharWrapping:
            pango_layout_set_width(layout_, static_cast<int>(maxWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout_, PANGO_WRAP_CHAR);
            break;
        case mac::LineBreakMode::TruncatingHead:
        case mac::LineBreakMode::TruncatingTail:
        case mac::LineBreakMode::TruncatingMiddle:
            pango_layout_set_width(layout_, static_cast<int>(maxWidth * PANGO_SCALE));
            pango_layout_set_ellipsize(
                layout_, style.lineBreakMode == mac::LineBreakMode::TruncatingHead   ? PANGO_ELLIPSIZE_START
                         : style.lineBreakMode == mac::LineBreakMode::TruncatingTail ? PANGO_ELLIPSIZE_END
                                                                                     : PANGO_ELLIPSIZE_MIDDLE);
            break;
        case mac::LineBreakMode::Clipping:
            if (maxWidth < 1e7f &&
                (alignment == mac::TextAlignment::Right || alignment == mac::TextAlignment::Center)) {
                const double width = size().width;
                alignOffset_ = (maxWidth - width) * (alignment == mac::TextAlignment::Right ? 1.0 : 0.5);
            }
            break;
        }
    }
    containerWidth_ = maxWidth > 0 && maxWidth < 1e7f ? maxWidth : size().width;
}

PangoText::~PangoText() {
    g_object_unref(layout_);
}

mac::Size PangoText::size() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    return {static_cast<float>(std::ceil(static_cast<double>(logical.width) / PANGO_SCALE)),
            static_cast<float>(std::ceil(static_cast<double>(logical.height) / PANGO_SCALE))};
}

void PangoText::show(cairo_t* cr) const {
    cairo_move_to(cr, alignOffset_, 0);
    pango_cairo_show_layout(cr, layout_);
}

std::vector<int> PangoText::characterOffsets() const {
    std::vector<int> offsets;
    auto mark = marks_.begin();
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        if (mark != marks_.end() && *mark == static_cast<int>(byte)) {
            byte += kIsolateMarkBytes - 1;
            ++mark;
            continue;
        }
        if ((static_cast<unsigned char>(text_[byte]) & 0xC0) != 0x80)
            offsets.push_back(static_cast<int>(byte));
    }
    return offsets;
}

std::vector<PangoText::Laid> PangoText::laidLines() const {
    // Each line with its logical rect, from one walk of the layout: asking Pango for each character's position
    // walks the whole layout again, which makes a long text's lines cost the square of its length.
    std::vector<Laid> laid;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        Laid one{pango_layout_iter_get_line_readonly(iter), {}};
        pango_layout_iter_get_line_extents(iter, nullptr, &one.logical);
        laid.push_back(one);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return laid;
}

namespace {

float pixels(int units) {
    return static_cast<float>(static_cast<double>(units) / PANGO_SCALE);
}

} // namespace

std::vector<mac::TextLine> PangoText::lineList(const std::vector<int>& offsets, const std::vector<Laid>& laid) const {
    std::vector<mac::TextLine> lines;
    // An empty text still has one (empty) line in Pango; the layout has none.
    if (offsets.empty())
        return lines;
    // The character of each byte offset that starts one.
    const auto characterAt = [&offsets](int byte) {
        return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) - offsets.begin());
    };
    const float shift = static_cast<float>(alignOffset_);
    for (const Laid& one : laid) {
        mac::TextLine line;
        line.characters = {characterAt(one.line->start_index), 0};
        line.fragment =
            mac::Rect::make(0, pixels(one.logical.y), static_cast<float>(containerWidth_), pixels(one.logical.height));
        line.used = mac::Rect::make(pixels(one.logical.x) + shift, pixels(one.logical.y), pixels(one.logical.width),
                                    pixels(one.logical.height));
        line.truncated = pango_layout_is_ellipsized(layout_);
        lines.push_back(line);
    }
    // Each line runs to the next one's first character; the last to the end (its line feed included).
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = i + 1 < lines.size() ? lines[i + 1].characters.location : offsets.size();
        lines[i].characters.length = end - lines[i].characters.location;
    }
    return lines;
}

std::vector<mac::Rect> PangoText::characterRects(const std::vector<int>& offsets, const std::vector<Laid>& laid) const {
    std::vector<mac::Rect> rects;
    rects.reserve(offsets.size());
    const float shift = static_cast<float>(alignOffset_);
    // A character belongs to the last line starting at or before it: a paragraph's line feed, which no line
    // holds, to the line before it, whose end it is placed at.
    std::size_t current = 0;
    for (const int offset : offsets) {
        while (current + 1 < laid.size() && laid[current + 1].line->start_index <= offset)
            ++current;
        const Laid& at = laid[current];
        int leading = 0, trailing = 0;
        pango_layout_line_index_to_x(at.line, offset, 0, &leading);
        pango_layout_line_index_to_x(at.line, offset, 1, &trailing);
        // Right-to-left characters end left of where they start: their rect runs left of x.
        const float x = pixels(at.logical.x + std::min(leading, trailing)) + shift;
        rects.push_back(
            mac::Rect::make(x, pixels(at.logical.y), pixels(std::abs(trailing - leading)), pixels(at.logical.height)));
    }
    return rects;
}

std::vector<mac::Rect> PangoText::characterRects() const {
    return characterRects(characterOffsets(), laidLines());
}

mac::TextLines PangoText::lines() const {
    const std::vector<int> offsets = characterOffsets();
    const std::vector<Laid> laid = laidLines();
    mac::TextLines result;
    result.lines = lineList(offsets, laid);
    result.characterRects = characterRects(offsets, laid);
    return result;
}

mac::TextLines PangoText::linesOf(const std::shared_ptr<const PangoText>& text) {
    mac::TextLines result;
    result.lines = text->lineList(text->characterOffsets(), text->laidLines());
    // Asking Pango where each character is costs more than the lines: found when someone asks.
    result.characterRects = mac::CharacterRects([text] { return text->characterRects(); });
    return result;
}

void PangoText::showLines(cairo_t* cr, std::size_t count) const {
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    std::size_t shown = 0;
    do {
        if (shown++ >= count)
            break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        cairo_move_to(cr, alignOffset_ + static_cast<double>(logical.x) / PANGO_SCALE,
                      static_cast<double>(baseline) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

} // namespace macgtk
