#pragma once
// The view of a bulleted list: draws as a JovView, then one bullet beside each visible child view, top-aligned
// with it: on its left edge (x = 0) in a left-to-right list, 5 to the right of the child in a right-to-left one.
// The k-th visible child gets bullet k; the last bullet repeats for any children beyond.

#include <vector>

#include "mac/appkit/AttributedString.h"
#include "zinq/views/JovView.h"

class ZinqBulletedListView : public JovView {
public:
    explicit ZinqBulletedListView(mac::Rect frame = mac::kZeroRect) : JovView(frame) {}

    void setLayoutDirection(int direction) { layoutDirection_ = direction; }
    int layoutDirection() const { return layoutDirection_; }
    void setBullets(std::vector<mac::AttributedString> bullets) { bullets_ = std::move(bullets); }
    const std::vector<mac::AttributedString>& bullets() const { return bullets_; }

    void drawRect(mac::Rect rect) override;
    void drawBullet(mac::GraphicsContext& context, const mac::AttributedString& bullet, const mac::View& child);

private:
    std::vector<mac::AttributedString> bullets_;
    int layoutDirection_ = 0;
};
