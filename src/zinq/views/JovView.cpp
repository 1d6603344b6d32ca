/*
 * Passes drawing, cursor rects and opacity to the helper made with the view, and sends hits in a
 * click-target view to one chosen subview.
 */
#include "zinq/views/JovView.h"

#include "zinq/views/ZinqViewHelper.h"

JovView::JovView(mac::Rect frame) : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovView::~JovView() {
    // The helper is shared and may outlive the view, so it is told first.
    helper_->viewWillBeDestroyed();
}

void JovView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::View::drawRect(rect);
}

void JovView::resetCursorRects() {
    helper_->resetCursorRects();
    mac::View::resetCursorRects();
}

bool JovView::isOpaque() const {
    return helper_->isOpaque();
}

std::shared_ptr<mac::View> JovClickTargetView::hitTest(mac::Point point) {
    std::shared_ptr<mac::View> hit = JovView::hitTest(point);
    const std::shared_ptr<mac::View> target = clickTarget_.lock();
    // The target must be a direct subview; one nested deeper or moved to another view is ignored.
    if (!hit || !target || target->superview().get() != this || target->isHidden())
        return hit;
    return target;
}
