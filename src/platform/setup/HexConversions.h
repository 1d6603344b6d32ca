#pragma once
// Byte and text conversions the Wi-Fi record relies on: the signal clamp and MAC-address texts.

#include <cstdint>
#include <optional>
#include <string>

// Folds a signal reading into one byte: 256 and above give 255, below -128 gives 0, -128..0 give
// their low byte (-1 gives 255), 1..255 stay.
std::uint16_t ClampRSSIToByte(std::int32_t value);

// Six upper-case two-digit fields joined by ":"; fields that are missing, too long or not hex
// count as 0 (nil gives "00:00:00:00:00:00").
std::string NormalizeMACAddressString(const std::optional<std::string>& text);
