/*
 * Fills a view with one colour, taken when the view is made from a fixed cycle whose position all
 * views share.
 */
#include "zinq/views/ColoredBlockView.h"

#include "mac/appkit/GraphicsContext.h"

#include <array>

namespace {

constexpr std::array kCycle = {
    mac::Color::colorWithCalibratedRed(1, 0, 0),       mac::Color::colorWithCalibratedRed(0, 1, 0),
    mac::Color::colorWithCalibratedRed(0, 0, 1),       mac::Color::colorWithCalibratedRed(1, 0.5, 0),
    mac::Color::colorWithCalibratedRed(0.5, 0, 0.5),   mac::Color::colorWithCalibratedRed(1, 1, 0),
    mac::Color::colorWithCalibratedRed(0.6, 0.4, 0.2), mac::Color::blackColor(),
    mac::Color::colorWithCalibratedWhite(1.0 / 3.0),
};

// Views are made on the main thread only.
std::size_t cycleIndex = 0;

} // namespace

ColoredBlockView::ColoredBlockView(mac::Rect frame) : JovView(frame), color_(nextColor()) {}

mac::Color ColoredBlockView::nextColor() {
    // Read before the index moves on. With nine colours, index 8 gives dark grey and the index
    // becomes (8 + 1) % 9 = 0, red.
    const mac::Color color = kCycle[cycleIndex];
    cycleIndex = (cycleIndex + 1) % kCycle.size();
    return color;
}

void ColoredBlockView::resetColor() {
    cycleIndex = 0;
}

std::span<const mac::Color> ColoredBlockView::colorCycle() {
    return kCycle;
}

// Fills the whole bounds whatever part rect names, and does so first, so that the JovView drawing
// lands on top.
void ColoredBlockView::drawRect(mac::Rect rect) {
    if (mac::GraphicsContext* context = mac::GraphicsContext::currentContext()) {
        context->setFillColor(color_);
        context->fillRect(bounds());
    }
    JovView::drawRect(rect);
}
