/*
 * Draws a text aligned in its bounds and reports the pointer over chosen character ranges. One
 * layout object serves measuring, drawing, hit testing and tracking, so placeText sets its limits
 * again before each use that needs a position. The layout counts from the top and the view from
 * the bottom; the conversions between them all start from the placement. Tracking and cursor rects
 * are built together and rebuilt when the ranges, the text or the frame change.
 */
#include "zinq/views/JovTextView.h"

#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/views/ZinqViewHelper.h"

#include <cfloat>
#include <cmath>

JovTextView::JovTextView(mac::Rect frame) : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)) {
    // The callback holds a plain this, so the destructor has to remove the observer before the
    // view is gone.
    frameObserver_ = mac::NotificationCenter::defaultCenter().addObserverOfSender(
        mac::kViewFrameDidChangeNotification, static_cast<const mac::View*>(this),
        [this](const mac::Notification& notification) {
            // any_cast answers null unless the stored type is exactly this pointer type, so
            // another kind of sender is ignored.
            const auto* const* changed = std::any_cast<const mac::View*>(&notification.object);
            if (changed && *changed == this && !trackRanges_.empty())
                installTrackingRects();
        });
}

JovTextView::~JovTextView() {
    mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    helper_->viewWillBeDestroyed();
}

void JovTextView::setAttributedString(mac::AttributedString text) {
    // The same text again (every layout pass sets it) keeps its tracking rects: the frame's changes move them.
    if (text == layout_.attributedString())
        return;
    layout_.setAttributedString(std::move(text));
    if (!trackRanges_.empty())
        installTrackingRects();
}

// Leaves the shared layout with this width and no line limit; placeText puts the view's own size
// back before the text is drawn or hit.
mac::Size JovTextView::textSizeForWidth(float width) {
    layout_.setMaximumNumberOfLines(0);
    layout_.setContainerSize({width, 0});
    return layout_.usedRect().size;
}

unsigned JovTextView::calculateNumberOfLinesForWordWrap(const mac::TextLayout& layout) {
    return static_cast<unsigned>(layout.numberOfLines());
}

// Works from the top left. With bounds 100 high and a text of 3 lines, 47 high, a line counts as
// floor(47 / 3) = 15. A minimum of 5 lines makes the block 75 high, centred at y 12.5; a maximum
// of 2 makes it 30 high, at y 70 when aligned to the bottom.
JovTextView::Placement JovTextView::placeText() {
    const mac::Rect bounds = this->bounds();
    const float bw = bounds.size.width, bh = bounds.size.height;
    // Lifts the limit an earlier call may have set, so that n counts all lines of the text and not
    // the shortened ones.
    layout_.setMaximumNumberOfLines(0);
    layout_.setContainerSize({bw, bh});
    const mac::Size used = layout_.usedRect().size;
    const float uw = used.width, uh = used.height;
    const unsigned n = calculateNumberOfLinesForWordWrap(layout_);
    Placement placement;
    // An empty text leaves here, before the division by n.
    if (n == 0)
        return placement;
    const float lineHeight = std::floor(uh / static_cast<float>(n));
    // An unset limit, or one of 0 or less, counts as none.
    const float maxL = maxLines_.value_or(0) > 0 ? static_cast<float>(*maxLines_) : FLT_MAX;
    const float minL = minLines_.value_or(0) > 0 ? static_cast<float>(*minLines_) : 0.0f;
    float height = uh;
    if (minL > static_cast<float>(n)) {
        height = minL * lineHeight;
        layout_.setContainerSize({bw, height});
    } else if (static_cast<float>(n) > maxL) {
        height = maxL * lineHeight;
        // The container keeps its width, so lines aligned to its right edge (right to left) stay there.
        layout_.setMaximumNumberOfLines(static_cast<std::size_t>(maxL));
    }
    // A block higher than the bounds gives a negative y when centred or set to the bottom: 60 in
    // 40 starts at -10 when centred, so both ends are cut.
    float y = 0;
    if (verticalAlignment_ == 1)
        y = bh * 0.5f - height * 0.5f;
    else if (verticalAlignment_ == 2)
        y = bh - height;
    float x = 0;
    if (horizontalAlignment_ == 1)
        x = std::floor(bw * 0.5f) - uw * 0.5f;
    else if (horizontalAlignment_ == 2)
        x = std::floor(bw - uw);
    placement.topLeft = {x, y};
    placement.height = height;
    placement.lines = layout_.numberOfLines();
    return placement;
}

void JovTextView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::View::drawRect(rect);
    drawTextInRect(rect);
}

void JovTextView::drawTextInRect(mac::Rect) {
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    if (!context)
        return;
    // Placed anew at each draw, because measuring for another width may have changed the layout
    // since.
    const Placement placement = placeText();
    if (placement.lines == 0)
        return;
    // The view's bounds clip what is drawn: a text larger than its frame never shows outside it.
    context->drawTextLayout(layout_, {placement.topLeft.x, bounds().size.height - placement.topLeft.y});
}

// The layout rect's lower edge becomes the view rect's origin: with bounds 100 high, text starting
// at 20 and a rect 15 high at 10, the top is 30 and the origin's y is 100 - 30 - 15 = 55.
mac::Rect JovTextView::viewRectForLayoutRect(mac::Rect rect, const Placement& placement) const {
    const float top = placement.topLeft.y + rect.minY();
    return mac::Rect::make(placement.topLeft.x + rect.minX(), bounds().size.height - top - rect.size.height,
                           rect.size.width, rect.size.height);
}

void JovTextView::setTrackRanges(std::vector<TrackRange> ranges) {
    trackRanges_ = std::move(ranges);
    installTrackingRects();
}

void JovTextView::installTrackingRects() {
    // Every old tag is removed before the list is emptied, since the tags are the only way to take
    // the rects back.
    for (const int tag : trackingTags_)
        removeTrackingRect(tag);
    trackingTags_.clear();
    cursorRects_.clear();
    const std::shared_ptr<mac::Window> window = this->window();
    const std::optional<mac::Point> mouse = window ? window->mouseLocation() : std::nullopt;
    const bool mouseKnown = mouse.has_value();
    const mac::Point mouseInView = mouseKnown ? convertPointFromWindow(*mouse) : mac::Point{};
    // Has to come before the ranges are asked for their rects, as it gives the layout the size and
    // line limit they depend on.
    const Placement placement = placeText();
    for (const auto& [range, cursor] : trackRanges_) {
        for (const mac::Rect& laid : layout_.rectsForCharacterRange(range)) {
            // A range that wraps can give several rects. Each is cut to the bounds, and a part
            // that lies wholly outside gets no tracking.
            const mac::Rect rect = viewRectForLayoutRect(laid, placement).intersection(bounds());
            if (rect.isEmpty())
                continue;
            // Tells the new rect whether the pointer is already in it, so that a rebuild under a
            // resting pointer is not taken for a new entry. Without a known pointer it counts as
            // outside.
            const bool inside = mouseKnown && mouseInView.x >= rect.minX() && mouseInView.x < rect.maxX() &&
                                mouseInView.y >= rect.minY() && mouseInView.y < rect.maxY();
            trackingTags_.push_back(addTrackingRect(rect, inside));
            cursorRects_.push_back({rect, cursor});
        }
    }
}

void JovTextView::resetCursorRects() {
    helper_->resetCursorRects();
    // Uses the rects of the last installTrackingRects, so the cursor changes exactly where entries
    // are tracked.
    for (const mac::CursorRect& cursorRect : cursorRects_)
        addCursorRect(cursorRect.rect, cursorRect.cursor);
    mac::View::resetCursorRects();
}

// The way back from window to layout: with bounds 100 high and text placed at (10, 20), the view
// point (30, 70) becomes (20, 10) in the layout.
std::size_t JovTextView::characterIndexAtWindowPoint(mac::Point point) {
    const Placement placement = placeText();
    const mac::Point inView = convertPointFromWindow(point);
    return layout_.characterIndexForPoint(
        {inView.x - placement.topLeft.x, bounds().size.height - inView.y - placement.topLeft.y});
}

// The target learns which character was entered from the event's own location, not from the
// tracking rect that fired.
void JovTextView::mouseEntered(const mac::Event& event) {
    if (const std::shared_ptr<JovTextViewEventTarget> target = eventTarget_.lock())
        target->mouseEnteredWithCharacterIndex(event, characterIndexAtWindowPoint(event.location));
    mac::View::mouseEntered(event);
}

void JovTextView::mouseExited(const mac::Event& event) {
    if (const std::shared_ptr<JovTextViewEventTarget> target = eventTarget_.lock())
        target->mouseExitedText(event);
    mac::View::mouseExited(event);
}

void JovTextView::mouseUp(const mac::Event& event) {
    if (const std::shared_ptr<JovTextViewEventTarget> target = eventTarget_.lock())
        target->mouseUpWithCharacterIndex(event, characterIndexAtWindowPoint(event.location));
    mac::View::mouseUp(event);
}
