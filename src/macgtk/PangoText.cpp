#include "macgtk/PangoText.h"

#include "mac/appkit/Backend.h"

#include <algorithm>
#include <cmath>

namespace macgtk {

namespace {

guint16 channel(double component) {
    return static_cast<guint16>(std::lround(std::clamp(component, 0.0, 1.0) * 65535.0));
}

void addRunAttributes(PangoAttrList* list, const mac::TextAttributes& attributes, guint start, guint end) {
    const auto add = [&](PangoAttribute* attribute) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
    };
    const mac::Font font = attributes.font.value_or(mac::Font::systemFontOfSize(mac::Font::systemFontSize()));
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(pangoWeight(font.weight())));
    pango_font_description_set_style(description, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    add(pango_attr_font_desc_new(description));
    pango_font_description_free(description);
    const mac::Color colour = attributes.foregroundColor.value_or(mac::Color::textColor());
    add(pango_attr_foreground_new(channel(colour.redComponent()), channel(colour.greenComponent()),
                                  channel(colour.blueComponent())));
    if (colour.alphaComponent() < 1.0)
        add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(colour.alphaComponent()))));
    if (attributes.underlineStyle.value_or(mac::kUnderlineStyleNone) != mac::kUnderlineStyleNone)
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
}

} // namespace

int platformWeight(int pangoWeight) {
    return std::clamp(static_cast<int>(std::lround(5.0 + (pangoWeight - 400) / 75.0)), 0, 15);
}

int pangoWeight(int platformWeight) {
    return std::clamp(400 + (platformWeight - 5) * 75, 100, 1000);
}

PangoText::PangoText(cairo_t* cr, const mac::AttributedString& text, float maxWidth)
    : layout_(pango_cairo_create_layout(cr)) {
    // Point sizes are device pixels: the toolkit lays out at 72 dpi.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout_), 72.0);
    pango_layout_context_changed(layout_);
    const std::string whole = text.string();
    pango_layout_set_text(layout_, whole.c_str(), static_cast<int>(whole.size()));
    PangoAttrList* list = pango_attr_list_new();
    guint start = 0;
    for (const mac::AttributedString::Run& run : text.runs()) {
        const guint end = start + static_cast<guint>(run.text.size());
        addRunAttributes(list, run.attributes, start, end);
        start = end;
    }
    pango_layout_set_attributes(layout_, list);
    pango_attr_list_unref(list);

    const mac::ParagraphStyle style =
        text.attributesOfFirstRun().paragraphStyle.value_or(mac::ParagraphStyle::defaultParagraphStyle());
    switch (style.alignment) {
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
            break;
        }
    }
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
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout_);
}

} // namespace macgtk
