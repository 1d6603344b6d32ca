#include "platform/setup/HexConversions.h"

#include "text/Hex.h"
#include "text/MacAddressText.h"

#include <array>

namespace {

// A field's digit: a character that is no hexadecimal digit counts as 0.
int digitOrZero(char c) {
    int value = text::hexDigitValue(c);
    return value < 0 ? 0 : value;
}

} // namespace

std::uint16_t ClampRSSIToByte(std::int32_t value) {
    if (value > 255)
        return 255;
    if (value < -128)
        return 0;
    if (value <= 0)
        return static_cast<std::uint8_t>(value);
    return static_cast<std::uint16_t>(value);
}

std::string NormalizeMACAddressString(const std::optional<std::string>& text) {
    std::array<uint8_t, 6> bytes{};
    if (text) {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < bytes.size() && pos <= text->size(); ++i) {
            std::size_t colon = text->find(':', pos);
            std::string field = text->substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
            if (field.size() == 2)
                bytes[i] = static_cast<uint8_t>(digitOrZero(field[0]) * 16 + digitOrZero(field[1]));
            else if (field.size() == 1)
                bytes[i] = static_cast<uint8_t>(digitOrZero(field[0]));
            if (colon == std::string::npos)
                break;
            pos = colon + 1;
        }
    }
    return text::formatMacAddress(bytes.data());
}
