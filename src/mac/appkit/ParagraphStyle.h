#pragma once
// Paragraph styles (NSParagraphStyle stand-in): alignment, base writing direction and line breaking.

namespace mac {

enum class TextAlignment { Left, Right, Center, Justified, Natural };
enum class WritingDirection { Natural, LeftToRight, RightToLeft };
enum class LineBreakMode { WordWrapping, CharWrapping, Clipping, TruncatingHead, TruncatingTail, TruncatingMiddle };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    WritingDirection baseWritingDirection = WritingDirection::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;

    // The platform's default style: natural alignment and direction, word wrapping.
    static ParagraphStyle defaultParagraphStyle() { return {}; }
    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace mac
