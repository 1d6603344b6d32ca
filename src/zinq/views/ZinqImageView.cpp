#include "zinq/views/ZinqImageView.h"

#include "mac/appkit/GraphicsContext.h"
#include "zinq/views/ZinqAnimatedImage.h"

ZinqImageView::ZinqImageView(mac::Rect frame) : JovView(frame) {}

ZinqImageView::~ZinqImageView() {
    stopAnimationTimer();
}

void ZinqImageView::setStretchModeHorizontal(int horizontal, int vertical) {
    horizontalStretchMode_ = horizontal;
    verticalStretchMode_ = vertical;
}

void ZinqImageView::setAnimatedImage(std::shared_ptr<ZinqAnimatedImage> image) {
    if (image == animatedImage_)
        return;
    animatedImage_ = std::move(image);
    if (animatedImage_)
        animatedImage_->setWindow(window());
    setNeedsDisplay(true);
}

void ZinqImageView::setAnimationRunning(bool running) {
    // Every view update says whether the element animates: a running animation goes on where it is.
    if (running && animatedImage_ && animatedImage_->steps() > 1) {
        if (!isAnimating())
            startAnimationTimer();
    } else {
        stopAnimationTimer();
    }
}

void ZinqImageView::startAnimationTimer() {
    stopAnimationTimer();
    resetAnimationTimer();
}

void ZinqImageView::stopAnimationTimer() {
    if (animationTimer_)
        mac::MainLoop::main().cancelTimer(animationTimer_);
    animationTimer_ = 0;
    currentAnimationStep_ = 0;
}

void ZinqImageView::resetAnimationTimer() {
    if (animationTimer_)
        mac::MainLoop::main().cancelTimer(animationTimer_);
    animationTimer_ = 0;
    if (!animatedImage_)
        return;
    // A step of no time still waits a millisecond, so that a script without times cannot keep the loop busy.
    const int ms = animatedImage_->msAtStep(currentAnimationStep_);
    // The timer lives no longer than the view: the destructor cancels it.
    animationTimer_ =
        mac::MainLoop::main().addTimer(ms > 1 ? static_cast<std::uint64_t>(ms) : 1, false, [this] { advanceFrame(); });
}

void ZinqImageView::advanceFrame() {
    ++currentAnimationStep_;
    resetAnimationTimer();
    setNeedsDisplay(true);
}

NSTileEnumerator ZinqImageView::tileEnumerator() const {
    return NSTileEnumerator(animatedImage_ ? animatedImage_->frameSize() : mac::Size{}, bounds().size,
                            horizontalStretchMode_, verticalStretchMode_);
}

void ZinqImageView::drawRect(mac::Rect rect) {
    JovView::drawRect(rect);
    mac::GraphicsContext* context = mac::GraphicsContext::currentContext();
    if (!context || !animatedImage_)
        return;
    // A view drawn on screen is in a window even when it was given its image before it was placed in one.
    if (!animatedImage_->window())
        animatedImage_->setWindow(window());
    const mac::Image* layer = animatedImage_->getFrameLayerAtStep(currentAnimationStep_);
    if (!layer)
        return;
    context->saveGraphicsState();
    NSTileEnumerator tiles = tileEnumerator();
    while (const std::optional<mac::Rect> tile = tiles.nextObject())
        drawLayerInRect(*context, *tile, *layer);
    context->restoreGraphicsState();
}

void ZinqImageView::drawLayerInRect(mac::GraphicsContext& context, mac::Rect tile, const mac::Image& layer) {
    const std::optional<mac::Image>& source = animatedImage_->image();
    const bool nineGrid =
        horizontalStretchMode_ == NSTileEnumerator::NineGrid || verticalStretchMode_ == NSTileEnumerator::NineGrid;
    const int rw = static_cast<int>(tile.size.width), rh = static_cast<int>(tile.size.height);
    const int W = source ? static_cast<int>(source->size().width) : 0;
    const int H = source ? static_cast<int>(source->size().height) : 0;
    if (!nineGrid || !source || W > rw || H > rh) {
        context.drawImage(layer, tile, opacity_);
        return;
    }
    const std::vector<mac::GraphicsContext::ImagePiece> pieces =
        mac::GraphicsContext::ImagePiece::nineGrid(source->size(), {float(rw), float(rh)});
    context.setShouldAntialias(false);
    context.drawImagePieces(*source, pieces, {float(rw), float(rh)}, opacity_);
}
