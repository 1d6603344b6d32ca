#include "mac/appkit/Window.h"

#include "mac/NotificationCenter.h"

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
        viewLeftWindow(*contentView_);
    }
    contentView_ = std::move(view);
    if (!contentView_)
        return;
    contentView_->removeFromSuperview();
    contentView_->window_ = weak_from_this();
    contentView_->setFrame(Rect{{}, frame_.size});
}

void Window::makeKeyAndOrderFront() {
    visible_ = true;
    key_ = true;
}

void Window::close() {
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
    context->saveGraphicsState();
    context->setFillColor(backgroundColor_);
    context->fillRect(Rect{{}, frame_.size});
    context->restoreGraphicsState();
    if (contentView_)
        contentView_->displayInContext(*context);
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& view) {
    if (view && view->window().get() != this)
        return false;
    const std::shared_ptr<View> current = firstResponder_.lock();
    if (current == view)
        return true;
    if (current && !current->resignFirstResponder())
        return false;
    firstResponder_.reset();
    if (view && view->becomeFirstResponder())
        firstResponder_ = view;
    noteChange();
    return true;
}

bool Window::keyDown(const Event& event) {
    const bool pressesDefault = event.characters.size() == 1 && (event.characters[0] == kEnterCharacter ||
                                                                 event.characters[0] == kCarriageReturnCharacter);
    if (pressesDefault) {
        const std::shared_ptr<View> button = defaultButton_.lock();
        if (button && button->window().get() == this && !button->isHiddenOrHasHiddenAncestor()) {
            button->performClick();
            return true;
        }
    }
    if (contentView_ && contentView_->performKeyEquivalent(event))
        return true;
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
    const std::shared_ptr<Window> self = weak_from_this().lock();
    if (sheet_)
        return;
    switch (event.type) {
    case Event::Type::KeyDown:
        keyDown(event);
        break;
    case Event::Type::KeyUp:
        break;
    case Event::Type::LeftMouseDown:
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
        if (const std::shared_ptr<View> view = std::move(mouseView_))
            view->mouseUp(event);
        break;
    case Event::Type::MouseMoved:
        pointerMoved(event.location);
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

void Window::recalculateKeyViewLoop() {
    std::vector<std::shared_ptr<View>> views;
    if (contentView_)
        collectKeyViews(contentView_, views);
    // Top edge first (y grows upwards), then the left edge.
    std::stable_sort(views.begin(), views.end(), [](const std::shared_ptr<View>& a, const std::shared_ptr<View>& b) {
        const Rect ra = a->frameInWindow();
        const Rect rb = b->frameInWindow();
        if (ra.maxY() != rb.maxY())
            return ra.maxY() > rb.maxY();
        return ra.minX() < rb.minX();
    });
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->setNextKeyView(views[(i + 1) % views.size()]);
    initialFirstResponder_ = views.empty() ? std::weak_ptr<View>() : std::weak_ptr<View>(views.front());
}

void Window::viewLeftWindow(const View& view) {
    const auto inside = [&view](const std::weak_ptr<View>& weak) {
        const std::shared_ptr<View> held = weak.lock();
        return held && held->isDescendantOf(view);
    };
    if (inside(firstResponder_))
        firstResponder_.reset();
    if (inside(defaultButton_))
        defaultButton_.reset();
    noteChange();
}

} // namespace mac

// The pointer: tracking rects, cursor rects and tool tips.

namespace mac {

namespace {

bool rectContains(Rect rect, Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

struct Crossing {
    std::shared_ptr<View> view;
    int tag;
    bool entered;
};

} // namespace

void Window::mouseLeftWindow() {
    pointerMoved(std::nullopt);
}

void Window::pointerMoved(std::optional<Point> location) {
    mouseLocation_ = location;
    std::vector<Crossing> crossings;
    std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
        if (!view->trackingRects_.empty()) {
            const Rect visible = view->visibleRect();
            const std::optional<Point> inView =
                location ? std::optional<Point>(view->convertPointFromWindow(*location)) : std::nullopt;
            for (TrackingRect& tracking : view->trackingRects_) {
                const bool inside = inView && rectContains(tracking.rect.intersection(visible), *inView);
                if (inside != tracking.inside) {
                    tracking.inside = inside;
                    crossings.push_back({view, tracking.tag, inside});
                }
            }
        }
        for (const std::shared_ptr<View>& subview : view->subviews())
            visit(subview);
    };
    if (contentView_)
        visit(contentView_);
    // Every rect left is told before any rect entered, so a view moving between two of its rects ends inside.
    std::stable_partition(crossings.begin(), crossings.end(), [](const Crossing& c) { return !c.entered; });
    for (const Crossing& crossing : crossings) {
        Event event = Event::mouseEventWithType(crossing.entered ? Event::Type::MouseEntered : Event::Type::MouseExited,
                                                location.value_or(Point{}), windowNumber_);
        event.trackingNumber = crossing.tag;
        if (crossing.entered)
            crossing.view->mouseEntered(event);
        else
            crossing.view->mouseExited(event);
    }

    Cursor cursor = Cursor::arrowCursor();
    std::shared_ptr<View> hit = location && contentView_ ? contentView_->hitTest(*location) : nullptr;
    for (bool found = false; hit && !found; hit = hit->superview()) {
        hit->discardCursorRects();
        hit->resetCursorRects();
        const Point inView = hit->convertPointFromWindow(*location);
        for (auto it = hit->cursorRects().rbegin(); it != hit->cursorRects().rend(); ++it) {
            if (rectContains(it->rect, inView)) {
                cursor = it->cursor;
                found = true;
                break;
            }
        }
    }
    if (cursor != cursor_ || Cursor::currentCursor() != cursor) {
        cursor_ = cursor;
        cursor.set();
    }
}

std::string Window::toolTipAtPoint(Point point) const {
    for (std::shared_ptr<View> view = contentView_ ? contentView_->hitTest(point) : nullptr; view;
         view = view->superview()) {
        if (!view->toolTip().empty())
            return view->toolTip();
    }
    return {};
}

} // namespace mac
