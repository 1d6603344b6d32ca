#pragma once
// The view of a coloured block (and of the placeholder for an unknown markup name, and of the line elements):
// fills its bounds with one colour, then draws as a JovView does. A view made without a colour of its own takes
// the next colour of a process-wide cycle, so that neighbouring placeholders are told apart at a glance:
// red, green, blue, orange, purple, yellow, brown, black, dark grey, then red again.

#include <span>

#include "mac/appkit/Color.h"
#include "zinq/views/JovView.h"

class ColoredBlockView : public JovView {
public:
    // Coloured with nextColor().
    explicit ColoredBlockView(mac::Rect frame = mac::kZeroRect);

    // The colour at the cycle index; the index moves on and wraps after the last colour.
    static mac::Color nextColor();
    // The next view is red again.
    static void resetColor();
    static std::span<const mac::Color> colorCycle();

    void setColor(mac::Color color) { color_ = color; }
    mac::Color color() const { return color_; }

    void drawRect(mac::Rect rect) override;

private:
    mac::Color color_;
};
