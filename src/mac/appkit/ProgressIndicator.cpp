/*
 * Keeps a value within a range and draws it as a bar. The range and value setters all go through
 * clampedValue and then ask for a redraw; drawRect turns the result into a width through fraction.
 */
#include "mac/appkit/ProgressIndicator.h"

#include <algorithm>
#include <cmath>

#include "mac/appkit/GraphicsContext.h"

namespace mac {

double ProgressIndicator::clampedValue(double value) const {
    // NaN would pass through the clamp, as its comparisons are all false.
    if (std::isnan(value))
        return min_;
    // std::clamp needs its lower bound not above the upper one, so an inverted range collapses to
    // the minimum.
    return std::clamp(value, min_, std::max(min_, max_));
}

void ProgressIndicator::setMinValue(double value) {
    min_ = value;
    // Raising the minimum to 20 lifts a value of 0 to 20, and lowering it again does not bring the
    // 0 back.
    value_ = clampedValue(value_);
    setNeedsDisplay(true);
}

void ProgressIndicator::setMaxValue(double value) {
    max_ = value;
    value_ = clampedValue(value_);
    setNeedsDisplay(true);
}

void ProgressIndicator::setDoubleValue(double value) {
    value_ = clampedValue(value);
    setNeedsDisplay(true);
}

double ProgressIndicator::fraction() const {
    // Also avoids dividing by zero when both ends are equal.
    if (!(max_ > min_))
        return 0.0;
    return (value_ - min_) / (max_ - min_);
}

void ProgressIndicator::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    setNeedsDisplay(true);
}

void ProgressIndicator::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    const Rect track = bounds();
    context->setFillColor(Color::colorWithCalibratedWhite(0.9));
    context->fillRect(track);
    if (indeterminate_) {
        const Color selected = Color::selectedControlColor();
        context->setFillColor(Color::colorWithCalibratedRed(selected.redComponent(), selected.greenComponent(),
                                                            selected.blueComponent(), animating_ ? 0.6 : 0.3));
        context->fillRect(track);
    } else if (const double share = fraction(); share > 0) {
        context->setFillColor(Color::selectedControlColor());
        // A value of 25 in 0 to 100 fills 50 units of a track 200 wide.
        context->fillRect(Rect{track.origin, {static_cast<float>(track.size.width * share), track.size.height}});
    }
    context->setStrokeColor(Color::shadowColor());
    context->frameRect(track);
}

} // namespace mac
