#include "platform/codec/UrlEncode.h"

#include <cstdint>

namespace {

const char kHex[] = "0123456789ABCDEF";

bool isAsciiAlphanumeric(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

template <typename String> void appendEscape(String &out, uint32_t byte) {
    out.push_back('%');
    out.push_back(static_cast<typename String::value_type>(kHex[(byte >> 4) & 0xF]));
    out.push_back(static_cast<typename String::value_type>(kHex[byte & 0xF]));
}

void appendUtf8Escapes(std::wstring &out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x800) {
        appendEscape(out, 0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        appendEscape(out, 0xE0 | (cp >> 12));
        appendEscape(out, 0x80 | ((cp >> 6) & 0x3F));
    } else {
        appendEscape(out, 0xF0 | (cp >> 18));
        appendEscape(out, 0x80 | ((cp >> 12) & 0x3F));
        appendEscape(out, 0x80 | ((cp >> 6) & 0x3F));
    }
    appendEscape(out, 0x80 | (cp & 0x3F));
}

} // namespace

void UrlEncode(const char *text, std::string &out) {
    out.clear();
    if (text == nullptr)
        return;
    for (const char *p = text; *p != '\0'; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte == ' ')
            out += "%20";
        else if (isAsciiAlphanumeric(byte))
            out.push_back(*p);
        else
            appendEscape(out, byte);
    }
}

void UrlEncodeW(const wchar_t *text, std::wstring &out) {
    out.clear();
    if (text == nullptr)
        return;
    for (const wchar_t *p = text; *p != L'\0'; ++p) {
        auto c = static_cast<uint32_t>(*p);
        if (c == ' ')
            out += L"%20";
        else if (isAsciiAlphanumeric(c))
            out.push_back(*p);
        else if (c <= 0xFF)
            appendEscape(out, c);
        else
            appendUtf8Escapes(out, c);
    }
}
