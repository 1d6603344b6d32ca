/*
 * Keeps a window's frame, focus and content view, and routes events to its views. Frame changes go
 * through setFrame, which resizes the content view before the delegate and the notification centre
 * hear of it. Input enters at sendEvent: monitors see the event, an attached sheet stops it, a
 * tracker may take it, and only then do the key and mouse branches run. The window owns its
 * content view and the view under a mouse press; focus and default button are weak, so they are
 * locked and checked at each use.
 */
#include "mac/appkit/Window.h"

#include "mac/appkit/Application.h"

#include <cmath>

#include "mac/NotificationCenter.h"
#include "mac/appkit/Screen.h"

#include "mac/appkit/GraphicsContext.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace mac {

namespace {

int nextWindowNumber() {
    static std::atomic<int> counter{0};
    return ++counter;
}

// Walks depth first, a parent before its subviews. A hidden view ends its whole branch. This order
// also settles ties in the stable sort of recalculateKeyViewLoop.
void collectKeyViews(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& views) {
    if (view->isHidden())
        return;
    if (view->acceptsFirstResponder())
        views.push_back(view);
    for (const std::shared_ptr<View>& subview : view->subviews())
        collectKeyViews(subview, views);
}

} // namespace

std::shared_ptr<Window> Window::create(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer) {
    auto window = std::make_shared<Window>(contentRect, styleMask, backing, defer);
    // Done after construction because setContentView uses weak_from_this, which is empty until a
    // shared_ptr owns the window.
    window->setContentView(std::make_shared<View>(Rect{{}, contentRect.size}));
    return window;
}

Window::Window(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer)
    : windowNumber_(nextWindowNumber()), styleMask_(styleMask), backing_(backing), deferred_(defer),
      frame_(contentRect) {}

Window::~Window() {
    if (contentView_)
        contentView_->window_.reset();
}

void Window::setFrame(Rect frame) {
    // Both comparisons must precede the assignment to frame_. A pure move posts only the move
    // notification, and a resize at the same origin only the resize one.
    const bool resized = frame.size != frame_.size;
    const bool moved = frame.origin != frame_.origin;
    frame_ = frame;
    if (contentView_)
        contentView_->setFrame(Rect{{}, frame.size});
    if (const std::shared_ptr<WindowDelegate> delegate = delegate_.lock(); delegate && resized)
        delegate->windowDidResize(*this);
    if (moved)
        NotificationCenter::defaultCenter().post(kWindowDidMoveNotification, static_cast<const Window*>(this));
    if (resized)
        NotificationCenter::defaultCenter().post(kWindowDidResizeNotification, static_cast<const Window*>(this));
}

void Window::setContentSize(Size size) {
    setFrame(Rect{frame_.origin, size});
}

void Window::setContentView(std::shared_ptr<View> view) {
    if (contentView_) {
        contentView_->window_.reset();
        // Runs while contentView_ still owns the old view, so the reference stays valid. It drops
        // a focus or default button inside that view, and it is also what reports the change when
        // the new view is null.
        viewLeftWindow(*contentView_);
    }
    contentView_ = std::move(view);
    if (!contentView_)
        return;
    contentView_->removeFromSuperview();
    contentView_->window_ = weak_from_this();
    contentView_->setFrame(Rect{{}, frame_.size});
    noteChange();
}

void Window::makeKeyAndOrderFront() {
    visible_ = true;
    if (canBecomeKeyWindow())
        key_ = true;
}

void Window::center() {
    const std::optional<Screen> screen = Screen::screenForWindows();
    if (!screen)
        return;
    const Rect visible = screen->visibleFrame;
    Rect frame = frame_;
    // Rounding down keeps the offset whole: a visible width of 1440 and a window width of 801 give
    // 319, not 319.5.
    frame.origin.x = visible.origin.x + std::floor((visible.size.width - frame.size.width) / 2);
    frame.origin.y = visible.origin.y + std::floor((visible.size.height - frame.size.height) / 2);
    // Centring a window larger than the screen gives a negative offset, which the constraint then
    // corrects.
    setFrame(constrainFrameRect(frame));
}

Rect Window::constrainFrameRect(Rect frame) const {
    const std::optional<Screen> screen = Screen::screenForWindows();
    if (!screen)
        return frame;
    const Rect visible = screen->visibleFrame;
    // Right and top edges first, then left and bottom: a frame too large for the screen ends with its left edge
    // at the screen's left and its top at the screen's top.
    frame.origin.x = std::max(std::min(frame.origin.x, visible.maxX() - frame.size.width), visible.minX());
    // The lower bound is applied first so that the top edge wins. With a visible y range of 0 to
    // 800 and a height of 1000, y ends at -200: the top sits at 800 and the bottom hangs below the
    // screen.
    frame.origin.y = std::min(std::max(frame.origin.y, visible.minY()), visible.maxY() - frame.size.height);
    return frame;
}

// Repeats Window::create because that one constructs a plain Window, without the panel's
// canBecomeKeyWindow override.
std::shared_ptr<Panel> Panel::create(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer) {
    auto panel = std::make_shared<Panel>(contentRect, styleMask, backing, defer);
    panel->setContentView(std::make_shared<View>(Rect{{}, contentRect.size}));
    return panel;
}

void Window::close() {
    // The delegate and the observers run while the window still counts as visible and key; the
    // flags drop only afterwards. The delegate is not asked for consent here, only in
    // performClose.
    if (const std::shared_ptr<WindowDelegate> delegate = delegate_.lock())
        delegate->windowWillClose(*this);
    NotificationCenter::defaultCenter().post(kWindowWillCloseNotification, static_cast<const Window*>(this));
    visible_ = false;
    key_ = false;
}

bool Window::performClose() {
    if (const std::shared_ptr<WindowDelegate> delegate = delegate_.lock();
        delegate && !delegate->windowShouldClose(*this))
        return false;
    close();
    return true;
}

void Window::display() {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    // The saved state keeps the background colour from carrying over into the views' drawing.
    context->saveGraphicsState();
    context->setFillColor(backgroundColor_);
    context->fillRect(Rect{{}, frame_.size});
    context->restoreGraphicsState();
    if (contentView_) {
        contentView_->displayInContext(*context);
        drawFocusRings(*context);
    }
}

// Gives no view without a responder, one when the responder has no separate host, and two
// otherwise.
std::vector<std::shared_ptr<View>> Window::viewsShowingTheFocus() const {
    std::vector<std::shared_ptr<View>> views;
    const std::shared_ptr<View> responder = firstResponder_.lock();
    if (!responder)
        return views;
    // The view that stands for the responder first (a scroll view for the list inside it), then the responder.
    if (const std::shared_ptr<View> host = responder->focusRingHost(); host && host != responder)
        views.push_back(host);
    views.push_back(responder);
    return views;
}

void Window::drawFocusRings(GraphicsContext& context) {
    // Beneath a sheet the window does not have the keyboard: its popup layer covers the focus too.
    const std::shared_ptr<View> responder = firstResponder_.lock();
    if (!responder || sheet_)
        return;
    for (const std::shared_ptr<View>& view : viewsShowingTheFocus()) {
        FocusRingPainter* painter = view->focusRingPainter();
        // A host need not have a painter, and a weakly held responder may have moved to another
        // window or been hidden since it took the focus.
        if (!painter || view->window().get() != this || view->isHiddenOrHasHiddenAncestor())
            continue;
        const Rect frame = view->frameInWindow();
        context.saveGraphicsState();
        // The clip is in window coordinates, so it has to be set before the translation, after
        // which the painter draws with the view's origin at zero.
        if (const std::optional<Rect> clip = view->focusRingClipInWindow())
            context.clipToRect(*clip);
        context.translate(frame.origin.x, frame.origin.y);
        painter->drawFocusRing(*responder, context);
        context.restoreGraphicsState();
    }
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& view) {
    if (view && view->window().get() != this)
        return false;
    const std::shared_ptr<View> current = firstResponder_.lock();
    // Asking for the current responder again succeeds without a resign and become round; so does
    // null when the window already has the focus.
    if (current == view)
        return true;
    if (current && !current->resignFirstResponder())
        return false;
    // Cleared before the new view is asked, so a refusal leaves the focus with the window. The
    // method still answers true then, because the old responder did give it up.
    firstResponder_.reset();
    if (view && view->becomeFirstResponder())
        firstResponder_ = view;
    // Only the views that show the focus change: the one that lost it and the one that took it, each with the
    // view that draws its ring, and the ring around each. The peer is told all the same, so native widgets follow
    // the focus.
    for (const std::shared_ptr<View>& shown : {current, firstResponder_.lock()}) {
        if (!shown)
            continue;
        for (const std::shared_ptr<View>& view : {shown, shown->focusRingHost()}) {
            if (!view || view->window().get() != this)
                continue;
            view->setNeedsDisplay(true);
            // The negative inset grows the rect by the ring's width on each side, so a ring lying
            // outside the view's frame is redrawn or erased too.
            noteChangeInRect(view->frameInWindow().insetBy(-kFocusRingWidth, -kFocusRingWidth));
        }
    }
    if (changeObserver_)
        changeObserver_();
    return true;
}

bool Window::keyDown(const Event& event) {
    const bool pressesDefault = event.characters.size() == 1 && (event.characters[0] == kEnterCharacter ||
                                                                 event.characters[0] == kCarriageReturnCharacter);
    if (pressesDefault) {
        if (const std::shared_ptr<View> focused = firstResponder_.lock(); focused && focused->takesReturnKey()) {
            focused->keyDown(event);
            return true;
        }
        const std::shared_ptr<View> button = defaultButton_.lock();
        // A default button that is hidden or in another window is passed over, and Return goes on
        // through the steps below like any other key.
        if (button && button->window().get() == this && !button->isHiddenOrHasHiddenAncestor()) {
            button->performClick();
            return true;
        }
    }
    // Key equivalents are tried in the window's views, then in the application, and both before
    // Tab and the responder, so a key that triggers one does not also reach the focused view as
    // typing.
    if (contentView_ && contentView_->performKeyEquivalent(event))
        return true;
    if (Application::shared().performKeyEquivalent(event))
        return true;
    // The loop's answer is final: if no view accepts the focus, Tab is reported as unhandled and
    // not given to the responder.
    if (event.characters == std::string(1, kTabCharacter))
        return selectNextKeyView();
    if (event.characters == std::string(1, kBackTabCharacter))
        return selectPreviousKeyView();
    if (const std::shared_ptr<View> responder = firstResponder_.lock()) {
        responder->keyDown(event);
        return true;
    }
    return false;
}

void Window::sendEvent(const Event& event) {
    // Never read again; it only holds the window alive through the handlers. For a window no
    // shared_ptr owns it is null, with no exception.
    const std::shared_ptr<Window> self = weak_from_this().lock();
    showToLocalMonitors(event);
    if (sheet_)
        return;
    if (tracker_ && (event.mask() & trackerMask_)) {
        // The press is over, so later drags must not reach the view that took the mouse-down. That
        // view gets no mouseUp.
        if (event.type == Event::Type::LeftMouseUp)
            mouseView_.reset();
        // The tracker may replace or end itself: call a copy.
        const EventTracker tracker = tracker_;
        // A false answer ends whichever tracker is set by now, so one that installs a successor
        // from inside its call must answer true.
        if (!tracker(event))
            endEventTracking();
        return;
    }
    switch (event.type) {
    case Event::Type::KeyDown:
        keyDown(event);
        break;
    case Event::Type::KeyUp:
        break;
    case Event::Type::LeftMouseDown:
        // A press that hits no view stores null, and the drags and mouse-up that follow then go to
        // no view, even if the pointer crosses one.
        mouseView_ = contentView_ ? contentView_->hitTest(event.location) : nullptr;
        if (mouseView_)
            mouseView_->mouseDown(event);
        break;
    case Event::Type::LeftMouseDragged:
        pointerMoved(event.location);
        if (mouseView_)
            mouseView_->mouseDragged(event);
        break;
    case Event::Type::LeftMouseUp:
        // The move empties mouseView_ before the handler runs, so an event sent from inside it
        // finds no press in progress, while the local reference keeps the view alive.
        if (const std::shared_ptr<View> view = std::move(mouseView_))
            view->mouseUp(event);
        break;
    case Event::Type::MouseMoved:
        pointerMoved(event.location);
        if (!acceptsMouseMoved_)
            break;
        if (const std::shared_ptr<View> view = contentView_ ? contentView_->hitTest(event.location) : nullptr)
            view->mouseMoved(event);
        break;
    case Event::Type::MouseEntered:
    case Event::Type::MouseExited:
        break;
    case Event::Type::ScrollWheel:
        if (const std::shared_ptr<View> view = contentView_ ? contentView_->hitTest(event.location) : nullptr)
            view->scrollWheel(event);
        break;
    }
}

void Window::trackEvents(unsigned mask, EventTracker tracker) {
    trackerMask_ = mask;
    tracker_ = std::move(tracker);
}

void Window::endEventTracking() {
    trackerMask_ = 0;
    tracker_ = nullptr;
}

void Window::recalculateKeyViewLoop() {
    std::vector<std::shared_ptr<View>> views;
    if (contentView_)
        collectKeyViews(contentView_, views);
    // Top edge first (y grows upwards), then the left edge.
    std::stable_sort(views.begin(), views.end(), [](const std::shared_ptr<View>& a, const std::shared_ptr<View>& b) {
        const Rect ra = a->frameInWindow();
        const Rect rb = b->frameInWindow();
        // A view at y 100 with height 20 has its top at 120 and precedes one at y 105 with height
        // 10, whose top is 115. The left edge counts only when the tops are exactly equal.
        if (ra.maxY() != rb.maxY())
            return ra.maxY() > rb.maxY();
        return ra.minX() < rb.minX();
    });
    // Three views link 0 to 1, 1 to 2 and 2 back to 0; a single view links to itself. Views left
    // out keep the link they had.
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->setNextKeyView(views[(i + 1) % views.size()]);
    initialFirstResponder_ = views.empty() ? std::weak_ptr<View>() : std::weak_ptr<View>(views.front());
}

void Window::viewLeftWindow(const View& view) {
    const auto inside = [&view](const std::weak_ptr<View>& weak) {
        const std::shared_ptr<View> held = weak.lock();
        return held && held->isDescendantOf(view);
    };
    // The focus is dropped without resignFirstResponder, so a departing view cannot refuse. A
    // reference that has already expired counts as outside.
    if (inside(firstResponder_))
        firstResponder_.reset();
    if (inside(defaultButton_))
        defaultButton_.reset();
    noteChange();
}

} // namespace mac
