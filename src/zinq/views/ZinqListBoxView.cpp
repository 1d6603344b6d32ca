/*
 * Draws a list of equal-height rows, turns mouse and arrow-key input into a selected index, and
 * keeps a scroll view's place when its frame changes. Mouse events are converted to view
 * coordinates and go through trackAt, arrow keys through moveUp and moveDown; both paths end in
 * setSelectedIndex, then the action callback. itemFrame and itemUnderPoint are inverse mappings
 * that must change together, since drawing and scrolling use the first and tracking the second. An
 * index of -1 means no selection. Focus questions go to the target element while it lives.
 */
#include "zinq/views/ZinqListBoxView.h"

#include <algorithm>
#include <cmath>

#include "mac/appkit/BezierPath.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/Window.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/views/ZinqViewHelper.h"

ZinqScrollView::ZinqScrollView(mac::Rect frame)
    : mac::ScrollView(frame), helper_(ZinqViewHelper::helperForView(*this)) {
    // The helper has the view post its frame changes.
    frameObserver_ = mac::NotificationCenter::defaultCenter().addObserverOfSender(
        mac::kViewFrameDidChangeNotification, static_cast<const mac::View*>(this),
        [this](const mac::Notification& notification) {
            // The any_cast matches the exact stored type only, so the sender is compared as a
            // mac::View pointer; a notification holding another type gives null and is ignored.
            const auto* const* changed = std::any_cast<const mac::View*>(&notification.object);
            if (changed && *changed == this)
                frameDidChange();
        });
}

// The observer's lambda captures this, so it is removed first. The helper is shared and may
// outlive the view, so it is told to drop its plain pointer.
ZinqScrollView::~ZinqScrollView() {
    mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    helper_->viewWillBeDestroyed();
}

void ZinqScrollView::frameDidChange() {
    const std::shared_ptr<mac::View> document = documentView();
    if (!document) {
        tile();
        return;
    }
    // The distance must be taken before tile() changes the clip's height. With a document 500
    // high, a clip of 100 and a scroll point of 300, fromTop is 100; if the clip grows to 150, the
    // new scroll point is 500 - 150 - 100 = 250. A negative distance, from a document shorter than
    // the clip, counts as 0.
    const std::shared_ptr<mac::ClipView> clip = contentView();
    // Scroll points count from the document's bottom; the distance from its top is what stays.
    const float fromTop = document->frame().size.height - clip->frame().size.height - clip->scrollPoint().y;
    tile();
    clip->scrollToPoint(
        mac::Point{0, document->frame().size.height - clip->frame().size.height - std::max(0.0f, fromTop)});
}

void ZinqScrollView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::ScrollView::drawRect(rect);
}

void ZinqScrollView::resetCursorRects() {
    helper_->resetCursorRects();
    mac::ScrollView::resetCursorRects();
}

ZinqListBoxView::ZinqListBoxView(mac::Rect frame) : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

ZinqListBoxView::~ZinqListBoxView() {
    helper_->viewWillBeDestroyed();
}

// Takes the index as given, without a range check, and does not send the action: callers that act
// for the user send it themselves.
void ZinqListBoxView::setSelectedIndex(int index) {
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    scrollSelectedItemToVisible();
    setNeedsDisplay(true);
}

mac::Rect ZinqListBoxView::itemFrame(int index) const {
    const mac::Rect bounds = this->bounds();
    // With bounds 100 high and rows of 20, row 1 has its top at 80 and covers 60 to 80.
    const float top = bounds.size.height - static_cast<float>(index) * itemHeight_;
    return mac::Rect{{bounds.origin.x, top - itemHeight_}, {bounds.size.width, itemHeight_}};
}

void ZinqListBoxView::scrollItemToVisible(int index) {
    scrollRectToVisible(itemFrame(index));
}

void ZinqListBoxView::scrollSelectedItemToVisible() {
    if (selectedIndex_ >= 0)
        scrollItemToVisible(selectedIndex_);
}

int ZinqListBoxView::itemUnderPoint(mac::Point point) const {
    if (itemHeight_ <= 0)
        return -1;
    // Rounding down rather than towards zero keeps points above the top out of row 0: with bounds
    // 100 high and rows of 20, y = 70 gives 1.5 and row 1, while y = 105 gives -0.25 and row -1.
    return static_cast<int>(std::floor((bounds().size.height - point.y) / itemHeight_));
}

void ZinqListBoxView::sendAction() {
    if (action_)
        action_(*this);
}

void ZinqListBoxView::sendDoubleAction() {
    if (doubleAction_)
        doubleAction_(*this);
}

void ZinqListBoxView::trackAt(mac::Point point) {
    const int row = itemUnderPoint(point);
    // Only rows that exist: a drag past the last row leaves the selection where it is.
    if (row < 0 || row >= itemCount_)
        return;
    // A press with Command held only clears: it acts when the pointer is on the selected row. Once
    // the selection is -1 no valid row equals it, so the rest of the drag changes nothing.
    if (!deselecting_) {
        setSelectedIndex(row);
        sendAction();
    } else if (row == selectedIndex_) {
        setSelectedIndex(-1);
        sendAction();
    }
    setNeedsDisplay(true);
}

std::shared_ptr<mac::View> ZinqListBoxView::hitTest(mac::Point point) {
    // The base class decides whether the point hits at all; a hit on a row's subview is then
    // answered with the list itself.
    return mac::View::hitTest(point) ? shared_from_this() : nullptr;
}

void ZinqListBoxView::mouseDown(const mac::Event& event) {
    if (disabled_)
        return;
    // The action callback may release the last outside reference to this view; this one keeps it
    // alive until the handler has finished using its members.
    const std::shared_ptr<mac::View> keepAlive = shared_from_this();
    if (const std::shared_ptr<mac::Window> window = this->window())
        window->makeFirstResponder(keepAlive);
    // Set at the press and kept for the whole drag, so letting go of Command midway does not
    // switch from clearing to selecting.
    deselecting_ = (event.modifierFlags & mac::kCommandKeyMask) != 0;
    trackAt(convertPointFromWindow(event.location));
}

void ZinqListBoxView::mouseDragged(const mac::Event& event) {
    if (disabled_)
        return;
    const std::shared_ptr<mac::View> keepAlive = shared_from_this();
    trackAt(convertPointFromWindow(event.location));
}

void ZinqListBoxView::mouseUp(const mac::Event& event) {
    if (disabled_)
        return;
    const std::shared_ptr<mac::View> keepAlive = shared_from_this();
    trackAt(convertPointFromWindow(event.location));
    // Sent whatever trackAt did, so a release outside the rows still reports, and a release on a
    // row in selecting mode reports twice. The double action comes last, after the selection is
    // settled.
    sendAction();
    if (event.clickCount == 2)
        sendDoubleAction();
}

void ZinqListBoxView::keyDown(const mac::Event& event) {
    const std::shared_ptr<mac::View> keepAlive = shared_from_this();
    if (event.characters == mac::kUpArrowFunctionKey)
        moveUp();
    else if (event.characters == mac::kDownArrowFunctionKey)
        moveDown();
    else
        mac::View::keyDown(event);
}

void ZinqListBoxView::moveUp() {
    // With nothing selected, Up starts from the last row; in an empty list that is index -1, which
    // leaves the selection as it is. At row 0 the selection stays, but the action is still sent.
    if (selectedIndex_ < 0)
        setSelectedIndex(itemCount_ - 1);
    else if (selectedIndex_ > 0)
        setSelectedIndex(selectedIndex_ - 1);
    setNeedsDisplay(true);
    sendAction();
}

void ZinqListBoxView::moveDown() {
    if (selectedIndex_ < 0)
        setSelectedIndex(itemCount_ > 0 ? 0 : -1);
    else if (selectedIndex_ < itemCount_ - 1)
        setSelectedIndex(selectedIndex_ + 1);
    setNeedsDisplay(true);
    sendAction();
}

void ZinqListBoxView::drawRect(mac::Rect rect) {
    // Painted back to front: the helper's background and border, then the list's own fill,
    // highlight and separators, then the base class.
    helper_->drawRect(rect);
    drawBackgroundInRect(rect);
    mac::View::drawRect(rect);
}

void ZinqListBoxView::drawBackgroundInRect(mac::Rect rect) {
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    if (!context)
        return;
    if (backgroundColor_) {
        context->setFillColor(*backgroundColor_);
        context->fillRect(rect);
    }
    for (int i = 0; i < itemCount_; ++i) {
        const mac::Rect row = itemFrame(i);
        // Rows outside the dirty rect are skipped, so a long list costs little drawing when a
        // small part changes.
        if (row.intersection(rect).isEmpty())
            continue;
        if (!disabled_ && highlightedBackgroundColor_ && i == selectedIndex_) {
            context->setFillColor(*highlightedBackgroundColor_);
            context->fillRect(row);
        }
        // The line lies on the row's top edge, so row 0 has none. Going from the top down, the
        // boundary between two rows is stroked after both have had their highlight turn, so the
        // fill does not cover it.
        if (separatorColor_ && i > 0) {
            mac::BezierPath line;
            line.moveToPoint(mac::Point{row.minX(), row.maxY()});
            line.lineToPoint(mac::Point{row.maxX(), row.maxY()});
            context->setStrokeColor(*separatorColor_);
            context->strokePath(line);
        }
    }
}

void ZinqListBoxView::resetCursorRects() {
    helper_->resetCursorRects();
    mac::View::resetCursorRects();
}

bool ZinqListBoxView::acceptsFirstResponder() {
    // The weak pointer is locked for the length of the call; with no living target the list
    // accepts the focus by itself.
    const std::shared_ptr<ZinqElement> target = target_.lock();
    return target ? target->isFocusable() : true;
}

// The window draws the scroll view again with the focus: it draws the ring (its helper intercepts this view's focus).
bool ZinqListBoxView::becomeFirstResponder() {
    const std::shared_ptr<ZinqElement> target = target_.lock();
    return target ? target->becomeFirstResponder() : mac::View::becomeFirstResponder();
}

bool ZinqListBoxView::resignFirstResponder() {
    const std::shared_ptr<ZinqElement> target = target_.lock();
    return target ? target->resignFirstResponder() : mac::View::resignFirstResponder();
}
