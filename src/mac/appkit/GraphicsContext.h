#pragma once
// Drawing (NSGraphicsContext, NSColor set, NSBezierPath fill and stroke stand-ins). Each thread has a current
// context that views draw into; a display backend makes one for each window it paints, and tests make a
// RecordingGraphicsContext. Coordinates are the drawing view's own (unflipped); View::display moves the origin
// and clips for every view it draws.

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/BezierPath.h"
#include "mac/appkit/Color.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/Image.h"
#include "mac/appkit/TextLayout.h"

namespace mac {

class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;

    // The context of the calling thread; null when none is set.
    static GraphicsContext* currentContext();
    static void setCurrentContext(GraphicsContext* context);

    // The state (origin, clip, colours) is saved and restored as a stack.
    virtual void saveGraphicsState() = 0;
    virtual void restoreGraphicsState() = 0;
    // Moves the origin of the coordinates used by later calls.
    virtual void translate(float dx, float dy) = 0;
    // Narrows the clip to the rect (in current coordinates).
    virtual void clipToRect(Rect rect) = 0;
    // What the clip still lets through, bounded by a rect in current coordinates; none when not known (drawing
    // may reach anywhere).
    virtual std::optional<Rect> clipBounds() const { return std::nullopt; }

    // CGContextSetShouldAntialias: with false, shapes, clips and images cover whole pixels only (an image drawn
    // larger repeats its pixels), so pieces drawn side by side meet without a blended seam. Part of the state.
    virtual void setShouldAntialias(bool antialias) = 0;

    virtual void setFillColor(Color color) = 0;
    virtual void setStrokeColor(Color color) = 0;
    // [NSColor set]: the colour both fills and strokes.
    void setColor(Color color) {
        setFillColor(color);
        setStrokeColor(color);
    }

    virtual void fillPath(const BezierPath& path) = 0;
    // Strokes with the path's line width.
    virtual void strokePath(const BezierPath& path) = 0;
    // The text laid out in the rect with its attributes (drawInRect:).
    virtual void drawAttributedString(const AttributedString& text, Rect rect) = 0;
    // The lines a text layout keeps (drawGlyphsForGlyphRange:atPoint:), with the container's top-left corner at
    // the point: the lines run downwards from it. The base draws the kept characters as one text in the rect they
    // use; a context that lays text out itself draws the same lines.
    virtual void drawTextLayout(const TextLayout& layout, Point topLeft);
    // The image scaled into the rect, with the opacity `fraction` (0 to 1).
    virtual void drawImage(const Image& image, Rect rect, float fraction) = 0;
    // A picture drawn in pieces side by side (a nine-grid's corners, edges and middle): each piece is the part
    // `source` of the image (as subImage takes it) drawn into `destination` as drawImage draws it. Every
    // destination lies in `area`, from the origin. The base draws the pieces one by one; a context may keep what
    // they make of a picture at one size and show that again when the same pieces come back.
    struct ImagePiece {
        Rect source;
        Rect destination;
        bool operator==(const ImagePiece&) const = default;

        // A picture's nine pieces filling an area at least its size: the whole picture's rows from its first,
        // placed from the area's origin; the corners keep their pixels, the one-pixel middle column and row
        // stretch.
        static std::vector<ImagePiece> nineGrid(Size picture, Size area);
    };
    virtual void drawImagePieces(const Image& image, const std::vector<ImagePiece>& pieces, Size area, float fraction);
    // The keyboard focus ring around the path (NSSetFocusRingStyle with ring only, then a fill): a band
    // kFocusRingWidth wide outside it, in the keyboard focus indicator colour.
    virtual void drawFocusRing(const BezierPath& path) = 0;

    // NSRectFill and NSFrameRect: the rect filled with the fill colour, or a frame one unit wide inside it.
    void fillRect(Rect rect) { fillPath(BezierPath::bezierPathWithRect(rect)); }
    void frameRect(Rect rect);
};

// Makes a context current on this thread for its own lifetime, then the previous one again.
class ScopedGraphicsContext {
public:
    explicit ScopedGraphicsContext(GraphicsContext& context) : previous_(GraphicsContext::currentContext()) {
        GraphicsContext::setCurrentContext(&context);
    }
    ~ScopedGraphicsContext() { GraphicsContext::setCurrentContext(previous_); }
    ScopedGraphicsContext(const ScopedGraphicsContext&) = delete;
    ScopedGraphicsContext& operator=(const ScopedGraphicsContext&) = delete;

private:
    GraphicsContext* previous_;
};

} // namespace mac
