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
    // Nine pieces of the whole source (rows from its first), placed from the view's origin: the corners keep
    // their pixels, the one-pixel middle column and row stretch.
    const int cx = W / 2, cy = H / 2;
    const struct {
        float sx, sy, sw, sh, dx, dy, dw, dh;
    } pieces[] = {
        {0, 0, float(cx), float(cy), 0, float(rh - cy), float(cx), float(cy)},                                  // nw
        {float(cx), 0, 1, float(cy), float(cx), float(rh - cy), float(rw - 2 * cx), float(cy)},                 // n
        {float(cx + 1), 0, float(W - 1 - cx), float(cy), float(rw - cx), float(rh - cy), float(cx), float(cy)}, // ne
        {0, float(cy), float(cx), 1, 0, float(cy), float(cx), float(rh - 2 * cy)},                              // w
        {float(cx), float(cy), 1, 1, float(cx), float(cy), float(rw - 2 * cx), float(rh - 2 * cy)},             // fill
        {float(cx + 1), float(cy), float(W - 1 - cx), 1, float(rw - cx), float(cy), float(cx), float(rh - 2 * cy)},
        {0, float(cy + 1), float(cx), float(H - 1 - cy), 0, 0, float(cx), float(cy)},                  // sw
        {float(cx), float(cy + 1), 1, float(H - 1 - cy), float(cx), 0, float(rw - 2 * cx), float(cy)}, // s
        {float(cx + 1), float(cy + 1), float(W - 1 - cx), float(H - 1 - cy), float(rw - cx), 0, float(cx),
         float(cy)}, // se
    };
    context.setShouldAntialias(false);
    for (const auto& piece : pieces) {
        const mac::Rect destination = mac::Rect::make(piece.dx, piece.dy, piece.dw, piece.dh);
        if (destination.isEmpty())
            continue;
        if (const std::optional<mac::Image> part =
                source->subImage(mac::Rect::make(piece.sx, piece.sy, piece.sw, piece.sh)))
            context.drawImage(*part, destination, opacity_);
    }
}
