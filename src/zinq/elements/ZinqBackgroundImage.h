#pragma once
// An element that shows a picture that code gives it (no property names one) and by default fills the room its
// parent gives it. It measures as its picture's size, or nothing without one.

#include <optional>

#include "mac/appkit/Image.h"
#include "zinq/element/ZinqBaseElement.h"

class ZinqBackgroundImage : public ZinqBaseElement {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    std::string elementName() const override { return "BackgroundImage"; }
    std::optional<ZinqViewClass> viewClass() const override;
    // A view made after the image was set shows it too.
    void initializeView(const std::shared_ptr<mac::View>& view) override;

    const std::optional<mac::Image>& image() const { return image_; }
    // Nothing for the image already shown; otherwise it replaces the old one in the element and its view.
    void setImage(std::optional<mac::Image> image);

    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    // Drops the image and asks the host for a new layout.
    void releaseCachedObjects() override;

private:
    std::optional<mac::Image> image_;
};
