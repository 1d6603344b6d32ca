/*
 * Percent-encodes text into a string the caller supplies, one character at a time, for narrow and
 * wide strings. Both forms share the test for characters that stay and the escape writer. They
 * differ for Latin-1 letters: U+00E9 held as UTF-8 gives "%C3%A9" in the narrow form, but "%E9" in
 * the wide one.
 */
#include "platform/codec/UrlEncode.h"

#include "text/Hex.h"
#include "text/Utf8.h"

#include <cstdint>

namespace {

// Fixed ASCII ranges rather than isalnum, whose answer depends on the locale and which takes no
// wide values.
bool isAsciiAlphanumeric(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename String> void appendEscape(String& out, uint32_t byte) {
    out.push_back('%');
    out.push_back(static_cast<typename String::value_type>(text::hexDigit(byte >> 4)));
    out.push_back(static_cast<typename String::value_type>(text::hexDigit(byte)));
}

} // namespace

void UrlEncode(const char* text, std::string& out) {
    // text must not point into out, because out is emptied before text is read.
    out.clear();
    if (text == nullptr)
        return;
    for (const char* p = text; *p != '\0'; ++p) {
        // Without the cast a byte above 0x7F could be negative and would widen to a huge value
        // before the shift in appendEscape.
        auto byte = static_cast<unsigned char>(*p);
        if (byte == ' ')
            out += "%20";
        else if (isAsciiAlphanumeric(byte))
            out.push_back(*p);
        else
            appendEscape(out, byte);
    }
}

void UrlEncodeW(const wchar_t* text, std::wstring& out) {
    out.clear();
    if (text == nullptr)
        return;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        auto c = static_cast<uint32_t>(*p);
        if (c == ' ') {
            out += L"%20";
        } else if (isAsciiAlphanumeric(c)) {
            out.push_back(*p);
        } else if (c <= 0xFF) {
            appendEscape(out, c);
        } else {
            // Beyond Latin-1 one byte cannot tell characters apart: the character's UTF-8 bytes, each
            // escaped; a value that is no character stands as U+FFFD.
            char bytes[4];
            const size_t count = text::encodeUtf8Char(text::isScalarValue(c) ? c : 0xFFFD, bytes);
            for (size_t i = 0; i < count; ++i)
                appendEscape(out, static_cast<unsigned char>(bytes[i]));
        }
    }
}
