#pragma once
// The view of an image element (and of button faces and progress-bar halves): draws the current step's frame of
// its animated image into its bounds by the two stretch modes, at its opacity, after its helper. "NineGrid" draws
// the whole source image in nine pieces that keep its corners and stretch its middle row and column (whole
// pixels, no anti-aliasing, so the pieces meet without seams) when the view is at least the image's size.
//
// While animating, each step shows for the animated image's time of that step (a one-shot timer on the main
// loop, set again at every step); a still image never starts one. Stopping goes back to step 0.

#include <memory>

#include "mac/MainLoop.h"
#include "mac/appkit/Image.h"
#include "zinq/views/JovView.h"
#include "zinq/views/NSTileEnumerator.h"

class ZinqAnimatedImage;

class ZinqImageView : public JovView {
public:
    explicit ZinqImageView(mac::Rect frame = mac::kZeroRect);
    ~ZinqImageView() override;

    void setOpacity(float opacity) { opacity_ = opacity; }
    float opacity() const { return opacity_; }
    void setStretchModeHorizontal(int horizontal, int vertical);
    int horizontalStretchMode() const { return horizontalStretchMode_; }
    int verticalStretchMode() const { return verticalStretchMode_; }
    // Gives the image this view's window and marks the view for display; the same image changes nothing.
    void setAnimatedImage(std::shared_ptr<ZinqAnimatedImage> image);
    const std::shared_ptr<ZinqAnimatedImage>& animatedImage() const { return animatedImage_; }

    // Starts the timer when running and the image has more than one step; stops it otherwise.
    void setAnimationRunning(bool running);
    bool isAnimating() const { return animationTimer_ != 0; }
    int currentAnimationStep() const { return currentAnimationStep_; }
    void startAnimationTimer();
    void stopAnimationTimer();
    // The timer fired: the next step, and the timer set for its time.
    void advanceFrame();

    NSTileEnumerator tileEnumerator() const;
    void drawRect(mac::Rect rect) override;
    // One tile of the layer; nine pieces of the source image instead when nine-slicing applies.
    void drawLayerInRect(mac::GraphicsContext& context, mac::Rect tile, const mac::Image& layer);

private:
    void resetAnimationTimer();

    std::shared_ptr<ZinqAnimatedImage> animatedImage_;
    float opacity_ = 0.0f;
    int horizontalStretchMode_ = 0;
    int verticalStretchMode_ = 0;
    int currentAnimationStep_ = 0;
    mac::TimerId animationTimer_ = 0;
};
