/*
 * Turns mouse and key events into clicks for two views that share one pattern: the event target
 * hears of a mouse event first, then the view does its own handling. A control view clicks by
 * running its action in forceMouseClick, reached from a release inside it or from handleKeyEvent.
 * A button instead follows a press through its window's event tracking, one event at a time in
 * trackPressEvent, and passes the release to its superview. Targets are held weakly and locked for
 * each use. The cursor-rect pass of both views also refreshes their rollover rect.
 */
#include "zinq/views/JovButtonViews.h"

#include "mac/appkit/Beep.h"
#include "mac/appkit/Window.h"
#include "zinq/views/ZinqViewHelper.h"

namespace {

// Half-open, so a point on an edge shared by two neighbours belongs to one of them: for x from 10
// to 30, 10 is inside and 30 is not.
bool jovRectContains(mac::Rect rect, mac::Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

} // namespace

// JovControlView.

JovControlView::JovControlView(mac::Rect frame) : mac::Control(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

// viewHelper() hands the helper out as a shared pointer, so it can outlive the view it was made
// for and has to be told of the end.
JovControlView::~JovControlView() {
    helper_->viewWillBeDestroyed();
}

void JovControlView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::Control::drawRect(rect);
}

bool JovControlView::isOpaque() const {
    return helper_->isOpaque();
}

void JovControlView::resetCursorRects() {
    helper_->resetCursorRects();
    mac::Control::resetCursorRects();
    resetTrackingRect();
}

void JovRolloverRect::reset(mac::View& view) {
    const mac::Rect visible = view.visibleRect();
    // The tag is tested too because clear() puts last_ back to its default, which a visible rect
    // could equal while no tracking rect is installed.
    if (tag_ > 0 && visible == last_)
        return;
    clear(view);
    tag_ = view.addTrackingRect(visible, false);
    last_ = visible;
}

void JovRolloverRect::clear(mac::View& view) {
    // Tag 0 stands for no tracking rect, so a second clear does nothing.
    if (tag_ <= 0)
        return;
    view.removeTrackingRect(tag_);
    tag_ = 0;
    last_ = {};
}

void JovControlView::mouseDown(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseDown(event);
    mac::Control::mouseDown(event);
}

void JovControlView::mouseUp(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseUp(event);
    // Only the place of the release is tested, not where the press began. The click runs before
    // the control's own mouse-up handling.
    if (jovRectContains(bounds(), convertPointFromWindow(event.location)))
        forceMouseClick();
    mac::Control::mouseUp(event);
}

void JovControlView::mouseEntered(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseEntered(event);
    mac::Control::mouseEntered(event);
}

void JovControlView::mouseExited(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseExited(event);
    mac::Control::mouseExited(event);
}

void JovControlView::resizeSubviewsWithOldSize(mac::Size) {
    for (const std::shared_ptr<mac::View>& subview : subviews())
        subview->setFrame(bounds());
}

void JovControlView::setControlAction(Action action) {
    // Copied first, since the next line moves the parameter away. The copy keeps forceMouseClick
    // working when the control's own action is empty.
    actionOverride_ = action;
    setAction(std::move(action));
}

void JovControlView::forceMouseClick() {
    // A copy: the action may release whoever holds this view.
    const Action action = this->action() ? this->action() : actionOverride_;
    if (action)
        action(*this);
}

// True reports the key as used, so the control's own handling runs only for keys that did not
// click.
bool JovControlView::performKeyEquivalent(const mac::Event& event) {
    if (handleKeyEvent(event))
        return true;
    return mac::Control::performKeyEquivalent(event);
}

void JovControlView::keyDown(const mac::Event& event) {
    if (!handleKeyEvent(event))
        mac::Control::keyDown(event);
}

bool JovControlView::handleKeyEvent(const mac::Event& event) {
    // An unset key equivalent is skipped: an event without characters would otherwise equal the
    // empty string and click.
    if (!keyEquivalent_.empty() && !event.isARepeat) {
        if (event.characters == keyEquivalent_ ||
            (keyEquivalent_ == "\r" && event.characters == std::string(1, mac::kEnterCharacter))) {
            forceMouseClick();
            return true;
        }
    }
    if (clicksForEscape_ && !event.isARepeat && event.characters == std::string(1, mac::kEscapeCharacter)) {
        forceMouseClick();
        return true;
    }
    const std::shared_ptr<ZinqEventTarget> target = eventTarget();
    // Reached by a repeated key as well, since the tests above reject repeats. A space set as the
    // key equivalent therefore clicks once without the focus, and again on each repeat with it.
    if (target && target->targetIsFocused() && event.characters == " ") {
        forceMouseClick();
        return true;
    }
    return false;
}

// JovButton.

JovButton::JovButton(mac::Rect frame) : mac::Button(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovButton::~JovButton() {
    // A button that goes in the middle of a press ends the window's tracking itself, instead of
    // leaving that to the next event.
    if (trackingPress_) {
        if (const std::shared_ptr<mac::Window> window = this->window())
            window->endEventTracking();
    }
    helper_->viewWillBeDestroyed();
}

void JovButton::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::Button::drawRect(rect);
}

void JovButton::resetCursorRects() {
    helper_->resetCursorRects();
    mac::Button::resetCursorRects();
    resetTrackingRect();
}

bool JovButton::acceptsFirstResponder() {
    // With a target the answer is the target's alone; the button's own rule counts only without
    // one.
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        return target->targetIsFocusable();
    return mac::Button::acceptsFirstResponder();
}

bool JovButton::becomeFirstResponder() {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget()) {
        // The redraw is asked for before the target answers, so it happens even when the target
        // refuses the focus.
        setNeedsDisplay(true);
        return target->targetBecomeFirstResponder();
    }
    return mac::Button::becomeFirstResponder();
}

bool JovButton::resignFirstResponder() {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget()) {
        setNeedsDisplay(true);
        return target->targetResignFirstResponder();
    }
    return mac::Button::resignFirstResponder();
}

void JovButton::keyDown(const mac::Event& event) {
    const bool returnKey = event.characters == "\r" || event.characters == std::string(1, mac::kEnterCharacter);
    if (clicksForReturn_ && returnKey) {
        // A repeat of Return clicks nothing but is still used up here, so holding the key does not
        // reach the base button's handling.
        if (!event.isARepeat)
            performClick();
        return;
    }
    mac::Button::keyDown(event);
}

std::shared_ptr<mac::View> JovButton::hitTest(mac::Point point) {
    return mac::Button::hitTest(point) ? shared_from_this() : nullptr;
}

bool JovButton::containsWindowPoint(mac::Point point) const {
    return jovRectContains(bounds(), convertPointFromWindow(point));
}

void JovButton::mouseDown(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseDown(event);
    // Looked up after the target was told, so a target that took the button out of its window
    // starts no tracking.
    const std::shared_ptr<mac::Window> window = this->window();
    if (!window)
        return;
    trackingPress_ = true;
    // The loop holds the button weakly: a button that leaves in the middle of a press ends it.
    std::weak_ptr<JovButton> weakSelf = std::static_pointer_cast<JovButton>(shared_from_this());
    window->trackEvents(mac::kLeftMouseUpMask | mac::kLeftMouseDraggedMask | mac::kKeyDownMask,
                        [weakSelf](const mac::Event& next) {
                            const std::shared_ptr<JovButton> button = weakSelf.lock();
                            return button && button->trackPressEvent(next);
                        });
}

bool JovButton::trackPressEvent(const mac::Event& event) {
    const bool inside = containsWindowPoint(event.location);
    switch (event.type) {
    case mac::Event::Type::LeftMouseUp:
        // Cleared before the target hears of the release, so isTrackingPress() already answers
        // false there, and a button destroyed later does not end a tracking it no longer has.
        trackingPress_ = false;
        if (inside) {
            if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
                target->mouseUp(event);
            ownMouseUp(event);
        }
        return false;
    // The target gets the key event through mouseDown, and the true answer keeps the loop waiting
    // for the release.
    case mac::Event::Type::KeyDown:
        mac::beep();
        if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
            target->mouseDown(event);
        return true;
    default:
        return true;
    }
}

// Both callers tell the event target first; this step only passes the event up and does nothing
// for a button without a superview.
void JovButton::ownMouseUp(const mac::Event& event) {
    // What the button does not take goes on to the view under it (the next responder).
    if (const std::shared_ptr<mac::View> under = superview())
        under->mouseUp(event);
}

void JovButton::mouseUp(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseUp(event);
    ownMouseUp(event);
}

void JovButton::mouseEntered(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseEntered(event);
    mac::Button::mouseEntered(event);
}

void JovButton::mouseExited(const mac::Event& event) {
    if (const std::shared_ptr<ZinqEventTarget> target = eventTarget())
        target->mouseExited(event);
    mac::Button::mouseExited(event);
}
