#pragma once
// Laid-out text (the platform's layout manager, text container and text storage as one object). The display
// backend breaks an attributed string into lines within the container's width (Backend::layoutText); the layout
// keeps each line's fragment and each character's rect, so a view can ask which character lies at a point, which
// rects a range of characters covers and how many lines there are, and draw only the lines it wants.
//
// Coordinates are the container's own and flipped, as the platform's layout manager gives them: x grows to the
// right and y downwards from the container's top edge. Characters are code points of the UTF-8 text.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/TextEditing.h"

namespace mac {

struct TextLine {
    // The characters of the line, its trailing spaces and line feed included.
    TextRange characters;
    // The whole line: the container's width (the used width when the container has none) and the line's height.
    Rect fragment;
    // The inked part of the line: trailing spaces take no width.
    Rect used;
    // The line was cut at the container's edge and ends with an ellipsis.
    bool truncated = false;
    bool operator==(const TextLine&) const = default;
};

// One rect per character: the advance of the character on its line; a character cut off by truncation has an
// empty rect at the cut. A backend hands over the rects themselves or a way to find them, run when they are first
// asked for and once for every copy: most texts are only measured and drawn, and only a text with links or under
// the mouse asks where its characters are.
class CharacterRects {
public:
    CharacterRects() = default;
    CharacterRects(std::vector<Rect> rects) : found_(std::make_shared<Found>()) { found_->rects = std::move(rects); }
    explicit CharacterRects(std::function<std::vector<Rect>()> find) : found_(std::make_shared<Found>()) {
        found_->find = std::move(find);
    }

    const std::vector<Rect>& all() const {
        if (!found_)
            return none();
        std::call_once(found_->once, [found = found_.get()] {
            if (found->find) {
                found->rects = found->find();
                found->find = nullptr;
            }
        });
        return found_->rects;
    }
    bool empty() const { return all().empty(); }
    std::size_t size() const { return all().size(); }
    const Rect& operator[](std::size_t i) const { return all()[i]; }
    std::vector<Rect>::const_iterator begin() const { return all().begin(); }
    std::vector<Rect>::const_iterator end() const { return all().end(); }
    bool operator==(const CharacterRects& other) const { return all() == other.all(); }

private:
    struct Found {
        std::once_flag once;
        std::function<std::vector<Rect>()> find;
        std::vector<Rect> rects;
    };
    static const std::vector<Rect>& none() {
        static const std::vector<Rect> empty;
        return empty;
    }
    std::shared_ptr<Found> found_;
};

// What a backend answers for a text laid out at a width: every line, and each character's rect.
struct TextLines {
    std::vector<TextLine> lines;
    CharacterRects characterRects;
};

class TextLayout {
public:
    // A width of 0 (or none) leaves lines unbroken; a height of 0 keeps every line.
    void setAttributedString(AttributedString text);
    const AttributedString& attributedString() const { return text_; }
    void setContainerSize(Size size);
    Size containerSize() const { return containerSize_; }
    // At most this many lines are kept (the line limit of a text view); 0 keeps every line that fits.
    void setMaximumNumberOfLines(std::size_t lines);

    // Lays the text out when something changed since the last layout (glyphRangeForTextContainer:).
    void ensureLayout() const;
    // The lines kept: those whose fragment lies wholly within the container's height, up to the line limit.
    const std::vector<TextLine>& lineFragments() const;
    std::size_t numberOfLines() const { return lineFragments().size(); }
    // The characters those lines hold.
    TextRange characterRangeOfLines() const;
    // The rect the kept lines use (usedRectForTextContainer:): from the container's top to the last line's bottom,
    // as wide as the widest inked line.
    Rect usedRect() const;
    // The character nearest to a point (glyphIndexForPoint:inTextContainer:): the line at the point's height
    // (the first or the last line beyond them), then the character under x on it (the first or last one beyond the
    // line's ends); 0 without lines.
    std::size_t characterIndexForPoint(Point point) const;
    // The rects a range of characters covers, one per line it touches (rectArrayForCharacterRange:...); none for
    // characters that are not laid out.
    std::vector<Rect> rectsForCharacterRange(TextRange range) const;
    // The rect of one character; none when it is not laid out.
    std::optional<Rect> rectForCharacter(std::size_t index) const;

private:
    AttributedString text_;
    Size containerSize_;
    std::size_t maximumLines_ = 0;
    mutable bool valid_ = false;
    mutable TextLines laidOut_;
    // The width laidOut_ was laid out at, while it holds the lines of the text now set.
    mutable std::optional<float> laidWidth_;
    // The text's lines at the width laid out before that one: a view measured at one width and drawn at another
    // goes back and forth between the two.
    mutable std::optional<std::pair<float, TextLines>> otherWidth_;
    mutable std::vector<TextLine> kept_;
};

} // namespace mac
