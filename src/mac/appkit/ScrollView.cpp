/*
 * Scrolls a document by moving its view inside a clip view, and draws the border and scroller
 * around it. The scroll position is stored nowhere else: it is the document's frame origin,
 * negated. Every scroll goes through ClipView::scrollToPoint, which keeps the position in range,
 * and tile lays out the clip view again whenever the border, scroller or direction changes. The y
 * axis points up, so the top of a document is its largest scroll position.
 */
#include "mac/appkit/ScrollView.h"

#include <algorithm>

#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/Window.h"

namespace mac {

void ClipView::setDocumentView(const std::shared_ptr<View>& view) {
    if (const std::shared_ptr<View> old = document_.lock())
        old->removeFromSuperview();
    document_ = view;
    if (!view)
        return;
    addSubview(view);
    scrollToPoint({});
}

Point ClipView::scrollPoint() const {
    const std::shared_ptr<View> document = document_.lock();
    if (!document)
        return {};
    // A document whose origin is at (0, -120) is scrolled to y = 120.
    return Point{-document->frame().origin.x, -document->frame().origin.y};
}

void ClipView::scrollToPoint(Point point) {
    const std::shared_ptr<View> document = document_.lock();
    if (!document)
        return;
    const Size doc = document->frame().size;
    const Size clip = frame().size;
    // A 500 point high document in a 200 point clip scrolls from 0 to 300. The inner max gives a
    // document smaller than the clip the single position 0, and keeps the upper bound from falling
    // below the lower, which std::clamp does not allow.
    point.x = std::clamp(point.x, 0.0f, std::max(0.0f, doc.width - clip.width));
    point.y = std::clamp(point.y, 0.0f, std::max(0.0f, doc.height - clip.height));
    const Point before = scrollPoint();
    document->setFrameOrigin(Point{-point.x, -point.y});
    setNeedsDisplay(true);
    // A scroll that ends where it began still asks for a redraw but is not reported to the window.
    if (point == before)
        return;
    if (const std::shared_ptr<Window> window = this->window())
        window->noteChange();
}

Rect ClipView::documentVisibleRect() const {
    const std::shared_ptr<View> document = document_.lock();
    if (!document)
        return kZeroRect;
    return Rect{scrollPoint(), frame().size}.intersection(document->bounds());
}

ScrollView::ScrollView(Rect frame) : View(frame), clip_(std::make_shared<ClipView>(Rect{{}, frame.size})) {
    // The constructor cannot add a subview (no shared_from_this yet): tile adds it on first use.
}

void ScrollView::setDocumentView(const std::shared_ptr<View>& view) {
    // Comes first so that the clip view is in place and has its size before the document's
    // position is clamped against it.
    tile();
    clip_->setDocumentView(view);
    scrollToTop();
}

void ScrollView::setHasVerticalScroller(bool has) {
    verticalScroller_ = has;
    tile();
}

void ScrollView::setRightToLeft(bool rightToLeft) {
    if (rightToLeft_ == rightToLeft)
        return;
    rightToLeft_ = rightToLeft;
    tile();
    setNeedsDisplay(true);
}

void ScrollView::setBorderType(BorderType type) {
    borderType_ = type;
    tile();
}

float ScrollView::borderWidth() const {
    switch (borderType_) {
    case BorderType::NoBorder:
        return 0.0f;
    case BorderType::LineBorder:
    case BorderType::BezelBorder:
        return 1.0f;
    case BorderType::GrooveBorder:
        return 2.0f;
    }
    return 0.0f;
}

Size ScrollView::contentSize() const {
    const Size size = frame().size;
    const float border = 2 * borderWidth();
    return Size{std::max(0.0f, size.width - border - (verticalScroller_ ? kScrollerWidth : 0.0f)),
                std::max(0.0f, size.height - border)};
}

// Safe to repeat: the clip view is added only if it is not here yet. The scroll position is read
// before the new frame is set and then applied again, so that it is clamped to the new size.
void ScrollView::tile() {
    if (clip_->superview().get() != this)
        addSubview(clip_);
    const Point scrolled = clip_->scrollPoint();
    // A scroller on the left pushes the content right by its width; one on the right only narrows
    // it.
    const float scroller = verticalScroller_ && rightToLeft_ ? kScrollerWidth : 0.0f;
    clip_->setFrame(Rect{{borderWidth() + scroller, borderWidth()}, contentSize()});
    clip_->scrollToPoint(scrolled);
}

void ScrollView::scrollToTop() {
    const std::shared_ptr<View> document = documentView();
    if (!document)
        return;
    // 500 - 200 = 300 is the top of a 500 point document in a 200 point clip. A shorter document
    // gives a negative value, which scrollToPoint raises to 0.
    clip_->scrollToPoint(Point{clip_->scrollPoint().x, document->frame().size.height - clip_->frame().size.height});
}

void ScrollView::scrollLines(float lines, float lineHeight) {
    const Point at = clip_->scrollPoint();
    // Positive lines move towards the document's end: from y = 300, three lines of 14 points lead
    // to 258.
    clip_->scrollToPoint(Point{at.x, at.y - lines * lineHeight});
}

void ScrollView::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    if (borderType_ != BorderType::NoBorder) {
        context->setFillColor(Color::shadowColor());
        // One nested frame for each point of border, so a groove draws two, at insets 0 and 1.
        for (float inset = 0; inset < borderWidth(); ++inset)
            context->frameRect(bounds().insetBy(inset, inset));
    }
    if (!verticalScroller_)
        return;
    context->setFillColor(Color::colorWithCalibratedWhite(0.93));
    context->fillRect(verticalScrollerRect());
    const Rect knob = knobRect();
    if (knob.isEmpty())
        return;
    context->setFillColor(Color::knobColor());
    context->fillRect(knob);
}

bool View::scrollRectToVisible(Rect rect) {
    // Up to the document view of the nearest clip view, adding the origins on the way.
    std::shared_ptr<View> view = shared_from_this();
    for (std::shared_ptr<View> parent = superview(); parent; view = parent, parent = parent->superview()) {
        auto* clip = dynamic_cast<ClipView*>(parent.get());
        // A clip view counts only when the climb came through its document view; otherwise it is
        // passed like any other parent.
        if (!clip || clip->documentView() != view) {
            rect.origin.x += view->frame().origin.x;
            rect.origin.y += view->frame().origin.y;
            continue;
        }
        const Point from = clip->scrollPoint();
        const float height = clip->frame().size.height;
        float y = from.y;
        // With y = 100 and a height of 200, a rect from 350 to 370 moves y to 170. The test of the
        // lower edge comes second, so a rect taller than the clip shows its lower end.
        if (rect.maxY() > y + height)
            y = rect.maxY() - height;
        if (rect.minY() < y)
            y = rect.minY();
        if (y == from.y)
            return false;
        clip->scrollToPoint(Point{from.x, y});
        return true;
    }
    return false;
}

} // namespace mac
