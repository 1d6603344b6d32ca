/*
 * Draws an optional image centred over what the view's helper paints, and leaves cursor and
 * opacity questions to the same helper.
 */
#include "zinq/views/JovBackgroundImageView.h"

#include <algorithm>

#include "mac/appkit/GraphicsContext.h"
#include "zinq/views/ZinqViewHelper.h"

JovBackgroundImageView::JovBackgroundImageView(mac::Rect frame)
    : mac::View(frame), helper_(ZinqViewHelper::helperForView(*this)) {}

JovBackgroundImageView::~JovBackgroundImageView() {
    helper_->viewWillBeDestroyed();
}

void JovBackgroundImageView::setImage(std::optional<mac::Image> image) {
    image_ = std::move(image);
    setNeedsDisplay(true);
}

mac::Rect JovBackgroundImageView::imageRect() const {
    if (!image_)
        return mac::kZeroRect;
    const mac::Size size = image_->size();
    const mac::Rect bounds = this->bounds();
    // Keeps a zero size out of the divisions below.
    if (size.width <= 0 || size.height <= 0)
        return mac::kZeroRect;
    // The smaller ratio keeps the proportions, and 1 stops a small image from being enlarged. A
    // 200 x 100 image in 100 x 100 bounds gets min(1, 0.5, 1) = 0.5, is drawn 100 x 50 and starts
    // 25 in from minY.
    const float scale = std::min({1.0f, bounds.size.width / size.width, bounds.size.height / size.height});
    const mac::Size drawn{size.width * scale, size.height * scale};
    return mac::Rect::make(bounds.minX() + (bounds.size.width - drawn.width) / 2,
                           bounds.minY() + (bounds.size.height - drawn.height) / 2, drawn.width, drawn.height);
}

void JovBackgroundImageView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    const mac::Rect target = imageRect();
    // The target is also empty when the bounds have no area.
    if (context && image_ && !target.isEmpty())
        context->drawImage(*image_, target, 1.0f);
}

void JovBackgroundImageView::resetCursorRects() {
    helper_->resetCursorRects();
}

bool JovBackgroundImageView::isOpaque() const {
    return helper_->isOpaque();
}
