#pragma once
// The toolkit's in-memory image: one strip of equally wide frames side by side, a frame script saying which
// frame each animation step shows and for how long, an optional tint, and the frames already made for the
// window that shows them. Image elements, button faces and the progress bar draw from it.
//
// Frames (the "layers") are made lazily, each once, as a bitmap of its own for the current window; a frame asked
// for while no window is set is not made (and not remembered). The cache belongs to its window: another window
// starts it afresh. A changed tint affects only frames made later, so an element that changes one of its image
// properties makes a new animated image.

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/Color.h"
#include "mac/appkit/Image.h"

namespace mac {
class Window;
} // namespace mac

class ZinqAnimationScript;

class ZinqAnimatedImage {
public:
    // A still image answers this for the time of its only step: it never asks to advance.
    static constexpr int kForever = 2147483647;

    static std::shared_ptr<ZinqAnimatedImage> animatedImageWithImage(std::optional<mac::Image> image, int frameCount);
    // A frame count of 0 or less is taken as 1. A strip whose width is not a multiple of the count is reported
    // and keeps fractional frame widths.
    ZinqAnimatedImage(std::optional<mac::Image> image, int frameCount);

    const std::optional<mac::Image>& image() const { return image_; }
    int frameCount() const { return frameCount_; }
    mac::Size frameSize() const { return frameSize_; }
    // 1 for a still image; a multi-frame image never runs out of steps.
    int steps() const { return frameCount_ < 2 ? 1 : kForever; }

    void setTintColor(std::optional<mac::Color> tint) { tint_ = tint; }
    const std::optional<mac::Color>& tintColor() const { return tint_; }
    // Null keeps no steps; the image starts with every frame once in order ("0-n").
    void setScript(std::shared_ptr<const ZinqAnimationScript> script) { script_ = std::move(script); }
    const std::shared_ptr<const ZinqAnimationScript>& script() const { return script_; }
    void setDefaultMsPerFrame(int msPerFrame, int msBeforeRepeat);
    // Held weakly (the window owns the views that hold this image).
    void setWindow(const std::shared_ptr<mac::Window>& window);
    std::shared_ptr<mac::Window> window() const { return window_.lock(); }

    // The step folded into the script: 0 without steps, else (the step, 0 when negative) modulo its length.
    int canonicalStep(int step) const;
    // The script's frame of the canonical step; -1 without steps.
    int frameAtStep(int step) const;
    // How long a step shows: kForever for a still image, else the script's time when above 0, else the time
    // before repeating for the script's last step, else the default time per frame.
    int msAtStep(int step) const;

    // The frame of the step, made on first use for the current window; null for a frame outside the strip, or
    // without a window or pixels to make it from. The pointer lives until the cache is dropped.
    const mac::Image* getFrameLayerAtStep(int step);
    // The frame's part of the strip (index clamped to 0..frame count), as a layer, tinted when a tint is set.
    std::optional<mac::Image> createFrame(int frame) const;
    // A picture ready to draw in the window: a bitmap of its own; the image as it is when it has no pixels (a
    // picture known by its size only). None without a window.
    std::optional<mac::Image> convertToLayer(const mac::Image& image) const;
    std::optional<mac::Image> convertToLayer(const mac::Image& image, const mac::Color& tint) const;
    // How many frames were made so far.
    int framesMade() const { return framesMade_; }

private:
    std::optional<mac::Image> image_;
    int frameCount_;
    mac::Size frameSize_;
    std::optional<mac::Color> tint_;
    std::shared_ptr<const ZinqAnimationScript> script_;
    int msPerFrame_ = 0;
    int msBeforeRepeat_ = 0;
    std::weak_ptr<mac::Window> window_;
    std::vector<std::optional<mac::Image>> frameLayers_;
    int framesMade_ = 0;
};
