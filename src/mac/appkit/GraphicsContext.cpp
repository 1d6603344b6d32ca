#include "mac/appkit/GraphicsContext.h"

#include "mac/appkit/RecordingGraphicsContext.h"

#include <algorithm>

namespace mac {

namespace {

thread_local GraphicsContext* currentContextOfThread = nullptr;

} // namespace

GraphicsContext* GraphicsContext::currentContext() {
    return currentContextOfThread;
}

void GraphicsContext::setCurrentContext(GraphicsContext* context) {
    currentContextOfThread = context;
}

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
    const float width = layout.containerSize().width > 0 ? layout.containerSize().width : used.size.width;
    drawAttributedString(layout.attributedString().attributedSubstringFromRange(layout.characterRangeOfLines()),
                         Rect::make(topLeft.x, topLeft.y - used.size.height, width, used.size.height));
}

// Recording.

void RecordingGraphicsContext::saveGraphicsState() {
    saved_.push_back(state_);
}

void RecordingGraphicsContext::restoreGraphicsState() {
    if (saved_.empty())
        return;
    state_ = saved_.back();
    saved_.pop_back();
}

void RecordingGraphicsContext::translate(float dx, float dy) {
    state_.origin.x += dx;
    state_.origin.y += dy;
}

void RecordingGraphicsContext::clipToRect(Rect rect) {
    const Rect clip = moved(rect);
    state_.clip = state_.clip ? state_.clip->intersection(clip) : clip;
}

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
            result.appendArcWithCenter(at(element.point), element.radius, element.startAngle, element.endAngle,
                                       element.clockwise);
            break;
        }
    }
    return result;
}

void RecordingGraphicsContext::record(Operation operation) {
    operation.clip = state_.clip;
    operation.antialias = state_.antialias;
    operations_.push_back(std::move(operation));
}

void RecordingGraphicsContext::fillPath(const BezierPath& path) {
    Operation operation;
    operation.kind = Operation::Kind::Fill;
    operation.path = moved(path);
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
    operation.text = image.location();
    operation.fraction = fraction;
    record(std::move(operation));
}

void RecordingGraphicsContext::drawFocusRing(const BezierPath& path) {
    Operation operation;
    operation.kind = Operation::Kind::FocusRing;
    operation.path = moved(path);
    operation.rect = operation.path.bounds();
    record(std::move(operation));
}

std::vector<RecordingGraphicsContext::Operation>
RecordingGraphicsContext::operationsOfKind(Operation::Kind kind) const {
    std::vector<Operation> found;
    std::copy_if(operations_.begin(), operations_.end(), std::back_inserter(found),
                 [kind](const Operation& operation) { return operation.kind == kind; });
    return found;
}

} // namespace mac
