/*
 * Puts a helper's decoration under the platform's progress indicator: drawing and cursor rects go
 * to the helper first, then to the indicator, and the destructor tells the helper.
 */
#include "zinq/views/JovProgressIndicator.h"

#include "zinq/views/ZinqViewHelper.h"

JovProgressIndicator::JovProgressIndicator(mac::Rect frame)
    : mac::ProgressIndicator(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovProgressIndicator::~JovProgressIndicator() {
    helper_->viewWillBeDestroyed();
}

void JovProgressIndicator::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::ProgressIndicator::drawRect(rect);
}

void JovProgressIndicator::resetCursorRects() {
    helper_->resetCursorRects();
    mac::ProgressIndicator::resetCursorRects();
}
