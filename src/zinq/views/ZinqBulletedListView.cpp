/*
 * Draws the plain view first, then walks the subviews in order and puts a bullet beside each one
 * that is shown.
 */
#include "zinq/views/ZinqBulletedListView.h"

#include "mac/appkit/GraphicsContext.h"

void ZinqBulletedListView::drawRect(mac::Rect rect) {
    JovView::drawRect(rect);
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    if (!context || bullets_.empty())
        return;
    std::size_t k = 0;
    for (const std::shared_ptr<mac::View>& child : subviews()) {
        if (child->isHidden())
            continue;
        drawBullet(*context, bullets_[k], *child);
        // Hidden children use up no bullet. Two bullets for four visible children are drawn as 0,
        // 1, 1, 1.
        if (k + 1 < bullets_.size())
            ++k;
    }
}

void ZinqBulletedListView::drawBullet(mac::GraphicsContext& context, const mac::AttributedString& bullet,
                                      const mac::View& child) {
    const mac::Size size = bullet.size();
    const mac::Rect frame = child.frame();
    // Right to left, a child ending at 200 has its bullet at 205.
    const float x = layoutDirection_ == 0 ? 0.0f : frame.maxX() + 5.0f;
    // Unflipped: the bullet's top meets the child's top.
    context.drawAttributedString(bullet, mac::Rect::make(x, frame.maxY() - size.height, size.width, size.height));
}
