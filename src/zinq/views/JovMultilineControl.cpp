/*
 * Lays out a small control with a wrapping title at its right and makes the pair act as one view.
 * The control and the title are set separately, and sizeToFitWidth then measures both, resizes the
 * view and places them, so it has to be called again after either changes. hitTest keeps presses
 * on the view itself, which passes mouse events and focus questions to a weakly held target. The
 * cursor-rect pass also renews the tracking rect.
 */
#include "zinq/views/JovMultilineControl.h"

#include <algorithm>

#include "mac/appkit/TextLayout.h"
#include "zinq/views/JovTextView.h"
#include "zinq/views/ZinqViewHelper.h"

// The title becomes a subview here and not in the constructor, where no shared pointer owns the
// view yet. A view built by the constructor alone has a text view that is not its subview.
std::shared_ptr<JovMultilineControl> JovMultilineControl::create(mac::Rect frame) {
    auto view = std::make_shared<JovMultilineControl>(frame);
    view->addSubview(view->textView_);
    return view;
}

JovMultilineControl::JovMultilineControl(mac::Rect frame)
    : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)), textView_(std::make_shared<JovTextView>(frame)) {
}

JovMultilineControl::~JovMultilineControl() {
    helper_->viewWillBeDestroyed();
}

// Null just removes the old control. The new one is added at whatever frame it has until
// sizeToFitWidth places it.
void JovMultilineControl::setControl(std::shared_ptr<mac::Control> control) {
    if (control_)
        control_->removeFromSuperview();
    control_ = std::move(control);
    if (control_)
        addSubview(control_);
}

void JovMultilineControl::setAttributedTitle(const mac::AttributedString& title) {
    textView_->setAttributedString(title);
}

// For a width of 200, an 18 by 18 control and a title that wraps to 150 by 28 in lines of 14: the
// title gets 182 to wrap in, the offset is (18 - 14) * 0.5 - 0.5 = 1.5, and the view becomes 168
// by 29.5. The control then sits at y 11.5 and the title at y 0, both touching the right places
// from the top.
void JovMultilineControl::sizeToFitWidth(float width) {
    float ch = 0;
    if (control_) {
        control_->sizeToFit();
        ch = control_->frame().size.height; // a square control: also the room it takes on the left
    }
    mac::TextLayout layout;
    layout.setAttributedString(textView_->attributedString());
    // A width smaller than the control gives the title 0, not a negative width. The height is
    // large enough that the width alone decides the wrapping.
    layout.setContainerSize(mac::Size{std::max(0.0f, width - ch), 2147483648.0f});
    const mac::Size used = layout.usedRect().size;
    const std::vector<mac::TextLine>& lines = layout.lineFragments();
    const float lineHeight = lines.empty() ? 0.0f : lines.front().fragment.size.height;
    // The first line centred on the control.
    const float offset = ch > lineHeight ? (ch - lineHeight) * 0.5f - 0.5f : 0.0f;
    // The control's height is the least height: a single line of 14 with offset 1.5 needs 15.5,
    // but an 18 high control makes the view 18.
    const mac::Size size{ch + used.width, std::max(used.height + offset, ch)};
    setFrameSize(size);
    // Counted from the top, turned over into the view's unflipped coordinates.
    if (control_) {
        control_->setFrameOrigin(mac::Point{0, size.height - control_->frame().size.height});
        control_->setNeedsDisplay(true);
    }
    titleOriginFromTop_ = mac::Point{ch, offset};
    textView_->setFrame(mac::Rect{{ch, size.height - offset - used.height}, used});
    textView_->setNeedsDisplay(true);
    setNeedsDisplay(true);
}

bool JovMultilineControl::acceptsFirstResponder() {
    const std::shared_ptr<JovMultilineControlTarget> target = eventTarget();
    return target ? target->isFocusable() : mac::View::acceptsFirstResponder();
}

bool JovMultilineControl::becomeFirstResponder() {
    const std::shared_ptr<JovMultilineControlTarget> target = eventTarget();
    // Without a target the platform's own answer stands; with one, the base class is not asked.
    if (!target)
        return mac::View::becomeFirstResponder();
    setNeedsDisplay(true);
    return target->becomeFirstResponder();
}

bool JovMultilineControl::resignFirstResponder() {
    const std::shared_ptr<JovMultilineControlTarget> target = eventTarget();
    if (!target)
        return mac::View::resignFirstResponder();
    setNeedsDisplay(true);
    return target->resignFirstResponder();
}

std::shared_ptr<mac::View> JovMultilineControl::hitTest(mac::Point point) {
    return mac::View::hitTest(point) ? shared_from_this() : nullptr;
}

// Each mouse message goes to the target first, then to the view's own handling.
#define JOV_MULTILINE_FORWARD(message)                                                                                 \
    void JovMultilineControl::message(const mac::Event& event) {                                                       \
        if (const std::shared_ptr<JovMultilineControlTarget> target = eventTarget())                                   \
            target->message(event);                                                                                    \
        mac::View::message(event);                                                                                     \
    }
// The target stays locked for the length of its call. Without one, only the view's own handling
// runs.
JOV_MULTILINE_FORWARD(mouseDown)
JOV_MULTILINE_FORWARD(mouseDragged)
JOV_MULTILINE_FORWARD(mouseUp)
JOV_MULTILINE_FORWARD(mouseMoved)
JOV_MULTILINE_FORWARD(mouseEntered)
JOV_MULTILINE_FORWARD(mouseExited)
#undef JOV_MULTILINE_FORWARD

void JovMultilineControl::resetTrackingRect() {
    // The old rect goes first, while its tag is still known. The new one is made at every call,
    // even for an unchanged visible rect, and starts with the pointer taken as outside.
    clearTrackingRect();
    trackingTag_ = addTrackingRect(visibleRect(), false);
}

void JovMultilineControl::clearTrackingRect() {
    if (trackingTag_ > 0) {
        removeTrackingRect(trackingTag_);
        trackingTag_ = 0;
    }
}

void JovMultilineControl::drawRect(mac::Rect rect) {
    // The helper draws first, so its background lies under what the view draws.
    helper_->drawRect(rect);
    mac::View::drawRect(rect);
}

void JovMultilineControl::resetCursorRects() {
    helper_->resetCursorRects();
    mac::View::resetCursorRects();
    resetTrackingRect();
}
