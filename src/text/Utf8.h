#pragma once
// UTF-8 and 32-bit wide text (UTF-32 in machine order; wchar_t is 32 bits here). One decoder and one
// encoder; what happens to a byte sequence that is not UTF-8, or a value that is no character, is the
// caller's policy.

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

// What decoding does with a byte sequence that is not UTF-8.
enum class Utf8Decoding {
    // The conversion fails at the first one; out then holds what came before it.
    Refuse,
    // Each maximal subpart of an ill-formed sequence becomes one U+FFFD (the Unicode recommendation,
    // and what ICU's decoder does).
    ReplaceSubparts,
};

// What encoding does with a value that is not a Unicode scalar value.
enum class Utf8Encoding {
    Refuse,  // the conversion fails; out then holds what came before it
    Replace, // it is written as U+FFFD
    Omit,    // it is left out
};

// Whole-text conversions; they append to out and answer whether the text converted cleanly.
bool decodeUtf8(std::string_view bytes, std::wstring& out, Utf8Decoding policy);
bool decodeUtf8(std::string_view bytes, std::u32string& out, Utf8Decoding policy);
bool encodeUtf8(std::wstring_view text, std::string& out, Utf8Encoding policy);
bool encodeUtf8(std::u32string_view text, std::string& out, Utf8Encoding policy);

// How many UTF-16 units the text takes (two for each character above U+FFFF).
size_t utf16Length(std::wstring_view text);

} // namespace text
