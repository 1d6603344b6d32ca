#pragma once
// Hexadecimal digits, without the C library's locale.

namespace text {

// 0-15, or -1 for a character that is not a hexadecimal digit (narrow or wide).
constexpr int hexDigitValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// A plain char converts through unsigned char, so a byte above 127 is no digit.
constexpr int hexDigitValue(char c) {
    return hexDigitValue(static_cast<char32_t>(static_cast<unsigned char>(c)));
}

enum class HexCase { Upper, Lower };

// The digit of the low four bits of value.
constexpr char hexDigit(unsigned value, HexCase letters = HexCase::Upper) {
    return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}

} // namespace text
