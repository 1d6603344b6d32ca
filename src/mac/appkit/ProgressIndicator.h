#pragma once
// Progress indicators (NSProgressIndicator stand-in), drawn by the toolkit: a bar filled to the value's share
// of the range between minimum and maximum, or an indeterminate bar that is animating or still.

#include "mac/appkit/View.h"

namespace mac {

class ProgressIndicator : public View {
public:
    explicit ProgressIndicator(Rect frame = kZeroRect) : View(frame) {}

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    // A range whose maximum is not above its minimum shows an empty bar.
    void setMinValue(double value);
    void setMaxValue(double value);
    double doubleValue() const { return value_; }
    // Kept within the range.
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(value_ + delta); }
    // The filled share of the bar, 0 to 1.
    double fraction() const;

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    bool isAnimating() const { return animating_; }
    void startAnimation() { animating_ = true; }
    void stopAnimation() { animating_ = false; }

    // The track, then the filled part from the left (the whole track, lighter, when indeterminate).
    void drawRect(Rect dirtyRect) override;

private:
    double clampedValue(double value) const;

    double min_ = 0.0;
    double max_ = 100.0;
    double value_ = 0.0;
    bool indeterminate_ = true;
    bool animating_ = false;
};

} // namespace mac
