#pragma once
// An attributed string laid out by Pango: its runs become Pango attributes (family, size, weight, slant,
// colour, underline), its first paragraph style the wrapping and alignment. Point sizes are pixels at 72 dpi,
// as the toolkit measures.

#include <cairo.h>
#include <pango/pangocairo.h>

#include "mac/appkit/AttributedString.h"

namespace macgtk {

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

private:
    PangoLayout* layout_;
};

// Pango's weight (100-1000) on the platform's 0-15 scale (400 is 5, 700 is 9), and back.
int platformWeight(int pangoWeight);
int pangoWeight(int platformWeight);

} // namespace macgtk
