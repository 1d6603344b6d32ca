#pragma once
// An attributed string laid out by Pango: its runs become Pango attributes (family, size, weight, slant,
// colour, underline), its first paragraph style the wrapping and alignment, and a run that keeps its own direction
// a first-strong isolate in the layout's text (lines and character rects count the string's characters only).
// Point sizes are pixels at 72 dpi, as the toolkit measures.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/TextLayout.h"

namespace macgtk {

// The font as a Pango attribute over the whole text (family, size in pixels, weight, slant), as text is laid out here.
PangoAttribute* pangoFontAttribute(const mac::Font& font);

class PangoText {
public:
    // Laid out for cr (which may be a measuring context); maxWidth 0 leaves lines unbroken.
    PangoText(cairo_t* cr, const mac::AttributedString& text, float maxWidth);
    ~PangoText();
    PangoText(const PangoText&) = delete;
    PangoText& operator=(const PangoText&) = delete;

    mac::Size size() const;
    // Paints the text with its top-left corner at cr's current origin.
    void show(cairo_t* cr) const;
    // The lines and each character's rect (Backend::layoutText), in pixels from the layout's top-left corner.
    mac::TextLines lines() const;
    // The same lines, with the rects found when first asked for; the text is kept for that till then.
    static mac::TextLines linesOf(const std::shared_ptr<const PangoText>& text);
    // Paints the first `count` lines only, as show places them.
    void showLines(cairo_t* cr, std::size_t count) const;
    // The Pango layout itself, for a caller that asks Pango directly.
    PangoLayout* layout() const { return layout_; }

private:
    struct Laid {
        PangoLayoutLine* line;
        PangoRectangle logical;
    };
    // The byte offset of each character.
    std::vector<int> characterOffsets() const;
    std::vector<Laid> laidLines() const;
    std::vector<mac::TextLine> lineList(const std::vector<int>& offsets, const std::vector<Laid>& laid) const;
    std::vector<mac::Rect> characterRects(const std::vector<int>& offsets, const std::vector<Laid>& laid) const;
    std::vector<mac::Rect> characterRects() const;

    PangoLayout* layout_;
    // The layout's text: the string's, with the isolate marks around each run that keeps its own direction.
    std::string text_;
    // Where each of those marks starts in text_, in order.
    std::vector<int> marks_;
    // Without wrapping Pango aligns within the widest line: the offset that aligns it within the width asked for.
    double alignOffset_ = 0;
    double containerWidth_ = 0;
};

// The lines of `text` at `maxWidth` from its lines laid out at another width, when Pango would give the same lines:
// none was wrapped or cut (each ends a paragraph or a line separator), each fits the new width, and each starts at the
// left edge (a left-aligned or natural paragraph style, left to right, and no paragraph that Pango would turn right to
// left by its letters); only the container's width in each line's fragment changes. None when the text must be laid
// out again, or when the new width is none or unlimited.
std::optional<mac::TextLines> linesAtAnotherWidth(const mac::TextLines& laidOut, const mac::AttributedString& text,
                                                  float maxWidth);

// Pango's weight (100-1000) on the platform's 0-15 scale (400 is 5, 700 is 9), and back.
int platformWeight(int pangoWeight);
int pangoWeight(int platformWeight);

} // namespace macgtk
