#pragma once
// A graphics context that draws nothing and records every drawing call, with its geometry moved into the
// context's base coordinates (a window's, when a window's content view is displayed into it) and the clip in
// force. Tests read the operations to see what a view tree would paint.

#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/GraphicsContext.h"

namespace mac {

class RecordingGraphicsContext : public GraphicsContext {
public:
    struct Operation {
        enum class Kind { Fill, Stroke, Text, Image, FocusRing };
        Kind kind = Kind::Fill;
        BezierPath path;            // Fill, Stroke, FocusRing: in base coordinates
        Rect rect;                  // the path's bounds, or the text's or image's rect, in base coordinates
        std::optional<Color> color; // the fill colour (Fill), the stroke colour (Stroke)
        std::string text;           // Text: the string; Image: the image's location
        std::optional<Rect> clip;   // the clip in force, in base coordinates; none for no clip
        AttributedString attributedText;
        float fraction = 1.0f;
        std::size_t lines = 0; // Text drawn from a layout: its lines
        bool antialias = true; // the anti-aliasing in force
    };

    void saveGraphicsState() override;
    void restoreGraphicsState() override;
    void translate(float dx, float dy) override;
    void clipToRect(Rect rect) override;
    // The clip in current coordinates once reportClipBounds is on (as a screen's context tells it); none before.
    std::optional<Rect> clipBounds() const override {
        if (!reportsClip_ || !state_.clip)
            return std::nullopt;
        return state_.clip->offsetBy(-state_.origin.x, -state_.origin.y);
    }
    void reportClipBounds() { reportsClip_ = true; }
    void setShouldAntialias(bool antialias) override { state_.antialias = antialias; }
    void setFillColor(Color color) override { state_.fill = color; }
    void setStrokeColor(Color color) override { state_.stroke = color; }
    void fillPath(const BezierPath& path) override;
    void strokePath(const BezierPath& path) override;
    void drawAttributedString(const AttributedString& text, Rect rect) override;
    void drawTextLayout(const TextLayout& layout, Point topLeft) override;
    void drawImage(const Image& image, Rect rect, float fraction) override;
    void drawFocusRing(const BezierPath& path) override;

    const std::vector<Operation>& operations() const { return operations_; }
    std::vector<Operation> operationsOfKind(Operation::Kind kind) const;
    void clear() { operations_.clear(); }
    // Saves not yet restored.
    std::size_t stateDepth() const { return saved_.size(); }

private:
    struct State {
        Point origin;
        std::optional<Rect> clip;
        std::optional<Color> fill;
        std::optional<Color> stroke;
        bool antialias = true;
    };

    BezierPath moved(const BezierPath& path) const;
    Rect moved(Rect rect) const { return rect.offsetBy(state_.origin.x, state_.origin.y); }
    void record(Operation operation);

    State state_;
    std::vector<State> saved_;
    std::vector<Operation> operations_;
    bool reportsClip_ = false;
};

} // namespace mac
