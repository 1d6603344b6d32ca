/*
 * Converts signal strengths and hardware addresses into fixed forms. Malformed address text is not
 * reported: what cannot be read becomes zero.
 */
#include "setup/base/HexConversions.h"

#include <array>

namespace {

// A character that is no hex digit counts as 0, so "G1" reads as 01.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// The mask keeps the low four bits, so a whole byte may be passed: 0xAB gives B.
char hexDigitChar(int value) {
    return "0123456789ABCDEF"[value & 0xF];
}

} // namespace

// Values from -128 to 0 become their two's complement byte, so -60 gives 196. Positive ones stay
// as they are up to 255; 300 gives 255 and -129 gives 0.
std::uint16_t ClampRSSIToByte(std::int32_t value) {
    if (value > 255)
        return 255;
    if (value < -128)
        return 0;
    if (value <= 0)
        return static_cast<std::uint8_t>(value);
    return static_cast<std::uint16_t>(value);
}

// A field that is empty or longer than two characters stays 00, as do missing ones, and fields
// after the sixth are ignored: "1:a:0C" gives "01:0A:0C:00:00:00".
std::string NormalizeMACAddressString(const std::optional<std::string>& text) {
    std::array<int, 6> bytes{};
    if (text) {
        std::size_t pos = 0;
        for (std::size_t i = 0; i < bytes.size() && pos <= text->size(); ++i) {
            std::size_t colon = text->find(':', pos);
            std::string field = text->substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
            if (field.size() == 2)
                bytes[i] = hexDigitValue(field[0]) * 16 + hexDigitValue(field[1]);
            else if (field.size() == 1)
                bytes[i] = hexDigitValue(field[0]);
            if (colon == std::string::npos)
                break;
            pos = colon + 1;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ':';
        out += hexDigitChar(bytes[i] >> 4);
        out += hexDigitChar(bytes[i]);
    }
    return out;
}
