#pragma once
// One hexadecimal digit's value, without the C library's locale.

namespace zinq {

// 0-15, or -1 for a character that is not a hexadecimal digit.
constexpr int hexDigitValue(char character) {
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

} // namespace zinq
