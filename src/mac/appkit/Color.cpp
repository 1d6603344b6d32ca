/*
 * Looks up the named system colours in one table and prints a colour's components as text. The
 * value and the name of a system colour come from the same row, so they stay in step. A
 * description is built from the components alone, so a system colour reads just like a plain
 * colour with equal components.
 */
#include "mac/appkit/Color.h"

#include "mac/Format.h"

#include <iterator>

namespace mac {

namespace {

struct SystemColorEntry {
    SystemColor which;
    std::string_view name;
    Color color;
};

// The headless theme: the one place that decides what the named system colours look like. The values are
// those of the classic light Aqua appearance.
constexpr SystemColorEntry kSystemColors[] = {
    {SystemColor::Text, "textColor", Color::colorWithCalibratedWhite(0.0)},
    {SystemColor::DisabledControlText, "disabledControlTextColor", Color::colorWithCalibratedWhite(0.5)},
    {SystemColor::SelectedControl, "selectedControlColor",
     Color::colorWithCalibratedRed(181.0 / 255.0, 213.0 / 255.0, 1.0)},
    {SystemColor::Knob, "knobColor", Color::colorWithCalibratedRed(0.54, 0.6, 0.7)},
    {SystemColor::Shadow, "shadowColor", Color::colorWithCalibratedWhite(0.0)},
    {SystemColor::WindowBackground, "windowBackgroundColor", Color::colorWithCalibratedWhite(237.0 / 255.0)},
    {SystemColor::KeyboardFocusIndicator, "keyboardFocusIndicatorColor",
     Color::colorWithCalibratedRed(0.25, 0.50, 0.90)},
};

const SystemColorEntry& entryOf(SystemColor which) {
    for (const SystemColorEntry& entry : kSystemColors) {
        if (entry.which == which)
            return entry;
    }
    // A value without a row gets the text colour and its name, so a new enumerator needs its own
    // row here.
    return kSystemColors[0];
}

std::string component(double value) {
    // At six significant digits and without trailing zeros, 1.0 prints as "1" and 181/255 as
    // "0.709804"; close but unequal colours can therefore share a description.
    return mac::format("%g", value);
}

} // namespace

Color Color::systemColor(SystemColor which) {
    return entryOf(which).color;
}

std::string_view Color::systemColorName(SystemColor which) {
    return entryOf(which).name;
}

std::string Color::description() const {
    return "NSCalibratedRGBColorSpace " + component(red_) + " " + component(green_) + " " + component(blue_) + " " +
           component(alpha_);
}

} // namespace mac
