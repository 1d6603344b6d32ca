/*
 * Converts between UTF-8 and UTF-32 wide text, one code point at a time, and rejects the whole
 * text at the first invalid one. Both functions allocate for the worst case up front, so their
 * loops need no growth or room checks. The zero-filled extra element terminates the result even
 * when the given length leaves out the terminator.
 */
#include "hnap/text/WideText.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Surrogates (D800 to DFFF) are reserved for UTF-16 pairs and do not stand for characters
// themselves.
bool isScalarValue(uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes one strict UTF-8 sequence (no overlong forms, no surrogates, nothing above U+10FFFF).
// Returns the sequence length, or 0 when the bytes at p are not valid UTF-8.
size_t decodeOne(const unsigned char *p, size_t left, uint32_t &cp) {
    // Reads the first byte unchecked, so left must be at least 1.
    unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    // The smallest code point that needs this length. C0 80 would decode to 0, below 0x80, and is
    // refused as an overlong form.
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence that is cut
    // off.
    if (len > left)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds 6 bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || !isScalarValue(cp))
        return 0;
    return len;
}

// Writes at most 4 bytes and does not check cp, so the caller has to rule out non-scalar values
// first.
size_t encodeOne(uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

// One wchar_t holds one whole code point here; a 16-bit type would cut off those above U+FFFF.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

wchar_t *Zek_UTF8ToWide(const char *text, size_t n, size_t *out) {
    if (out != nullptr)
        *out = 0;
    if (text == nullptr && n > 0)
        return nullptr;
    // A code point takes at least one byte of UTF-8, so n elements are enough, plus one for the
    // terminator. With n at 0 the result is an empty text, not null.
    auto *result = static_cast<wchar_t *>(std::calloc(n + 1, sizeof(wchar_t)));
    if (result == nullptr)
        return nullptr;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t count = 0;
    size_t utf16Units = 0;
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        size_t len = decodeOne(bytes + i, n - i, cp);
        if (len == 0) {
            std::free(result);
            return nullptr;
        }
        result[count++] = static_cast<wchar_t>(cp);
        // The reported length can exceed the elements filled: U+1F600 takes one element but counts
        // as 2 units.
        utf16Units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    if (out != nullptr)
        *out = utf16Units;
    return result;
}

char *Zek_WideToUTF8(const wchar_t *text, size_t n, size_t *out) {
    if (out != nullptr)
        *out = 0;
    if (text == nullptr && n > 0)
        return nullptr;
    // A code point needs up to 4 bytes, hence 4 * n, plus the terminator.
    auto *result = static_cast<char *>(std::calloc(4 * n + 1, 1));
    if (result == nullptr)
        return nullptr;
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) {
        auto cp = static_cast<uint32_t>(text[i]);
        if (!isScalarValue(cp)) {
            std::free(result);
            return nullptr;
        }
        length += encodeOne(cp, result + length);
    }
    if (out != nullptr)
        *out = length;
    return result;
}
