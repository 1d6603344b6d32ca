#pragma once
// The text form of a 48-bit MAC address: six upper-case two-digit hexadecimal fields joined by ":".
// Readers differ in how forgiving they are; the differences are the syntax a caller passes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

inline constexpr size_t kMacAddressTextSize = 18; // 17 characters and the terminator

// Writes "XX:XX:XX:XX:XX:XX" and its terminator into out.
void formatMacAddress(const uint8_t bytes[6], char out[kMacAddressTextSize]);
std::string formatMacAddress(const uint8_t bytes[6]);

// Six fields separated by single ":"; before each field white space may stand, and a field is one or
// two hexadecimal digits.
struct MacAddressSyntax {
    // The C library's "%02X" field: within its two characters an optional sign and a "0x" prefix
    // count too ("0x" alone reads 0, "+F" 15); a negative field other than -0 is out of range.
    bool scanfFields = false;
    // Nothing, not even white space, may follow the sixth field; otherwise what follows is ignored.
    bool wholeText = false;
};

// Reads a MAC address; out is written only on success. Wide text is read character by character
// with the same rules.
bool parseMacAddress(const char* text, MacAddressSyntax syntax, uint8_t out[6]);
bool parseMacAddress(const wchar_t* text, MacAddressSyntax syntax, uint8_t out[6]);

} // namespace text
