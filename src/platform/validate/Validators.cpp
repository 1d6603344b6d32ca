#include "platform/validate/Validators.h"

#include "text/UnicodeSpace.h"
#include "text/Utf8.h"

#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace {

bool consistsOf(const std::string& utf8, const CharacterClass& characters) {
    bool clean = false;
    const std::wstring decoded = text::utf8ToWide(utf8, &clean);
    if (!clean)
        return false;
    for (char32_t c : decoded) {
        if (!characters.contains(c))
            return false;
    }
    return true;
}

std::vector<std::string> dotSeparatedParts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Reads decimal digits with an optional leading "-", saturating at the 32-bit limits.
int32_t readSaturating(std::string_view text) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    int64_t value = 0;
    const int64_t limit =
        negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// The four byte values of a dotted quad, parts checked in order.
std::optional<std::array<uint32_t, 4>> parseDottedQuad(const std::string& text) {
    std::vector<std::string> parts = dotSeparatedParts(text);
    if (parts.size() != 4)
        return std::nullopt;
    std::array<uint32_t, 4> bytes{};
    for (size_t i = 0; i < 4; ++i) {
        if (!IsByteValueString(parts[i]))
            return std::nullopt;
        bytes[i] = static_cast<uint32_t>(readSaturating(parts[i]));
    }
    return bytes;
}

uint32_t valueOf(const std::array<uint32_t, 4>& bytes) {
    return (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

} // namespace

bool StringConsistsOfCharacters(const std::string& text, const CharacterClass& characters) {
    return consistsOf(text, characters);
}

bool StringConsistsOfCharactersInString(const std::string& text, const std::string& allowed) {
    return consistsOf(text, CharacterClass::fromCharacters(allowed));
}

bool IsHexString(const std::string& text) {
    return consistsOf(text, CharacterClass::hex());
}

bool IsHexCharacter(char16_t c) {
    return CharacterClass::hex().contains(c);
}

bool IsAlphanumericString(const std::string& text, bool allowSpace) {
    return consistsOf(text, allowSpace ? CharacterClass::alphanumericWithSpace() : CharacterClass::alphanumeric());
}

bool IsAlphanumericCharacter(char16_t c, bool allowSpace) {
    return (allowSpace ? CharacterClass::alphanumericWithSpace() : CharacterClass::alphanumeric()).contains(c);
}

bool IsPrintableAsciiString(const std::string& text, bool allowSpace) {
    return consistsOf(text, allowSpace ? CharacterClass::printableAsciiWithSpace() : CharacterClass::printableAscii());
}

bool IsPrintableAsciiCharacter(char16_t c, bool allowSpace) {
    return (allowSpace ? CharacterClass::printableAsciiWithSpace() : CharacterClass::printableAscii()).contains(c);
}

bool IsFileNameSafeString(const std::string& text, bool allowSpace) {
    return consistsOf(text, allowSpace ? CharacterClass::fileNameSafeWithSpace() : CharacterClass::fileNameSafe());
}

bool IsValidNameString(const std::string& text, const std::optional<std::string>& extra) {
    if (text.empty())
        return false;
    const CharacterClass allowed =
        extra ? CharacterClass::nameCharacters().unitedWith(CharacterClass::fromCharacters(*extra))
              : CharacterClass::nameCharacters();
    bool clean = false;
    const std::wstring decoded = text::utf8ToWide(text, &clean);
    if (!clean)
        return false;
    bool onlyWhiteSpace = true;
    for (char32_t c : decoded) {
        if (!allowed.contains(c))
            return false;
        if (!IsWhiteSpaceOrNewline(c))
            onlyWhiteSpace = false;
    }
    if (onlyWhiteSpace)
        return false;
    return decoded.front() != L' ';
}

bool IsIntegerInRange(const std::string& text, int32_t min, int32_t max) {
    if (text.empty())
        return false;
    std::string_view digits = text;
    if (min < 0 && text.front() == '-')
        digits.remove_prefix(1);
    // A lone "-" is no number.
    if (digits.empty() || !consistsOf(std::string(digits), CharacterClass::decimalDigits()))
        return false;
    int32_t value = readSaturating(text);
    return min <= value && value <= max;
}

bool IsByteValueString(const std::string& text) {
    return IsIntegerInRange(text, 0, 255);
}

bool IsIntegerFrom1To120(const std::string& text) {
    return IsIntegerInRange(text, 1, 120);
}

bool IsDottedQuadString(const std::string& text) {
    return parseDottedQuad(text).has_value();
}

bool IsValidIPv4Address(const std::optional<std::string>& text, bool allowEmpty) {
    if (allowEmpty && (!text || text->empty()))
        return true;
    if (!text)
        return false;
    auto bytes = parseDottedQuad(*text);
    if (!bytes)
        return false;
    uint32_t value = valueOf(*bytes);
    if (value == 0xFFFFFFFFu)
        return false;
    if ((value & 0xFFFF0000u) == 0xA9FE0000u) // 169.254.0.0/16
        return false;
    if ((value & 0xFFFFFF00u) == 0x7F000000u) // 127.0.0.0/24 only
        return false;
    if (value == 0)
        return allowEmpty;
    return true;
}

bool IsValidSubnetMaskString(const std::string& text) {
    auto bytes = parseDottedQuad(text);
    if (!bytes)
        return false;
    uint32_t value = valueOf(*bytes);
    if (value == 0 || value == 0xFFFFFFFFu)
        return false;
    int bit = 0;
    while (bit < 32 && (value & (1u << bit)) == 0)
        ++bit;
    while (bit < 32 && (value & (1u << bit)) != 0)
        ++bit;
    return bit == 32;
}

bool IsSameSubnetString(const std::string& address, const std::string& mask, const std::string& other) {
    if (!IsValidIPv4Address(address, false) || !IsValidSubnetMaskString(mask) || !IsValidIPv4Address(other, false))
        return false;
    auto a = parseDottedQuad(address);
    auto m = parseDottedQuad(mask);
    auto o = parseDottedQuad(other);
    for (size_t i = 0; i < 4; ++i) {
        if (((*a)[i] & (*m)[i]) != ((*o)[i] & (*m)[i]))
            return false;
    }
    return true;
}

bool IsPublicIPv4Address(const std::optional<std::string>& text) {
    if (!text || !IsValidIPv4Address(text, false))
        return false;
    const std::string& t = *text;
    if (t.rfind("192.168", 0) == 0 || t.rfind("10.", 0) == 0)
        return false;
    if (t.rfind("172.", 0) != 0)
        return true;
    auto bytes = parseDottedQuad(t);
    return !((*bytes)[1] >= 16 && (*bytes)[1] <= 31);
}

bool IsWhiteSpaceOrNewline(char32_t c) {
    return text::isUnicodeWhiteSpaceOrNewline(c);
}
