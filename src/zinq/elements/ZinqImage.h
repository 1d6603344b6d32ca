#pragma once
// The markup element "Image": a PNG resource named by ImageId ("file:" and a path, or a name the host resolves),
// optionally followed by "?" and property overrides ("arrow.png?FlipHorizontal=true,AnimationFrames=4"), each
// applied only when the element has no value of its own for it. The image may be mirrored, tinted, drawn at an
// opacity that drops when the element is disabled, and split into frames played under a frame script.
//
// The loaded image (a ZinqAnimatedImage) is made on first measurement or view update and dropped when one of the
// image properties changes, when cached objects are released, or with the element.

#include <memory>
#include <optional>
#include <string>

#include "mac/appkit/Image.h"
#include "zinq/element/ZinqBaseElement.h"

class ZinqAnimatedImage;
class ZinqImageView;

class ZinqImage : public ZinqBaseElement {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults();
    // The properties whose change drops the loaded image.
    static bool isImageProperty(std::string_view name);

    // The location the host gives for an image id: "file:" and a path asks for the path as a file, anything else
    // is a resource name. None when the host knows no such image.
    static std::optional<std::string> locationOfImageId(ZinqHost& host, const std::string& imageId);

    std::string elementName() const override { return "Image"; }
    std::optional<ZinqViewClass> viewClass() const override;
    std::shared_ptr<ZinqImageView> imageView() const;

    // A picture shown as a one-frame image (a hyperlink's icon, a progress-bar half).
    void setImage(const mac::Image& image);
    void setAnimatedImage(std::shared_ptr<ZinqAnimatedImage> image);
    const std::shared_ptr<ZinqAnimatedImage>& animatedImage() const { return animatedImage_; }

    mac::Size desiredContentSizeWithMax(mac::Size maxSize) override;
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    void releaseCachedObjects() override;
    void setAnimationRunning(bool running) override;
    bool isAnimationRunning() const { return animating_; }

    // Opacity (or DisabledOpacity when truly disabled) over 255.
    float opacity();
    // The base id with the overrides applied; none without an ImageId.
    std::optional<std::string> parseImageId();
    // The base id resolved by the host, loaded and mirrored.
    std::optional<mac::Image> createBaseImage();
    // Loads the image when none is loaded; whether one is loaded.
    bool ensureImageLoaded();
    // A ".png" location (Mac path or file URL under the platform root), loaded and mirrored.
    std::optional<mac::Image> createImageFromURL(const std::string& location);
    // FlipHorizontal and FlipVertical applied; the image itself when neither is set or mirroring fails.
    mac::Image copyTransformedImage(const mac::Image& image);

private:
    std::shared_ptr<ZinqAnimatedImage> animatedImage_;
    bool animating_ = false;
    bool parsingImageId_ = false;
};
