// The pointer over a window's content: tracking rects entered and left, the cursor of the cursor rects under it
// and the tool tip of the view under it; the process-wide monitors that see the events every window is sent.

#include "mac/appkit/Window.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace mac {

namespace {

// The right and top edges are outside: a rect from x 0 to 10 holds 0 but not 10, so two rects that
// share an edge never both hold one point, and an empty rect holds none.
bool pointerRectContains(Rect rect, Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

struct LocalMonitor {
    int token;
    unsigned mask;
    Window::EventMonitor monitor;
};

std::vector<LocalMonitor>& localMonitors() {
    static std::vector<LocalMonitor> monitors;
    return monitors;
}

// Crossings are gathered first and told later. The shared pointer keeps the view alive until then,
// and the tag is a copy, so a handler may change the view's tracking rects.
struct TrackingCrossing {
    std::shared_ptr<View> view;
    int tag;
    bool entered;
};

} // namespace

// Tokens count up from 1 and are not reused after a removal, so an old token cannot take away a
// newer monitor.
int Window::addLocalMonitor(unsigned mask, EventMonitor monitor) {
    static int lastToken = 0;
    localMonitors().push_back({++lastToken, mask, std::move(monitor)});
    return lastToken;
}

void Window::removeLocalMonitor(int token) {
    auto& monitors = localMonitors();
    monitors.erase(std::remove_if(monitors.begin(), monitors.end(),
                                  [token](const LocalMonitor& monitor) { return monitor.token == token; }),
                   monitors.end());
}

// Works on a copy of the list, so a handler that changes the list does not upset the loop. Before
// each call the token is looked up in the list as it now stands, which skips a monitor that an
// earlier one removed.
void Window::showToLocalMonitors(const Event& event) {
    // A monitor may add or remove monitors: the ones there when the event came are shown it, while they last.
    const std::vector<LocalMonitor> monitors = localMonitors();
    for (const LocalMonitor& monitor : monitors) {
        if (!(monitor.mask & event.mask()))
            continue;
        const auto& current = localMonitors();
        if (std::any_of(current.begin(), current.end(),
                        [&monitor](const LocalMonitor& held) { return held.token == monitor.token; }))
            monitor.monitor(*this, event);
    }
}

void Window::mouseLeftWindow() {
    pointerMoved(std::nullopt);
}

// Runs in two steps: the tracking rects are compared with their stored inside flags and the
// changes told, then the cursor is chosen from the view hit. Without a location no rect counts as
// inside, so those entered before get their exit, and the cursor falls back to the arrow.
void Window::pointerMoved(std::optional<Point> location) {
    mouseLocation_ = location;
    std::vector<TrackingCrossing> crossings;
    std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
        if (!view->trackingRects_.empty()) {
            const Rect visible = view->visibleRect();
            const std::optional<Point> inView =
                location ? std::optional<Point>(view->convertPointFromWindow(*location)) : std::nullopt;
            for (TrackingRect& tracking : view->trackingRects_) {
                // Only the visible part of a rect counts, so a part scrolled or clipped away
                // cannot be entered.
                const bool inside = inView && pointerRectContains(tracking.rect.intersection(visible), *inView);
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
    std::stable_partition(crossings.begin(), crossings.end(), [](const TrackingCrossing& c) { return !c.entered; });
    for (const TrackingCrossing& crossing : crossings) {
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
    // Climbs from the view hit towards the root until one view has a cursor rect under the point,
    // so an inner view's cursor wins over its superview's.
    for (bool found = false; hit && !found; hit = hit->superview()) {
        // The rects are dropped before the view adds them again; without this they would pile up
        // with every move.
        hit->discardCursorRects();
        hit->resetCursorRects();
        const Point inView = hit->convertPointFromWindow(*location);
        // Searched from the last rect to the first, so where two overlap the one added later wins.
        for (auto it = hit->cursorRects().rbegin(); it != hit->cursorRects().rend(); ++it) {
            if (pointerRectContains(it->rect, inView)) {
                cursor = it->cursor;
                found = true;
                break;
            }
        }
    }
    // The second test sets the cursor again when something else has changed the current one since
    // the last move.
    if (cursor != cursor_ || Cursor::currentCursor() != cursor) {
        cursor_ = cursor;
        cursor.set();
    }
}

// The nearest view with a tip that is not empty answers, so a view without one shows its
// superview's.
std::string Window::toolTipAtPoint(Point point) const {
    for (std::shared_ptr<View> view = contentView_ ? contentView_->hitTest(point) : nullptr; view;
         view = view->superview()) {
        if (!view->toolTip().empty())
            return view->toolTip();
    }
    return {};
}

} // namespace mac
