// What the user does to a scroll view: the wheel, the knob and the track.

#include <algorithm>

#include "mac/appkit/ScrollView.h"

namespace mac {

float ScrollView::pageScroll() const {
    const float visible = clip_->frame().size.height;
    return visible > lineScroll_ ? visible - lineScroll_ : visible;
}

Rect ScrollView::verticalScrollerRect() const {
    if (!verticalScroller_)
        return kZeroRect;
    const Size size = frame().size;
    const float border = borderWidth();
    const float x = rightToLeft_ ? border : std::max(0.0f, size.width - border - kScrollerWidth);
    return Rect::make(x, border, std::min(kScrollerWidth, size.width), std::max(0.0f, size.height - 2 * border));
}

Rect ScrollView::knobRect() const {
    const std::shared_ptr<View> document = documentView();
    const Rect track = verticalScrollerRect();
    if (!document || track.isEmpty())
        return kZeroRect;
    const float docHeight = document->frame().size.height;
    const float clipHeight = clip_->frame().size.height;
    if (docHeight <= clipHeight)
        return kZeroRect;
    // The knob's share of the track is the visible share of the document, placed as the visible part is.
    const float knobHeight = track.size.height * clipHeight / docHeight;
    const float knobY = track.minY() + track.size.height * clip_->scrollPoint().y / docHeight;
    return Rect::make(track.minX() + 3, knobY, std::max(0.0f, track.size.width - 6), knobHeight);
}

bool ScrollView::scrollWheel(const Event& event) {
    const float unit = event.hasPreciseScrollingDeltas ? 1.0f : lineScroll_;
    const Point before = clip_->scrollPoint();
    clip_->scrollToPoint(Point{before.x - event.scrollingDeltaX * unit, before.y + event.scrollingDeltaY * unit});
    if (clip_->scrollPoint() == before)
        return View::scrollWheel(event);
    setNeedsDisplay(true);
    return true;
}

void ScrollView::mouseDown(const Event& event) {
    draggingKnob_ = false;
    const Point point = convertPointFromWindow(event.location);
    const Rect track = verticalScrollerRect();
    const Rect knob = knobRect();
    if (knob.isEmpty() || point.x < track.minX() || point.x >= track.maxX())
        return;
    const Point at = clip_->scrollPoint();
    if (point.y >= knob.maxY()) {
        clip_->scrollToPoint(Point{at.x, at.y + pageScroll()});
    } else if (point.y < knob.minY()) {
        clip_->scrollToPoint(Point{at.x, at.y - pageScroll()});
    } else {
        draggingKnob_ = true;
        dragStartY_ = point.y;
        dragStartScroll_ = at.y;
    }
    setNeedsDisplay(true);
}

void ScrollView::mouseDragged(const Event& event) {
    if (draggingKnob_)
        dragKnobTo(convertPointFromWindow(event.location));
}

void ScrollView::mouseUp(const Event& event) {
    if (!draggingKnob_)
        return;
    dragKnobTo(convertPointFromWindow(event.location));
    draggingKnob_ = false;
}

void ScrollView::dragKnobTo(Point point) {
    const std::shared_ptr<View> document = documentView();
    const Rect knob = knobRect();
    // The document may have shrunk to fit while the knob was held.
    if (!document || knob.isEmpty()) {
        draggingKnob_ = false;
        return;
    }
    // The knob travels the track less its own height while the document travels its height less the clip's.
    const float knobTravel = verticalScrollerRect().size.height - knob.size.height;
    const float documentTravel = document->frame().size.height - clip_->frame().size.height;
    const float y = dragStartScroll_ + (point.y - dragStartY_) * documentTravel / knobTravel;
    clip_->scrollToPoint(Point{clip_->scrollPoint().x, y});
    setNeedsDisplay(true);
}

} // namespace mac
