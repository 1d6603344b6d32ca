#pragma once
// The view of a background image: a disabled image view, so it neither reacts to clicks nor takes dropped
// images, and never takes the keyboard focus. It draws its helper's background and border, then its image
// scaled down to fit its bounds when larger (keeping its proportions) and centred, as an image view does.

#include <memory>
#include <optional>

#include "mac/appkit/Image.h"
#include "mac/appkit/View.h"
#include "zinq/host/ZinqView.h"

class JovBackgroundImageView : public mac::View, public ZinqView {
public:
    explicit JovBackgroundImageView(mac::Rect frame = mac::kZeroRect);
    ~JovBackgroundImageView() override;

    const std::optional<mac::Image>& image() const { return image_; }
    void setImage(std::optional<mac::Image> image);
    bool isEnabled() const { return false; }

    // Where the image is drawn in the bounds; empty without an image.
    mac::Rect imageRect() const;

    bool acceptsFirstResponder() override { return false; }
    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }
    bool isOpaque() const override;

private:
    std::shared_ptr<ZinqViewHelper> helper_;
    std::optional<mac::Image> image_;
};
