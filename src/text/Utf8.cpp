/*
 * Converts between UTF-8 and wide text character by character, and counts UTF-16 units. utf8ToWide
 * hands the remaining bytes to decodeUtf8Char, which returns either a character or a failure, with
 * the number of bytes to step over in both cases. On failure that number comes from
 * maximalSubpart, which is at least 1, so the loop always moves on. wideToUtf8 swaps unencodable
 * values for U+FFFD before encodeUtf8Char sees them.
 */
#include "text/Utf8.h"

namespace text {

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

namespace {

// The range the second byte of a sequence must lie in (Unicode's table of well-formed sequences); the
// later bytes lie in 0x80-0xBF.
struct SecondByte {
    unsigned char low;
    unsigned char high;
};

// The raised lower bounds for 0xE0 and 0xF0 shut out overlong forms, the upper bound for 0xED
// shuts out surrogates, and the one for 0xF4 stops at U+10FFFF.
SecondByte secondByteRange(unsigned char lead) {
    switch (lead) {
    case 0xE0:
        return {0xA0, 0xBF};
    case 0xED:
        return {0x80, 0x9F};
    case 0xF0:
        return {0x90, 0xBF};
    case 0xF4:
        return {0x80, 0x8F};
    default:
        return {0x80, 0xBF};
    }
}

// How many bytes at the front start a well-formed sequence (the maximal subpart), at least 1.
size_t maximalSubpart(std::string_view bytes) {
    // 0xC0, 0xC1 and 0xF5-0xF7 announce a length but begin no well-formed sequence, so they count
    // as single bad bytes.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    size_t length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 1;
    const SecondByte second = secondByteRange(lead);
    size_t good = 1;
    // E2 82 41 gives 2, so one replacement covers both bytes and "A" survives. ED A0 80 gives 1,
    // as A0 is out of range after ED; its three bytes become three replacements.
    for (; good < length && good < bytes.size(); ++good) {
        const auto b = static_cast<unsigned char>(bytes[good]);
        const bool inRange = good == 1 ? b >= second.low && b <= second.high : (b & 0xC0) == 0x80;
        if (!inRange)
            break;
    }
    return good;
}

Utf8Char failure(Utf8Scan scan, std::string_view bytes) {
    return {scan, 0, maximalSubpart(bytes)};
}

} // namespace

Utf8Char decodeUtf8Char(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return {Utf8Scan::Ok, lead, 1};
    // ASCII has already returned, so a length of 1 here means a byte that cannot lead.
    const size_t length = utf8AnnouncedLength(lead);
    if (length == 1)
        return failure(Utf8Scan::Invalid, bytes);
    // Tested before the continuation bytes are looked at: E2 41 at the end of the text is
    // Truncated, not Invalid.
    if (length > bytes.size())
        return failure(Utf8Scan::Truncated, bytes);
    static constexpr char32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Both tables are indexed by length. E2 82 AC starts as 0x02, grows to 0x82 and ends as
    // 0x20AC.
    char32_t value = lead & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return failure(Utf8Scan::Invalid, bytes);
        value = (value << 6) | (b & 0x3F);
    }
    // C0 AF would decode to 0x2F, below the two-byte minimum 0x80, and is refused here as
    // overlong.
    if (value < kMinimum[length] || !isScalarValue(value))
        return failure(Utf8Scan::Invalid, bytes);
    return {Utf8Scan::Ok, value, length};
}

// The value is not checked, so the caller must pass a scalar value.
size_t encodeUtf8Char(char32_t c, char out[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::wstring utf8ToWide(std::string_view bytes, bool* clean) {
    std::wstring out;
    // Each step consumes at least one byte and adds one character, so this is enough for the whole
    // result.
    out.reserve(bytes.size());
    bool replaced = false;
    size_t i = 0;
    while (i < bytes.size()) {
        const Utf8Char c = decodeUtf8Char(bytes.substr(i));
        if (c.scan == Utf8Scan::Ok) {
            out.push_back(static_cast<wchar_t>(c.value));
        } else {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            replaced = true;
        }
        i += c.length;
    }
    if (clean)
        *clean = !replaced;
    return out;
}

std::string wideToUtf8(std::wstring_view text, bool* clean) {
    std::string out;
    out.reserve(text.size());
    bool replaced = false;
    for (wchar_t unit : text) {
        auto c = static_cast<char32_t>(unit);
        // A negative wchar_t turns into a very large char32_t in the cast and so fails this test
        // too.
        if (!isScalarValue(c)) {
            c = 0xFFFD;
            replaced = true;
        }
        char bytes[4];
        // The arguments are evaluated before append runs, so the bytes are filled in by the time
        // they are copied.
        out.append(bytes, encodeUtf8Char(c, bytes));
    }
    if (clean)
        *clean = !replaced;
    return out;
}

size_t utf16Length(std::wstring_view text) {
    size_t units = 0;
    for (wchar_t c : text)
        units += static_cast<char32_t>(c) > 0xFFFF ? 2 : 1;
    return units;
}

} // namespace text
