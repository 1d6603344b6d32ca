#pragma once
// A simulator program's "--time" option: "real" runs the clock at the true pace, a number N runs it N
// times faster (the clock seam's scaled mode), so reboots and stalls keep pace with a Setup run at the
// same scale. The programs default to real time; ./run gives Setup and every simulator one scale.

#include <optional>
#include <string>

namespace simserve {

// The scale the value names (1 for "real"); none when it is neither "real" nor a positive number.
std::optional<double> parseTimeOption(const std::string& value);
// Puts the process's clock at that scale (real time for 1).
void applyTimeScale(double scale);

} // namespace simserve
