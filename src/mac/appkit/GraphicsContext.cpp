/*
 * Holds the drawing operations that are built from simpler ones, and a context that keeps a list
 * of what was drawn. Frames go through fillRect to fillPath, text layouts to drawAttributedString,
 * and image pieces to drawImage, so a subclass that supplies the primitives gets these as well. In
 * the recording context each drawing call shifts its geometry by the current origin, fills in an
 * Operation and passes it to record, which adds the clip and antialias setting in force at that
 * moment.
 */
#include "mac/appkit/GraphicsContext.h"

#include "mac/appkit/RecordingGraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace mac {

namespace {

// A plain pointer that owns nothing: whoever sets a context must reset it before that context is
// destroyed. A thread that has set none reads null.
thread_local GraphicsContext* currentContextOfThread = nullptr;

} // namespace

GraphicsContext* GraphicsContext::currentContext() {
    return currentContextOfThread;
}

void GraphicsContext::setCurrentContext(GraphicsContext* context) {
    currentContextOfThread = context;
}

// The min calls keep a strip from reaching outside a rect thinner than one unit: at a height of
// 0.5 both horizontal strips are 0.5 high. In a recording, one frame shows up as four Fill
// operations.
void GraphicsContext::frameRect(Rect rect) {
    // Four strips one unit wide along the inside of the rect, in the fill colour, as NSFrameRect paints them.
    const float w = std::min(1.0f, rect.size.width), h = std::min(1.0f, rect.size.height);
    fillRect(Rect::make(rect.minX(), rect.minY(), rect.size.width, h));
    fillRect(Rect::make(rect.minX(), rect.maxY() - h, rect.size.width, h));
    fillRect(Rect::make(rect.minX(), rect.minY(), w, rect.size.height));
    fillRect(Rect::make(rect.maxX() - w, rect.minY(), w, rect.size.height));
}

void GraphicsContext::drawTextLayout(const TextLayout& layout, Point topLeft) {
    const Rect used = layout.usedRect();
    // The container's width is preferred to the used width, so that aligned text has the same room
    // it was laid out in; a width of zero or less falls back to the text's own.
    const float width = layout.containerSize().width > 0 ? layout.containerSize().width : used.size.width;
    // With y pointing up, the rect's origin is its lower edge: a top at y 100 and a used height of
    // 30 give a rect from 70 to 100. Only characters of the lines the layout kept are passed on.
    drawAttributedString(layout.attributedString().attributedSubstringFromRange(layout.characterRangeOfLines()),
                         Rect::make(topLeft.x, topLeft.y - used.size.height, width, used.size.height));
}

// Source rows count down from the picture's top while destinations count up from the area's
// bottom, so the top row of pieces lands at fh - y. A 9 by 9 picture gives x = y = 4: column 4 is
// the stretched middle and columns 5 to 8 form the right side. In an area 20 wide, the middle
// piece is then 12 wide, between corners of 4.
std::vector<GraphicsContext::ImagePiece> GraphicsContext::ImagePiece::nineGrid(Size picture, Size area) {
    const float w = std::floor(picture.width), h = std::floor(picture.height);
    const float fw = std::floor(area.width), fh = std::floor(area.height);
    const float x = std::floor(w / 2), y = std::floor(h / 2);
    const auto piece = [](float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh) {
        return ImagePiece{Rect::make(sx, sy, sw, sh), Rect::make(dx, dy, dw, dh)};
    };
    return {
        piece(0, 0, x, y, 0, fh - y, x, y),                         // top left
        piece(x, 0, 1, y, x, fh - y, fw - 2 * x, y),                // top
        piece(x + 1, 0, w - 1 - x, y, fw - x, fh - y, x, y),        // top right
        piece(0, y, x, 1, 0, y, x, fh - 2 * y),                     // left
        piece(x, y, 1, 1, x, y, fw - 2 * x, fh - 2 * y),            // middle
        piece(x + 1, y, w - 1 - x, 1, fw - x, y, x, fh - 2 * y),    // right
        piece(0, y + 1, x, h - 1 - y, 0, 0, x, y),                  // bottom left
        piece(x, y + 1, 1, h - 1 - y, x, 0, fw - 2 * x, y),         // bottom
        piece(x + 1, y + 1, w - 1 - x, h - 1 - y, fw - x, 0, x, y), // bottom right
    };
}

void GraphicsContext::drawImagePieces(const Image& image, const std::vector<ImagePiece>& pieces, Size /*area*/,
                                      float fraction) {
    for (const ImagePiece& piece : pieces) {
        // Stretched pieces vanish when the corners already fill the area, as at an area width of 2
        // * x.
        if (piece.destination.isEmpty())
            continue;
        // A source without pixels gives no part and is skipped; for a picture one pixel wide, both
        // side columns are like this.
        if (const std::optional<Image> part = image.subImage(piece.source))
            drawImage(*part, piece.destination, fraction);
    }
}

// Recording.

void RecordingGraphicsContext::saveGraphicsState() {
    saved_.push_back(state_);
}

void RecordingGraphicsContext::restoreGraphicsState() {
    // A restore without a matching save leaves the state as it is.
    if (saved_.empty())
        return;
    state_ = saved_.back();
    saved_.pop_back();
}

// Offsets add up until a restore brings back the saved origin.
void RecordingGraphicsContext::translate(float dx, float dy) {
    state_.origin.x += dx;
    state_.origin.y += dy;
}

// The clip is stored already shifted by the origin, so a later translate does not move it. An
// unset clip means no limit, which is why the first rect is taken whole and later ones can only
// narrow it.
void RecordingGraphicsContext::clipToRect(Rect rect) {
    const Rect clip = moved(rect);
    state_.clip = state_.clip ? state_.clip->intersection(clip) : clip;
}

// Rebuilds the path element by element, since operations keep shifted coordinates that stay
// comparable across different origins. The line width is copied separately because it is not among
// the elements.
BezierPath RecordingGraphicsContext::moved(const BezierPath& path) const {
    BezierPath result;
    result.setLineWidth(path.lineWidth());
    const auto at = [this](Point p) { return Point{p.x + state_.origin.x, p.y + state_.origin.y}; };
    for (const BezierPath::Element& element : path.elements()) {
        switch (element.kind) {
        case BezierPath::Element::Kind::MoveTo:
            result.moveToPoint(at(element.point));
            break;
        case BezierPath::Element::Kind::LineTo:
            result.lineToPoint(at(element.point));
            break;
        case BezierPath::Element::Kind::Close:
            result.closePath();
            break;
        case BezierPath::Element::Kind::Arc:
            // A shift moves only the centre; radius, angles and direction stay the same.
            result.appendArcWithCenter(at(element.point), element.radius, element.startAngle, element.endAngle,
                                       element.clockwise);
            break;
        }
    }
    return result;
}

// Overwrites the clip and antialias fields, so callers need not set them. Copying them now keeps
// earlier entries unchanged when the state changes later.
void RecordingGraphicsContext::record(Operation operation) {
    operation.clip = state_.clip;
    operation.antialias = state_.antialias;
    operations_.push_back(std::move(operation));
}

void RecordingGraphicsContext::fillPath(const BezierPath& path) {
    Operation operation;
    operation.kind = Operation::Kind::Fill;
    operation.path = moved(path);
    // Bounds come from the shifted path, so rect and path share one coordinate system.
    operation.rect = operation.path.bounds();
    operation.color = state_.fill;
    record(std::move(operation));
}

void RecordingGraphicsContext::strokePath(const BezierPath& path) {
    Operation operation;
    operation.kind = Operation::Kind::Stroke;
    operation.path = moved(path);
    operation.rect = operation.path.bounds();
    operation.color = state_.stroke;
    record(std::move(operation));
}

void RecordingGraphicsContext::drawAttributedString(const AttributedString& text, Rect rect) {
    Operation operation;
    operation.kind = Operation::Kind::Text;
    operation.rect = moved(rect);
    operation.text = text.string();
    operation.attributedText = text;
    record(std::move(operation));
}

// Overrides the base version to record the line count too, which is lost once the layout becomes a
// single text. The rect is worked out as in the base, so the two must be changed together.
void RecordingGraphicsContext::drawTextLayout(const TextLayout& layout, Point topLeft) {
    const Rect used = layout.usedRect();
    const float width = layout.containerSize().width > 0 ? layout.containerSize().width : used.size.width;
    Operation operation;
    operation.kind = Operation::Kind::Text;
    operation.rect = moved(Rect::make(topLeft.x, topLeft.y - used.size.height, width, used.size.height));
    operation.attributedText = layout.attributedString().attributedSubstringFromRange(layout.characterRangeOfLines());
    operation.text = operation.attributedText.string();
    operation.lines = layout.numberOfLines();
    record(std::move(operation));
}

void RecordingGraphicsContext::drawImage(const Image& image, Rect rect, float fraction) {
    Operation operation;
    operation.kind = Operation::Kind::Image;
    operation.rect = moved(rect);
    // For images, the text field carries the location, which lets a reader tell which picture was
    // drawn.
    operation.text = image.location();
    operation.fraction = fraction;
    record(std::move(operation));
}

// The path is kept as given, not widened to the ring's band, and no colour is set.
void RecordingGraphicsContext::drawFocusRing(const BezierPath& path) {
    Operation operation;
    operation.kind = Operation::Kind::FocusRing;
    operation.path = moved(path);
    operation.rect = operation.path.bounds();
    record(std::move(operation));
}

// Returns copies in drawing order, which stay valid when more operations are recorded.
std::vector<RecordingGraphicsContext::Operation>
RecordingGraphicsContext::operationsOfKind(Operation::Kind kind) const {
    std::vector<Operation> found;
    std::copy_if(operations_.begin(), operations_.end(), std::back_inserter(found),
                 [kind](const Operation& operation) { return operation.kind == kind; });
    return found;
}

} // namespace mac
