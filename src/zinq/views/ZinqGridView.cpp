/*
 * Strokes a grid's lines over the background its helper paints; each border holds its own path and
 * colour.
 */
#include "zinq/views/ZinqGridView.h"

#include "mac/appkit/GraphicsContext.h"
#include "zinq/views/ZinqViewHelper.h"

GridBorder::GridBorder(mac::Point from, mac::Point to, mac::Color color) : color_(color) {
    path_.moveToPoint(from);
    path_.lineToPoint(to);
}

void GridBorder::draw() const {
    // Without a current graphics context nothing is drawn.
    if (mac::GraphicsContext* context = mac::GraphicsContext::currentContext()) {
        context->setStrokeColor(color_);
        context->strokePath(path_);
    }
}

ZinqGridView::ZinqGridView(mac::Rect frame) : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

ZinqGridView::~ZinqGridView() {
    helper_->viewWillBeDestroyed();
}

void ZinqGridView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    drawBordersInRect(rect);
}

// The rect is ignored: every border is stroked on each call, later ones over earlier ones where
// they cross. The list must hold no null entries.
void ZinqGridView::drawBordersInRect(mac::Rect) {
    for (const std::shared_ptr<GridBorder>& border : borders_)
        border->draw();
}

void ZinqGridView::resetCursorRects() {
    helper_->resetCursorRects();
}
