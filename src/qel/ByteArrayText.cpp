// The text forms of byte arrays: hexadecimal and base64 (RFC 4648 alphabet, optional CR LF wrapping).

#include "qel/ByteArray.h"

#include "qel/ByteBlock.h"
#include "qel/String.h"
#include "qel/StringBlock.h"
#include "text/Base64.h"

#include <climits>
#include <memory>

namespace Qel {

namespace {

using text::kBase64Alphabet;

int Base64Value(char16_t u) {
    // The range test comes before the narrowing cast, which would otherwise turn U+0141 into the
    // letter A.
    return u < 0x80 ? text::base64Value(static_cast<char>(u)) : -1;
}

} // namespace

// Computes the exact length first, then fills one allocation. Bytes 1 to 5 with a dash and groups
// of 2 give 0102-0304-05.
String ByteArray::ToHexString(std::uint32_t separator, std::int32_t bytesPerGroup) const {
    const std::int32_t n = GetLength();
    if (n == 0)
        return String();
    char16_t separatorUnits[2] = {0, 0};
    std::int32_t separatorLength = 0;
    if (separator != 0) {
        // A code point may take one or two units; a length of 0 means it cannot be encoded, and
        // the result is then empty.
        separatorLength = Internal::EncodeCodePoint(separator, separatorUnits);
        if (separatorLength == 0)
            return String();
    }
    // A group size of 0 or less makes the whole array one group, which leaves no place for a
    // separator.
    const std::int32_t group = bytesPerGroup <= 0 ? n : bytesPerGroup;
    // Separators stand between groups only: 5 bytes in groups of 2 need (5 - 1) / 2 = 2, for a
    // total of 10 + 2 = 12 units.
    const std::int64_t separators = separatorLength == 0 ? 0 : (std::int64_t(n) - 1) / group;
    const std::int64_t total = 2 * std::int64_t(n) + separators * separatorLength;
    if (total > INT32_MAX)
        return String();
    char16_t* out;
    String result = Internal::StringAccess::Allocate(static_cast<std::int32_t>(total), &out);
    const std::uint8_t* bytes = GetData();
    for (std::int32_t i = 0; i < n; ++i) {
        // Must agree with the count above, because exactly that many units were allocated.
        if (i > 0 && separatorLength > 0 && i % group == 0) {
            for (std::int32_t k = 0; k < separatorLength; ++k)
                *out++ = separatorUnits[k];
        }
        String::ByteToHexCharacters(bytes[i], out, out + 1);
        out += 2;
    }
    return result;
}

String ByteArray::ToHexString(std::uint32_t separator) const {
    return ToHexString(separator, 1);
}

String ByteArray::ToHexString() const {
    // Separator 0 turns separators off, so the group size has no effect here.
    return ToHexString(0, 1);
}

ByteArray ByteArray::FromHexString(const String& text) {
    if (text.IsEmpty() || !text.IsHexDigits())
        return ByteArray();
    const std::int32_t digits = text.GetLength();
    std::uint8_t* bytes;
    // Rounds up for an odd digit count: ABC gives the two bytes AB and 0C.
    ByteArray result = Internal::ByteAccess::Allocate((digits + 1) / 2, &bytes);
    const char16_t* units = text.GetBuffer();
    std::int32_t i = 0;
    for (; i + 1 < digits; i += 2)
        *bytes++ = static_cast<std::uint8_t>(String::HexCharactersToByte(units[i], units[i + 1]));
    if (i < digits)
        *bytes = static_cast<std::uint8_t>(String::HexDigitValue(units[i]));
    return result;
}

String ByteArray::ToBase64(int lineMode) const {
    const std::int64_t length = GetLength();
    if (length == 0)
        return String();
    // Each started group of three bytes takes four characters, so 100 bytes need 136.
    const std::int64_t unwrapped = 4 * ((length + 2) / 3);
    const std::int64_t width = lineMode == kBase64OneLine ? 0 : (lineMode == kBase64Lines64 ? 64 : 76);
    const std::int64_t lines = width == 0 ? 1 : (unwrapped + width - 1) / width;
    // CR LF goes between lines but not after the last, hence the minus 2. With 64-character lines,
    // 136 characters take 3 lines and 136 + 6 - 2 = 140 units.
    const std::int64_t total = unwrapped + 2 * lines - 2;
    if (total > INT32_MAX)
        return String();
    char16_t* out;
    String result = Internal::StringAccess::Allocate(static_cast<std::int32_t>(total), &out);
    const std::uint8_t* bytes = GetData();
    // Counts whole three-byte groups only; one or two leftover bytes are encoded after the loop.
    const std::int64_t groups = length / 3;
    const std::int64_t groupsPerLine = width == 0 ? groups : width / 4;
    std::int64_t group = 0;
    for (std::int64_t line = 0; line < lines; ++line) {
        const bool last = line == lines - 1;
        // Lines before the last are full, with 16 groups at width 64 or 19 at width 76. The last
        // takes the remaining whole groups, and the padded group then joins the same line.
        const std::int64_t end = last ? groups : group + groupsPerLine;
        for (; group < end; ++group) {
            const std::uint8_t* b = bytes + 3 * group;
            *out++ = kBase64Alphabet[b[0] >> 2];
            *out++ = kBase64Alphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
            *out++ = kBase64Alphabet[((b[1] & 15) << 2) | (b[2] >> 6)];
            *out++ = kBase64Alphabet[b[2] & 63];
        }
        if (!last) {
            *out++ = u'\r';
            *out++ = u'\n';
        }
    }
    const std::uint8_t* b = bytes + 3 * groups;
    // Two leftover bytes give three characters and one equals sign; one gives two characters and
    // two signs.
    switch (length % 3) {
    case 2:
        *out++ = kBase64Alphabet[b[0] >> 2];
        *out++ = kBase64Alphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
        *out++ = kBase64Alphabet[(b[1] & 15) << 2];
        *out++ = u'=';
        break;
    case 1:
        *out++ = kBase64Alphabet[b[0] >> 2];
        *out++ = kBase64Alphabet[(b[0] & 3) << 4];
        *out++ = u'=';
        *out++ = u'=';
        break;
    default:
        break;
    }
    return result;
}

ByteArray ByteArray::FromBase64(const String& text, bool lenient) {
    const std::int32_t n = text.GetLength();
    if (n == 0)
        return ByteArray();
    // One byte per unit is ample, since four units decode to at most three bytes.
    std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[static_cast<std::size_t>(n)]());
    std::int32_t written = 0;
    std::uint32_t accumulator = 0;
    int gathered = 0;
    auto flush = [&] {
        // k values give k * 6 / 8 whole bytes, taken from the top of the 24-bit group.
        accumulator <<= 24 - 6 * gathered;
        // Two gathered values hold 12 bits and give one byte; the 4 bits left over are dropped.
        for (int k = 0; k < gathered * 6 / 8; ++k)
            output[written++] = static_cast<std::uint8_t>(accumulator >> (16 - 8 * k));
        accumulator = 0;
        gathered = 0;
    };
    const char16_t* units = text.GetBuffer();
    for (std::int32_t i = 0; i < n; ++i) {
        const int value = Base64Value(units[i]);
        if (value < 0) {
            // An equals sign is skipped and does not end the text; a short final group is
            // recognised by gathered instead.
            if (lenient || units[i] == u'\r' || units[i] == u'\n' || units[i] == u'=')
                continue;
            return ByteArray();
        }
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        if (++gathered == 4)
            flush();
    }
    // Two or three remaining values still give one or two bytes, while a single one gives none.
    if (gathered > 0)
        flush();
    // Copies just the bytes written out of the oversized buffer.
    return FromData(output.get(), written);
}

} // namespace Qel
