#include "macgtk/CairoGraphicsContext.h"

#include "macgtk/PangoText.h"

#include <cmath>

namespace macgtk {

namespace {

constexpr double kDegrees = M_PI / 180.0;

} // namespace

CairoGraphicsContext::CairoGraphicsContext(cairo_t* cr, double height) : cr_(cr), height_(height) {
    cairo_save(cr_);
    // Views draw with y growing upwards from the bottom edge.
    cairo_translate(cr_, 0, height_);
    cairo_scale(cr_, 1, -1);
}

CairoGraphicsContext::~CairoGraphicsContext() {
    while (!saved_.empty())
        restoreGraphicsState();
    cairo_restore(cr_);
}

void CairoGraphicsContext::saveGraphicsState() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void CairoGraphicsContext::restoreGraphicsState() {
    if (saved_.empty())
        return;
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
}

void CairoGraphicsContext::translate(float dx, float dy) {
    cairo_translate(cr_, dx, dy);
}

void CairoGraphicsContext::clipToRect(mac::Rect rect) {
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr_);
}

void CairoGraphicsContext::setSource(mac::Color color) {
    cairo_set_source_rgba(cr_, color.redComponent(), color.greenComponent(), color.blueComponent(),
                          color.alphaComponent());
}

void CairoGraphicsContext::appendPath(const mac::BezierPath& path) {
    cairo_new_path(cr_);
    for (const mac::BezierPath::Element& element : path.elements()) {
        switch (element.kind) {
        case mac::BezierPath::Element::Kind::MoveTo:
            cairo_move_to(cr_, element.point.x, element.point.y);
            break;
        case mac::BezierPath::Element::Kind::LineTo:
            cairo_line_to(cr_, element.point.x, element.point.y);
            break;
        case mac::BezierPath::Element::Kind::Close:
            cairo_close_path(cr_);
            break;
        case mac::BezierPath::Element::Kind::Arc:
            // Counter-clockwise in unflipped coordinates is cairo's positive direction here, as y grows upwards.
            if (element.clockwise)
                cairo_arc_negative(cr_, element.point.x, element.point.y, element.radius, element.startAngle * kDegrees,
                                   element.endAngle * kDegrees);
            else
                cairo_arc(cr_, element.point.x, element.point.y, element.radius, element.startAngle * kDegrees,
                          element.endAngle * kDegrees);
            break;
        }
    }
}

void CairoGraphicsContext::fillPath(const mac::BezierPath& path) {
    appendPath(path);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void CairoGraphicsContext::strokePath(const mac::BezierPath& path) {
    appendPath(path);
    setSource(state_.stroke);
    cairo_set_line_width(cr_, path.lineWidth());
    cairo_stroke(cr_);
}

void CairoGraphicsContext::drawAttributedString(const mac::AttributedString& text, mac::Rect rect) {
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr_);
    // Text is laid out top-down from the rect's top edge.
    cairo_translate(cr_, rect.minX(), rect.maxY());
    cairo_scale(cr_, 1, -1);
    PangoText layout(cr_, text, rect.size.width);
    layout.show(cr_);
    cairo_restore(cr_);
}

void CairoGraphicsContext::drawImage(const mac::Image&, mac::Rect, float) {
    // Images are not loaded by this backend yet: nothing is painted.
}

void CairoGraphicsContext::drawFocusRing(const mac::BezierPath& path) {
    appendPath(path);
    const mac::Color ring = mac::Color::selectedControlColor();
    cairo_set_source_rgba(cr_, ring.redComponent(), ring.greenComponent(), ring.blueComponent(), 0.75);
    cairo_set_line_width(cr_, 3.0);
    cairo_stroke(cr_);
}

} // namespace macgtk
