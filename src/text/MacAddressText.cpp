/*
 * Writes six bytes as a MAC address and reads one back, with the same template serving narrow and
 * wide text. parse moves a single cursor through six fields and the colons between them; readField
 * consumes each field and reports a bad one as -1. The bytes gather in a local array, so a failure
 * at any point leaves the caller's output untouched.
 */
#include "text/MacAddressText.h"

#include "text/Hex.h"

namespace text {

void formatMacAddress(const uint8_t bytes[6], char out[kMacAddressTextSize]) {
    char* p = out;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            *p++ = ':';
        *p++ = hexDigit(bytes[i] >> 4);
        *p++ = hexDigit(bytes[i]);
    }
    *p = '\0';
}

std::string formatMacAddress(const uint8_t bytes[6]) {
    char buffer[kMacAddressTextSize];
    formatMacAddress(bytes, buffer);
    return buffer;
}

namespace {

constexpr bool isSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Going through unsigned char keeps a byte above 127 from being sign-extended into a huge value.
template <typename Char> char32_t at(const Char* p) {
    if constexpr (sizeof(Char) == 1)
        return static_cast<unsigned char>(*p);
    else
        return static_cast<char32_t>(*p);
}

// One field at p; advances p past it. The value is -1 when the field cannot be read or is out of range.
template <typename Char> int readField(const Char*& p, bool scanfField) {
    while (isSpace(at(p)))
        ++p;
    // A sign uses up one of the two characters: "+1F" reads 1 and leaves "F", where parse then
    // wants a colon.
    int width = 2;
    bool negative = false;
    if (scanfField && (at(p) == '+' || at(p) == '-')) {
        negative = at(p) == '-';
        ++p;
        --width;
    }
    bool digits = false;
    int value = 0;
    // Looking one character ahead stays inside the text, because the current one is "0" and not
    // the terminator.
    if (scanfField && width == 2 && at(p) == '0' && (at(p + 1) == 'x' || at(p + 1) == 'X')) {
        // The prefix fills the field; its "0" is the value.
        p += 2;
        return 0;
    }
    // The terminator is no digit, so the loop cannot run past the end.
    for (; width > 0; --width) {
        int digit = hexDigitValue(at(p));
        if (digit < 0)
            break;
        value = value * 16 + digit;
        digits = true;
        ++p;
    }
    // An empty field or a lone sign has no digits and fails; "-0" passes as 0.
    if (!digits || (negative && value != 0))
        return -1;
    return value;
}

template <typename Char> bool parse(const Char* text, MacAddressSyntax syntax, uint8_t out[6]) {
    if (text == nullptr)
        return false;
    uint8_t parsed[6];
    const Char* p = text;
    for (int field = 0; field < 6; ++field) {
        if (field > 0) {
            if (at(p) != ':')
                return false;
            ++p;
        }
        int value = readField(p, syntax.scanfFields);
        if (value < 0)
            return false;
        // Two digits at most keep the value within 255, so the cast loses nothing.
        parsed[field] = static_cast<uint8_t>(value);
    }
    if (syntax.wholeText && at(p) != 0)
        return false;
    for (int i = 0; i < 6; ++i)
        out[i] = parsed[i];
    return true;
}

} // namespace

bool parseMacAddress(const char* text, MacAddressSyntax syntax, uint8_t out[6]) {
    return parse(text, syntax, out);
}

bool parseMacAddress(const wchar_t* text, MacAddressSyntax syntax, uint8_t out[6]) {
    return parse(text, syntax, out);
}

} // namespace text
