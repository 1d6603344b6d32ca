/*
 * Draws a pop-up button over its helper's decoration, sets the helper's cursor rects before the
 * button's own, and tells the helper when the view goes.
 */
#include "zinq/views/JovPopUpButton.h"

#include "zinq/views/ZinqViewHelper.h"

JovPopUpButton::JovPopUpButton(mac::Rect frame)
    : mac::PopUpButton(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovPopUpButton::~JovPopUpButton() {
    helper_->viewWillBeDestroyed();
}

void JovPopUpButton::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::PopUpButton::drawRect(rect);
}

void JovPopUpButton::resetCursorRects() {
    helper_->resetCursorRects();
    mac::PopUpButton::resetCursorRects();
}
