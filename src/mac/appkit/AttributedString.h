#pragma once
// Text with attributes (NSAttributedString stand-in). The attributes are the ones the toolkit sets: font,
// foreground colour, underline style, paragraph style and whether a run keeps its own direction; an attribute that is
// not set is none. Text is UTF-8.

#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/Color.h"
#include "mac/appkit/Font.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/ParagraphStyle.h"
#include "mac/appkit/TextEditing.h"

namespace mac {

inline constexpr int kUnderlineStyleNone = 0;
inline constexpr int kUnderlineStyleSingle = 1;

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<int> underlineStyle;
    std::optional<ParagraphStyle> paragraphStyle;
    // A value (a name, a password, a number, an address), not a sentence of the page's language: the run is laid out
    // in its own direction, that of its first letter with a strong direction, and stands in its paragraph as one
    // unit, as Unicode's first-strong isolate (U+2068 ... U+2069) places it. Only the layout holds the isolate: the
    // text itself gets no mark. Neighbouring runs that both keep their own direction are one unit.
    bool ownDirection = false;
    bool operator==(const TextAttributes&) const = default;
};

class AttributedString {
public:
    // One run of text with the same attributes; runs follow each other without gaps.
    struct Run {
        std::string text;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes);

    void append(const AttributedString& other);
    // The whole text.
    std::string string() const;
    const std::vector<Run>& runs() const { return runs_; }
    // The number of characters (code points).
    std::size_t length() const;
    // The characters of the range with their attributes; the part of the range past the end is ignored.
    AttributedString attributedSubstringFromRange(TextRange range) const;
    bool isEmpty() const { return runs_.empty(); }
    // The attributes of the first run; empty ones for empty text.
    TextAttributes attributesOfFirstRun() const { return runs_.empty() ? TextAttributes{} : runs_.front().attributes; }

    // The text's size as the display backend lays it out within maxWidth (0: no limit), honouring the
    // paragraph style's line breaking (the platform's boundingRectWithSize:options:).
    Size sizeWithMaxWidth(float maxWidth) const;
    Size size() const { return sizeWithMaxWidth(0); }

    bool operator==(const AttributedString&) const = default;

private:
    std::vector<Run> runs_;
};

} // namespace mac
