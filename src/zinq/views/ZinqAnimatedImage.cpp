/*
 * Cuts a strip into frames and serves them by animation step. getFrameLayerAtStep turns the step
 * into a frame number through the script and looks in that frame's cache slot; an empty slot is
 * filled by createFrame, which cuts the part out and has convertToLayer make it drawable. The
 * window must be set first, since conversion gives nothing without one.
 */
#include "zinq/views/ZinqAnimatedImage.h"

#include <cmath>
#include <string>

#include "zinq/properties/ZinqAnimationScript.h"
#include "zinq/util/ZinqAssertion.h"

std::shared_ptr<ZinqAnimatedImage> ZinqAnimatedImage::animatedImageWithImage(std::optional<mac::Image> image,
                                                                             int frameCount) {
    return std::make_shared<ZinqAnimatedImage>(std::move(image), frameCount);
}

// frameLayers_ is sized from the corrected frameCount_, which is declared before it and so is
// initialised first. A strip 100 wide with 4 frames gives frames 25 wide; with 3 frames the
// remainder of 1 is reported.
ZinqAnimatedImage::ZinqAnimatedImage(std::optional<mac::Image> image, int frameCount)
    : image_(std::move(image)), frameCount_(frameCount > 0 ? frameCount : 1), frameLayers_(frameCount_) {
    if (image_) {
        const mac::Size size = image_->size();
        frameSize_ = {size.width / static_cast<float>(frameCount_), size.height};
        if (static_cast<int>(size.width) % frameCount_ != 0)
            ZINQ_ASSERTION_FAILURE("ZinqAnimatedImage", "initWithImage:frameCount:",
                                   "Image width is not an integral multiple of frame count");
    }
    // Four frames give the script "0-3", a single one "0-0".
    script_ = ZinqAnimationScript::animationScriptWithScript("0-" + std::to_string(frameCount_ - 1));
}

void ZinqAnimatedImage::setDefaultMsPerFrame(int msPerFrame, int msBeforeRepeat) {
    msPerFrame_ = msPerFrame;
    msBeforeRepeat_ = msBeforeRepeat;
}

void ZinqAnimatedImage::setWindow(const std::shared_ptr<mac::Window>& window) {
    if (window == window_.lock())
        return;
    // Frames are made for the window that shows them.
    window_ = window;
    // Empties every slot but keeps their number, so pointers handed out by getFrameLayerAtStep
    // must not be used after this. framesMade_ is not reset.
    frameLayers_.assign(frameLayers_.size(), std::nullopt);
}

int ZinqAnimatedImage::canonicalStep(int step) const {
    const int count = script_ ? script_->numberOfSteps() : 0;
    if (count <= 0)
        return 0;
    // In a script of 5 steps, step 7 becomes 2 and step -3 becomes 0.
    return (step < 0 ? 0 : step) % count;
}

int ZinqAnimatedImage::frameAtStep(int step) const {
    return script_ ? script_->frameAtStep(canonicalStep(step)) : -1;
}

int ZinqAnimatedImage::msAtStep(int step) const {
    const int k = canonicalStep(step);
    // steps() is 1 for a still image, which its step 0 matches; for several frames it is kForever,
    // far above an ordinary script's length.
    if (steps() == k + 1)
        return kForever;
    const int ms = script_ ? script_->msAtStep(k) : 0;
    if (ms > 0)
        return ms;
    // With 4 untimed steps, 50 per frame and 1000 before repeating, steps 0 to 2 last 50 each and
    // step 3 lasts 1000.
    if (script_ && script_->numberOfSteps() == k + 1)
        return msBeforeRepeat_;
    return msPerFrame_;
}

const mac::Image* ZinqAnimatedImage::getFrameLayerAtStep(int step) {
    const int frame = frameAtStep(step);
    // Rejects the -1 of a script without steps, and a script may also name frames the strip does
    // not have.
    if (frame < 0 || frame >= frameCount_)
        return nullptr;
    std::optional<mac::Image>& slot = frameLayers_[static_cast<std::size_t>(frame)];
    if (!slot) {
        // A failed attempt leaves the slot empty, so the next call tries again.
        slot = createFrame(frame);
        if (slot)
            ++framesMade_;
    }
    return slot ? &*slot : nullptr;
}

std::optional<mac::Image> ZinqAnimatedImage::createFrame(int frame) const {
    if (!image_)
        return std::nullopt;
    const int index = frame < 0 ? 0 : (frame > frameCount_ ? frameCount_ : frame);
    const std::optional<mac::Image> part = image_->subImage(
        mac::Rect::make(static_cast<float>(index) * frameSize_.width, 0, frameSize_.width, image_->size().height));
    if (!part)
        return std::nullopt;
    return tint_ ? convertToLayer(*part, *tint_) : convertToLayer(*part);
}

std::optional<mac::Image> ZinqAnimatedImage::convertToLayer(const mac::Image& image) const {
    // The window is held weakly, so one that has been destroyed counts as none.
    if (!window())
        return std::nullopt;
    if (std::optional<mac::Image> layer = image.bitmapCopy())
        return layer;
    return image;
}

std::optional<mac::Image> ZinqAnimatedImage::convertToLayer(const mac::Image& image, const mac::Color& tint) const {
    if (!window())
        return std::nullopt;
    // The frame keeps its luminosity and alpha and takes the tint's hue and saturation.
    return image.tintedCopy(tint);
}
