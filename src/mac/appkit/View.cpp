#include "mac/appkit/View.h"

#include "mac/NotificationCenter.h"
#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/Window.h"

#include <algorithm>
#include <atomic>

namespace mac {

int View::addTrackingRect(Rect rect, bool assumeInside) {
    static std::atomic<int> lastTag{0};
    const int tag = ++lastTag;
    trackingRects_.push_back({tag, rect, assumeInside});
    return tag;
}

void View::removeTrackingRect(int tag) {
    std::erase_if(trackingRects_, [tag](const TrackingRect& tracking) { return tracking.tag == tag; });
}

void View::resizeSubviewsWithOldSize(Size old) {
    if (!autoresizesSubviews_)
        return;
    const Size size = frame_.size;
    const float dw = size.width - old.width;
    const float dh = size.height - old.height;
    const std::vector<std::shared_ptr<View>> subviews = subviews_;
    for (const std::shared_ptr<View>& subview : subviews) {
        const unsigned mask = subview->autoresizingMask_;
        if (mask == kViewNotSizable)
            continue;
        Rect resized = subview->frame_;
        if (mask & kViewWidthSizable)
            resized.size.width = std::max(0.0f, resized.size.width + dw);
        else if (mask & kViewMinXMargin)
            resized.origin.x += dw;
        if (mask & kViewHeightSizable)
            resized.size.height = std::max(0.0f, resized.size.height + dh);
        else if (mask & kViewMinYMargin)
            resized.origin.y += dh;
        subview->setFrame(resized);
    }
}

void View::setFrame(Rect frame) {
    if (frame == frame_)
        return;
    // The place the view leaves shows what is beneath it again.
    noteChangeInWindow();
    const Size oldSize = frame_.size;
    frame_ = frame;
    if (oldSize != frame.size)
        resizeSubviewsWithOldSize(oldSize);
    if (postsFrameChanges_)
        NotificationCenter::defaultCenter().post(
            Notification{kViewFrameDidChangeNotification, static_cast<const View*>(this), {}, this});
}

void View::addSubview(const std::shared_ptr<View>& view) {
    if (!view || view.get() == this || isDescendantOf(*view))
        return;
    view->removeFromSuperview();
    view->superview_ = weak_from_this();
    subviews_.push_back(view);
    if (const std::shared_ptr<Window> window = this->window())
        window->noteChange();
}

void View::setNeedsDisplay(bool needsDisplay) {
    needsDisplay_ = needsDisplay;
    if (needsDisplay)
        noteChangeInWindow();
}

void View::noteChangeInWindow() const {
    const std::shared_ptr<Window> window = this->window();
    if (!window)
        return;
    // The frame in the content's coordinates: each superview's origin added up to the content view's.
    Rect rect = frame_;
    for (std::shared_ptr<View> superview = superview_.lock(); superview; superview = superview->superview_.lock())
        rect = rect.offsetBy(superview->frame_.origin.x, superview->frame_.origin.y);
    window->noteChangeInRect(rect);
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    // Only the view's own rect shows the change: its subviews are drawn within it, and the native widgets inside it
    // are shown or hidden with it when the peer places them again.
    noteChangeInWindow();
}

void View::removeFromSuperview() {
    const std::shared_ptr<View> superview = superview_.lock();
    superview_.reset();
    if (!superview)
        return;
    // The superview's list may hold the last reference to this view.
    const std::shared_ptr<View> keepAlive = shared_from_this();
    std::erase_if(superview->subviews_, [this](const std::shared_ptr<View>& view) { return view.get() == this; });
    if (const std::shared_ptr<Window> window = superview->window())
        window->viewLeftWindow(*this);
}

// The chain is walked with plain pointers: a view that is still some view's superview is alive, and a view
// that was never shared (a stack view in a test) has no shared_from_this to give.
bool View::isDescendantOf(const View& view) const {
    for (const View* current = this; current; current = current->superview_.lock().get()) {
        if (current == &view)
            return true;
    }
    return false;
}

std::shared_ptr<Window> View::window() const {
    const View* current = this;
    while (const View* superview = current->superview_.lock().get())
        current = superview;
    return current->window_.lock();
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* current = this; current; current = current->superview_.lock().get()) {
        if (current->hidden_)
            return true;
    }
    return false;
}

std::optional<Rect> View::focusRingClipInWindow() const {
    for (std::shared_ptr<View> current = superview(); current; current = current->superview()) {
        if (dynamic_cast<const ClipView*>(current.get())) {
            const Rect origin = current->frameInWindow();
            return current->visibleRect().offsetBy(origin.origin.x, origin.origin.y);
        }
    }
    return std::nullopt;
}

Rect View::frameInWindow() const {
    Rect rect = frame_;
    for (std::shared_ptr<View> current = superview(); current; current = current->superview()) {
        if (!current->superview())
            break; // the content view's own frame is the window's content rect
        rect.origin.x += current->frame_.origin.x;
        rect.origin.y += current->frame_.origin.y;
    }
    return rect;
}

} // namespace mac

namespace mac {

Rect View::visibleRect() const {
    if (isHiddenOrHasHiddenAncestor())
        return kZeroRect;
    // The bounds, then each superview's bounds moved into this view's coordinates.
    Rect visible = bounds();
    float dx = 0, dy = 0;
    for (const View* current = this; current;) {
        const std::shared_ptr<View> superview = current->superview_.lock();
        if (!superview)
            break;
        dx += current->frame_.origin.x;
        dy += current->frame_.origin.y;
        visible = visible.intersection(superview->bounds().offsetBy(-dx, -dy));
        current = superview.get();
    }
    return visible;
}

void View::drawRect(Rect) {}

void View::display() {
    if (GraphicsContext* context = GraphicsContext::currentContext())
        displayInContext(*context);
}

void View::displayInContext(GraphicsContext& context) {
    if (hidden_)
        return;
    context.saveGraphicsState();
    context.translate(frame_.origin.x, frame_.origin.y);
    // Outside the part being drawn again neither the view nor its subviews (clipped to it) can change a pixel.
    const std::optional<Rect> drawn = context.clipBounds();
    if (drawn && drawn->intersection(bounds()).isEmpty()) {
        context.restoreGraphicsState();
        return;
    }
    // A part being drawn that lies inside the bounds is clipped to them already (the views around a progress bar
    // drawn again on its own).
    if (!drawn || !bounds().contains(*drawn))
        context.clipToRect(bounds());
    drawRect(bounds());
    needsDisplay_ = false;
    // Drawing may change the tree; the snapshot keeps every subview alive while it draws. A subview wholly
    // outside the part being drawn is passed over before its state is saved and moved to.
    const std::vector<std::shared_ptr<View>> subviews = subviews_;
    const std::optional<Rect> clip = context.clipBounds();
    for (const std::shared_ptr<View>& subview : subviews) {
        if (clip && clip->intersection(subview->frame()).isEmpty())
            continue;
        subview->displayInContext(context);
    }
    context.restoreGraphicsState();
}

} // namespace mac

namespace mac {

bool View::performKeyEquivalent(const Event& event) {
    const std::vector<std::shared_ptr<View>> subviews = subviews_;
    for (const std::shared_ptr<View>& subview : subviews) {
        if (!subview->isHidden() && subview->performKeyEquivalent(event))
            return true;
    }
    return false;
}

std::shared_ptr<View> View::hitTest(Point point) {
    if (hidden_)
        return nullptr;
    if (point.x < frame_.minX() || point.x >= frame_.maxX() || point.y < frame_.minY() || point.y >= frame_.maxY())
        return nullptr;
    const Point inside{point.x - frame_.origin.x, point.y - frame_.origin.y};
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (std::shared_ptr<View> hit = (*it)->hitTest(inside))
            return hit;
    }
    return shared_from_this();
}

bool View::scrollWheel(const Event& event) {
    const std::shared_ptr<View> superview = superview_.lock();
    return superview && superview->scrollWheel(event);
}

Point View::convertPointFromWindow(Point point) const {
    const Rect frame = frameInWindow();
    return superview() ? Point{point.x - frame.origin.x, point.y - frame.origin.y} : point;
}

} // namespace mac
