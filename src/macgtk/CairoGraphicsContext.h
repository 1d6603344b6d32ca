#pragma once
// A graphics context over a cairo surface: appkit's drawing calls painted for real. Coordinates are unflipped
// (y grows upwards from the bottom of the area), as views draw; text goes through PangoCairo.

#include <cairo.h>

#include <vector>

#include "mac/appkit/GraphicsContext.h"

namespace macgtk {

class CairoGraphicsContext : public mac::GraphicsContext {
public:
    // cr paints an area `height` pixels high; the context does not take cr over.
    CairoGraphicsContext(cairo_t* cr, double height);
    ~CairoGraphicsContext() override;

    void saveGraphicsState() override;
    void restoreGraphicsState() override;
    void translate(float dx, float dy) override;
    void clipToRect(mac::Rect rect) override;
    std::optional<mac::Rect> clipBounds() const override;
    void setShouldAntialias(bool antialias) override;
    void setFillColor(mac::Color color) override { state_.fill = color; }
    void setStrokeColor(mac::Color color) override { state_.stroke = color; }
    void fillPath(const mac::BezierPath& path) override;
    void strokePath(const mac::BezierPath& path) override;
    void drawAttributedString(const mac::AttributedString& text, mac::Rect rect) override;
    // Laid out again by Pango at the layout's width; only the lines the layout keeps are painted.
    void drawTextLayout(const mac::TextLayout& layout, mac::Point topLeft) override;
    void drawImage(const mac::Image& image, mac::Rect rect, float fraction) override;
    // On an X server, pieces drawn a second time at the same size are kept there as one picture and composited
    // at once from then on: where every piece keeps its pixels or stretches a single row or column, and the
    // area lies on whole pixels, that picture holds exactly the pixels the pieces draw.
    void drawImagePieces(const mac::Image& image, const std::vector<ImagePiece>& pieces, mac::Size area,
                         float fraction) override;
    void drawFocusRing(const mac::BezierPath& path) override;

private:
    struct State {
        mac::Color fill = mac::Color::blackColor();
        mac::Color stroke = mac::Color::blackColor();
        bool antialias = true;
    };
    // Columns of a kept picture `height` pixels high (rows from its first) drawn at `to` in the current
    // coordinates: taken one to one, or a single column stretched.
    struct KeptColumns {
        int from;
        int fromWidth;
        int to;
        int toWidth;
    };
    void paintKept(cairo_surface_t* picture, int height, KeptColumns columns, float fraction);
    void appendPath(const mac::BezierPath& path);
    void setSource(mac::Color color);

    cairo_t* cr_;
    double height_;
    State state_;
    std::vector<State> saved_;
};

} // namespace macgtk
