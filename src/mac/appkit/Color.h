#pragma once
// Colours as the toolkit passes them around (NSColor stand-in): four components on 0 to 1. The named system
// colours are headless values kept in one table; a display backend maps them to its theme.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mac {

enum class SystemColor {
    Text,
    DisabledControlText,
    SelectedControl,
    Knob,
    Shadow,
    WindowBackground,
    KeyboardFocusIndicator,
};

class Color {
public:
    constexpr Color() = default;
    static constexpr Color colorWithCalibratedRed(double red, double green, double blue, double alpha = 1.0) {
        return Color(red, green, blue, alpha);
    }
    static constexpr Color colorWithCalibratedWhite(double white, double alpha = 1.0) {
        return Color(white, white, white, alpha);
    }

    static constexpr Color blackColor() { return colorWithCalibratedWhite(0.0); }
    static constexpr Color whiteColor() { return colorWithCalibratedWhite(1.0); }
    static constexpr Color clearColor() { return colorWithCalibratedWhite(0.0, 0.0); }

    // The platform's named colours.
    static Color systemColor(SystemColor which);
    static Color textColor() { return systemColor(SystemColor::Text); }
    static Color disabledControlTextColor() { return systemColor(SystemColor::DisabledControlText); }
    static Color selectedControlColor() { return systemColor(SystemColor::SelectedControl); }
    static Color knobColor() { return systemColor(SystemColor::Knob); }
    static Color shadowColor() { return systemColor(SystemColor::Shadow); }
    static Color windowBackgroundColor() { return systemColor(SystemColor::WindowBackground); }
    static Color keyboardFocusIndicatorColor() { return systemColor(SystemColor::KeyboardFocusIndicator); }
    // The platform's name of a system colour ("textColor"), for backends and descriptions.
    static std::string_view systemColorName(SystemColor which);

    constexpr double redComponent() const { return red_; }
    constexpr double greenComponent() const { return green_; }
    constexpr double blueComponent() const { return blue_; }
    constexpr double alphaComponent() const { return alpha_; }

    // "NSCalibratedRGBColorSpace 1 0.5 0 1", as the platform describes a colour.
    std::string description() const;

    // Components compared exactly; colours made the same way compare equal.
    constexpr bool operator==(const Color&) const = default;

private:
    constexpr Color(double red, double green, double blue, double alpha)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    double red_ = 0.0;
    double green_ = 0.0;
    double blue_ = 0.0;
    double alpha_ = 1.0;
};

} // namespace mac
