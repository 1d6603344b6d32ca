/*
 * Turns the option's text into a scale for mac::Clock, where 1 selects the real mode rather than a
 * scaled one.
 */
#include "serve/ClockOption.h"

#include "mac/Clock.h"

#include <cmath>
#include <cstdlib>

namespace simserve {

std::optional<double> parseTimeOption(const std::string& value) {
    if (value == "real")
        return 1.0;
    if (value.empty())
        return std::nullopt;
    char* end = nullptr;
    const double scale = std::strtod(value.c_str(), &end);
    // strtod must have consumed the whole text: "2.5" passes, "2x" stops at the x and is refused.
    if (end != value.c_str() + value.size() || !std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    return scale;
}

void applyTimeScale(double scale) {
    if (scale == 1.0)
        mac::Clock::setMode(mac::ClockMode::Real);
    else
        mac::Clock::setMode(mac::ClockMode::Scaled, scale);
}

} // namespace simserve
