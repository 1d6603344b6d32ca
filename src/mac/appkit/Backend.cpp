/*
 * Holds the process-wide display backend and implements the headless one's text metrics by plain
 * arithmetic. Text is flattened into one glyph per code point, and breakLines splits those into
 * lines; sizeOfText and layoutText both start from that split, so measured and laid-out breaks
 * agree. layoutText then cuts over-long lines, aligns them and gives every character a rectangle.
 * The first run's paragraph style governs the whole text, while fonts count run by run.
 */
#include "mac/appkit/Backend.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace mac {

namespace {

// Guards the installed pointer, not the calls made on the backend behind it.
std::mutex backendMutex;

// Created on first use with the headless backend in place, so current() has something to
// dereference even if setCurrent was never called.
std::shared_ptr<Backend>& installedBackend() {
    static std::shared_ptr<Backend> backend = std::make_shared<HeadlessBackend>();
    return backend;
}

struct Glyph {
    bool space = false;
    bool lineFeed = false;
    double advance = 0;
    double lineHeight = 0;
};

// A glyph's index here is its code-point index in the text, which the character ranges and
// rectangles of layoutText rely on.
std::vector<Glyph> glyphsOf(const AttributedString& text) {
    std::vector<Glyph> glyphs;
    for (const AttributedString::Run& run : text.runs()) {
        // A run without a font is measured at the system font size. At 12 points each character is
        // 6 wide and 15 high.
        const double size = run.attributes.font ? run.attributes.font->pointSize() : Font::systemFontSize();
        for (const char c : run.text) {
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
                continue; // a continuation byte belongs to the character before it
            glyphs.push_back({c == ' ', c == '\n', size * HeadlessBackend::kAdvancePerPoint,
                              size * HeadlessBackend::kLineHeightPerPoint});
        }
    }
    return glyphs;
}

} // namespace

// The returned reference shares no ownership and the lock ends with the call, so callers rely on
// the backend staying installed while they use it.
Backend& Backend::current() {
    std::lock_guard<std::mutex> lock(backendMutex);
    return *installedBackend();
}

void Backend::setCurrent(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> lock(backendMutex);
    installedBackend() = backend ? std::move(backend) : std::make_shared<HeadlessBackend>();
}

HeadlessBackend::HeadlessBackend() : systemFamily_("Lucida Grande") {
    faces_ = {
        {"Lucida Grande", "LucidaGrande", 5, false},
        {"Lucida Grande", "LucidaGrande-Bold", 9, false},
        {"Helvetica", "Helvetica-Light", 3, false},
        {"Helvetica", "Helvetica", 5, false},
        {"Helvetica", "Helvetica-Bold", 9, false},
        {"Helvetica", "Helvetica-LightOblique", 3, true},
        {"Helvetica", "Helvetica-Oblique", 5, true},
        {"Helvetica", "Helvetica-BoldOblique", 9, true},
        {"Helvetica Neue", "HelveticaNeue-UltraLight", 2, false},
        {"Helvetica Neue", "HelveticaNeue-Light", 3, false},
        {"Helvetica Neue", "HelveticaNeue", 5, false},
        {"Helvetica Neue", "HelveticaNeue-Medium", 6, false},
        {"Helvetica Neue", "HelveticaNeue-Bold", 9, false},
        {"Helvetica Neue", "HelveticaNeue-CondensedBlack", 12, false},
        {"Helvetica Neue", "HelveticaNeue-Italic", 5, true},
        {"Helvetica Neue", "HelveticaNeue-BoldItalic", 9, true},
        {"Times", "Times-Roman", 5, false},
        {"Times", "Times-Bold", 9, false},
        {"Times", "Times-Italic", 5, true},
        {"Times", "Times-BoldItalic", 9, true},
    };
}

namespace {

// One line of headless glyphs: [start, end) with its line feed, the inked glyphs [start, inkEnd), their width
// and the line's height.
struct HeadlessLine {
    std::size_t start = 0;
    std::size_t end = 0;
    // Equals start for a line of spaces alone, which therefore has no width but keeps its height.
    std::size_t inkEnd = 0;
    double width = 0;
    double height = 0;
};

// Fills each line greedily. With 6-wide characters and a limit of 30, word wrapping splits "one
// two" into "one " and "two", each 18 wide without trailing spaces; character wrapping gives "one
// t" and "wo".
std::vector<HeadlessLine> breakLines(const std::vector<Glyph>& glyphs, float maxWidth, LineBreakMode mode) {
    const bool wraps = maxWidth > 0 && (mode == LineBreakMode::WordWrapping || mode == LineBreakMode::CharWrapping);
    std::vector<HeadlessLine> lines;
    std::size_t lineStart = 0;
    while (lineStart < glyphs.size()) {
        // One line: from lineStart to its break, which is either a line feed, the end or a wrap.
        std::size_t end = lineStart;
        std::size_t afterLastSpace = lineStart;
        double width = 0;
        while (end < glyphs.size() && !glyphs[end].lineFeed) {
            const Glyph& glyph = glyphs[end];
            // A space never starts a wrap, so spaces may run past the limit at a line's end.
            // Requiring end > lineStart puts at least one glyph on every line, so the outer loop
            // advances even when a single glyph is wider than the limit.
            if (wraps && !glyph.space && width + glyph.advance > maxWidth && end > lineStart) {
                if (mode == LineBreakMode::CharWrapping)
                    break;
                if (afterLastSpace > lineStart) {
                    end = afterLastSpace;
                    break;
                }
            }
            width += glyph.advance;
            ++end;
            if (glyph.space)
                afterLastSpace = end;
        }
        HeadlessLine line{lineStart, end, lineStart};
        for (std::size_t i = lineStart; i < end; ++i) {
            if (!glyphs[i].space)
                line.inkEnd = i + 1;
        }
        for (std::size_t i = lineStart; i < end; ++i) {
            if (i < line.inkEnd)
                line.width += glyphs[i].advance;
            line.height = std::max(line.height, glyphs[i].lineHeight);
        }
        // The line feed belongs to the line it ends. It adds height but no width, so a blank line
        // still has the height of its line feed's font.
        if (end < glyphs.size() && glyphs[end].lineFeed) {
            line.height = std::max(line.height, glyphs[end].lineHeight);
            ++end;
        }
        line.end = end;
        lines.push_back(line);
        lineStart = end;
    }
    return lines;
}

ParagraphStyle paragraphOf(const AttributedString& text) {
    return text.attributesOfFirstRun().paragraphStyle.value_or(ParagraphStyle::defaultParagraphStyle());
}

} // namespace

Size HeadlessBackend::sizeOfText(const AttributedString& text, float maxWidth) const {
    const std::vector<Glyph> glyphs = glyphsOf(text);
    if (glyphs.empty())
        return {};
    double widest = 0, height = 0;
    for (const HeadlessLine& line : breakLines(glyphs, maxWidth, paragraphOf(text).lineBreakMode)) {
        widest = std::max(widest, line.width);
        height += line.height;
    }
    if (glyphs.back().lineFeed)
        height += glyphs.back().lineHeight; // the empty line after a final line feed
    return {static_cast<float>(widest), static_cast<float>(height)};
}

TextLines HeadlessBackend::layoutText(const AttributedString& text, float maxWidth) const {
    const std::vector<Glyph> glyphs = glyphsOf(text);
    TextLines result;
    if (glyphs.empty())
        return result;
    const ParagraphStyle paragraph = paragraphOf(text);
    std::vector<HeadlessLine> lines = breakLines(glyphs, maxWidth, paragraph.lineBreakMode);
    const bool truncates = maxWidth > 0 && (paragraph.lineBreakMode == LineBreakMode::TruncatingHead ||
                                            paragraph.lineBreakMode == LineBreakMode::TruncatingTail ||
                                            paragraph.lineBreakMode == LineBreakMode::TruncatingMiddle);
    const bool rightToLeft = paragraph.baseWritingDirection == WritingDirection::RightToLeft;
    std::vector<Rect> characterRects(glyphs.size());

    // The kept glyphs of each line: all of them, or (truncated) those before the cut, then an ellipsis.
    std::vector<std::size_t> keptEnds;
    std::vector<bool> cut;
    for (HeadlessLine& line : lines) {
        std::size_t keptEnd = line.inkEnd;
        bool truncated = false;
        // The cut keeps the glyphs from the line's start that fit beside an ellipsis as wide as
        // the first glyph. Ten characters of 6 in a width of 30 keep four: 24 plus 6 for the
        // ellipsis is exactly 30.
        if (truncates && line.width > maxWidth) {
            const double ellipsis = glyphs[line.start].advance;
            double width = 0;
            keptEnd = line.start;
            while (keptEnd < line.inkEnd && width + glyphs[keptEnd].advance + ellipsis <= maxWidth)
                width += glyphs[keptEnd++].advance;
            // The line's width now includes the ellipsis, because alignment below works from it.
            line.width = width + ellipsis;
            truncated = true;
        }
        keptEnds.push_back(keptEnd);
        cut.push_back(truncated);
    }
    double widest = 0;
    for (const HeadlessLine& line : lines)
        widest = std::max(widest, line.width);
    // A container without a width (or with the platform's "unlimited" one) aligns within the widest line.
    const double containerWidth = maxWidth > 0 && maxWidth < 1e7f ? maxWidth : widest;

    double y = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const HeadlessLine& line = lines[l];
        TextAlignment alignment = paragraph.alignment;
        if (alignment == TextAlignment::Natural || alignment == TextAlignment::Justified)
            alignment = rightToLeft ? TextAlignment::Right : TextAlignment::Left;
        double x0 = 0;
        // A line wider than its container gets a negative start here: 36 in 30 begins at -6, so
        // its right end still meets the edge.
        if (alignment == TextAlignment::Right)
            x0 = containerWidth - line.width;
        else if (alignment == TextAlignment::Center)
            x0 = (containerWidth - line.width) / 2;
        // Left to right, each glyph after the one before; right to left, from the line's right end leftwards. The
        // ellipsis of a cut line takes the room at its far end.
        double advanced = 0;
        for (std::size_t i = line.start; i < line.end; ++i) {
            // In an uncut line trailing spaces still advance, although line.width leaves them out,
            // so they lie outside the used rectangle. Line feeds and the glyphs behind a cut get
            // zero-width rectangles where the kept text ends, so every character has one.
            const bool kept = i < keptEnds[l] || (!cut[l] && !glyphs[i].lineFeed);
            const double advance = kept ? glyphs[i].advance : 0;
            // Right to left, a glyph's own advance is subtracted too, since x is its left edge: in
            // a 30-wide line starting at 0, the first 6-wide glyph sits at 24 and the next at 18.
            const double x = rightToLeft ? x0 + line.width - advanced - advance : x0 + advanced;
            characterRects[i] = Rect::make(static_cast<float>(x), static_cast<float>(y), static_cast<float>(advance),
                                           static_cast<float>(line.height));
            advanced += advance;
        }
        TextLine laid;
        // The range includes trailing spaces and the line feed, so the lines' ranges follow each
        // other without gaps.
        laid.characters = {line.start, line.end - line.start};
        // The fragment spans the whole container, while the used rectangle covers just the aligned
        // text and its ellipsis.
        laid.fragment =
            Rect::make(0, static_cast<float>(y), static_cast<float>(containerWidth), static_cast<float>(line.height));
        laid.used = Rect::make(static_cast<float>(x0), static_cast<float>(y), static_cast<float>(line.width),
                               static_cast<float>(line.height));
        laid.truncated = cut[l];
        result.lines.push_back(laid);
        y += line.height;
    }
    result.characterRects = std::move(characterRects);
    return result;
}

} // namespace mac
