#pragma once
// UTF-8 and 32-bit wide text (UTF-32 in machine order; wchar_t is 32 bits here): one decoder and one
// encoder of single characters, and the one whole-text conversion each way built on them.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

constexpr bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// How many bytes a lead byte announces: 2 for 0xC0-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7, else 1.
constexpr size_t utf8AnnouncedLength(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

enum class Utf8Scan {
    Ok,
    Invalid,   // not UTF-8 here: a stray continuation byte or a byte that leads nothing, a bad
               // continuation, an overlong form, a surrogate or a value above U+10FFFF
    Truncated, // a lead byte announces more bytes than the text has left
};

struct Utf8Char {
    Utf8Scan scan;
    char32_t value; // when Ok
    // Ok: the bytes of the character. Otherwise the bytes of the maximal subpart: the longest start of
    // a well-formed sequence found there, at least 1.
    size_t length;
};

// The character at the front of bytes (which is not empty).
Utf8Char decodeUtf8Char(std::string_view bytes);

// Writes the 1 to 4 bytes of a scalar value; returns how many.
size_t encodeUtf8Char(char32_t c, char out[4]);

// The one conversion between UTF-8 and wide text, with its one rule for what does not convert: each
// maximal subpart of a byte sequence that is not UTF-8 becomes one U+FFFD (Unicode's recommendation,
// and what ICU's decoder does), and a wide value that is no Unicode scalar value (a surrogate, a value
// above U+10FFFF or below 0) becomes U+FFFD; the text around it is kept. clean, when given, says whether
// the text converted without a replacement: a caller that must refuse such text tests it.
std::wstring utf8ToWide(std::string_view bytes, bool* clean = nullptr);
std::string wideToUtf8(std::wstring_view text, bool* clean = nullptr);

// How many UTF-16 units the text takes (two for each character above U+FFFF).
size_t utf16Length(std::wstring_view text);

} // namespace text
