// Strings from and to bytes: ASCII, UTF-8, UTF-16 and UTF-32 in either byte order, byte-order marks,
// and the platform string. Conversions whose size is not known in advance count first and allocate
// once.

#include "qel/String.h"

#include "qel/ByteBlock.h"
#include "qel/StringBlock.h"
#include "qel/Utf.h"

#include <bit>
#include <climits>
#include <cstring>

namespace Qel {

using Internal::ByteAccess;
using Internal::StringAccess;

namespace {

// Compared with the requested byte order to decide whether units can be copied in bulk or must be
// converted one by one.
constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

// A negative length means zero-terminated text. Its measured length is capped at INT32_MAX, so
// longer text is cut there. A length of zero or more is taken as given, so zero bytes inside the
// text do not end it.
std::int32_t ByteStringLength(const char* text, std::int32_t length) {
    if (length >= 0)
        return length;
    const std::size_t n = std::strlen(text);
    return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

// Assembled from single bytes, so neither the host's byte order nor the pointer's alignment
// matters. The bytes 20 AC read as 0x20AC in big-endian order and as 0xAC20 in little-endian
// order.
inline char16_t LoadUnit(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadValue(const std::uint8_t* p, bool bigEndian) {
    // Each byte is widened before its shift, because a byte promoted to int and shifted by 24
    // could reach the sign bit.
    if (bigEndian)
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// The counterpart of LoadUnit: 0x20AC is stored as 20 AC in big-endian order and as AC 20
// otherwise.
inline void StoreUnit(std::uint8_t* p, char16_t u, bool bigEndian) {
    p[bigEndian ? 0 : 1] = static_cast<std::uint8_t>(u >> 8);
    p[bigEndian ? 1 : 0] = static_cast<std::uint8_t>(u);
}

inline void StoreValue(std::uint8_t* p, std::uint32_t v, bool bigEndian) {
    // k counts bytes from the least significant. That byte goes to offset 0 in little-endian order
    // and to offset 3 in big-endian order.
    for (int k = 0; k < 4; ++k)
        p[bigEndian ? 3 - k : k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// count units of raw bytes in the given order, repaired.
String Utf16FromBytes(const std::uint8_t* bytes, std::int32_t count, bool bigEndian) {
    if (count <= 0)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(count, &out);
    // When the byte order is the host's own, the bytes already are valid char16_t storage and one
    // copy is enough.
    if (bigEndian == kHostIsBigEndian) {
        std::memcpy(out, bytes, static_cast<std::size_t>(count) * 2);
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            out[i] = LoadUnit(bytes + 2 * i, bigEndian);
    }
    // Repair works on host-order units, so it has to follow the conversion. It runs in place on
    // the new block, whose length stays at count.
    Internal::RepairUtf16(out, count);
    return result;
}

// count 32-bit values of raw bytes in the given order; invalid code points become U+FFFD.
String Utf32FromBytes(const std::uint8_t* bytes, std::int32_t count, bool bigEndian) {
    if (count <= 0)
        return String();
    // A value takes one or two units, so the size is known only after a first pass over the input.
    std::int64_t units = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t c = LoadValue(bytes + 4 * i, bigEndian);
        // The validity test is needed as well as the range test: a value too large to be a code
        // point becomes the single unit U+FFFD, not a pair. This must agree with the writing loop
        // below, or the block would have the wrong size.
        units += String::IsValidCodePoint(c) && c >= 0x10000 ? 2 : 1;
    }
    if (units > INT32_MAX)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(static_cast<std::int32_t>(units), &out);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t c = LoadValue(bytes + 4 * i, bigEndian);
        if (!String::IsValidCodePoint(c)) {
            *out++ = 0xFFFD;
        } else if (c >= 0x10000) {
            *out++ = String::GetHighSurrogate(c);
            *out++ = String::GetLowSurrogate(c);
        } else {
            *out++ = static_cast<char16_t>(c);
        }
    }
    return result;
}

// Tries the cheap count first and decodes straight into a block of that size. When the decoder
// reports that the count did not fit, the text is counted properly and decoded again, so malformed
// input costs a second allocation.
String Utf8FromBytes(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0)
        return String();
    // Well-formed text is measured by the quick count; the decoder finds out when it was wrong.
    const std::int64_t quick = Internal::QuickCountUtf8Units(bytes, length);
    if (quick > 0 && quick <= INT32_MAX) {
        char16_t* out;
        String result = StringAccess::Allocate(static_cast<std::int32_t>(quick), &out);
        if (Internal::DecodeUtf8Exactly(bytes, length, out, quick))
            return result;
    }
    // Reached when the quick count was out of range or the decoder rejected it. The first String
    // has gone out of scope by now, and its partly filled block is not used.
    const std::int64_t count = Internal::CountUtf8Decoded(bytes, length);
    if (count <= 0 || count > INT32_MAX)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(static_cast<std::int32_t>(count), &out);
    // The result is not checked here because the count comes from the full count of what decoding
    // these same bytes yields.
    Internal::DecodeUtf8Exactly(bytes, length, out, count);
    return result;
}

// The shared front of the UTF-16 and UTF-32 constructors: null or 0 gives empty, -1 counts up to the
// first zero value, and the values are read as raw bytes in the given order.
template <typename T>
String FromUnits(const T* values, std::int32_t count, ByteOrder order,
                 String (*decode)(const std::uint8_t*, std::int32_t, bool)) {
    if (!values || count == 0)
        return String();
    if (count < 0)
        count = Internal::TerminatedLength(values);
    // The values are viewed as bytes without being converted first, so order describes how they
    // lie in memory, whatever the host's own order is.
    return decode(reinterpret_cast<const std::uint8_t*>(values), count, order == ByteOrder::BigEndian);
}

// Sizes arrive in 64 bits so that callers can add marks and terminators without overflow. For a
// size of zero or one above INT32_MAX the array is empty and *bytes is left unset.
ByteArray AllocateBytes(std::int64_t length, std::uint8_t** bytes) {
    if (length <= 0 || length > INT32_MAX)
        return ByteArray();
    return ByteAccess::Allocate(static_cast<std::int32_t>(length), bytes);
}

} // namespace

// ---- Construction ----

String String::FromAscii(const char* text, std::int32_t length) {
    if (!text || length == 0)
        return String();
    length = ByteStringLength(text, length);
    if (length <= 0)
        return String();
    char16_t* out;
    String result = StringAccess::Allocate(length, &out);
    for (std::int32_t i = 0; i < length; ++i) {
        // The unsigned view matters: where char is signed, bytes from 128 up would be negative.
        // Those bytes and zero become U+FFFD, so one byte gives one unit and the length is known
        // beforehand.
        const auto b = static_cast<std::uint8_t>(text[i]);
        out[i] = b >= 1 && b <= 127 ? char16_t(b) : char16_t(0xFFFD);
    }
    return result;
}

// An explicit byteCount may include zero bytes, which are passed on to the decoder as part of the
// text; a negative one stops at the first zero.
String String::FromUtf8(const char* text, std::int32_t byteCount) {
    if (!text || byteCount == 0)
        return String();
    byteCount = ByteStringLength(text, byteCount);
    if (byteCount <= 0)
        return String();
    return Utf8FromBytes(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(byteCount));
}

String String::FromUtf16(const char16_t* units, std::int32_t count, ByteOrder order) {
    return FromUnits(units, count, order, Utf16FromBytes);
}

String String::FromUtf16BigEndian(const char16_t* units, std::int32_t count) {
    return FromUnits(units, count, ByteOrder::BigEndian, Utf16FromBytes);
}

String String::FromUtf16LittleEndian(const char16_t* units, std::int32_t count) {
    return FromUnits(units, count, ByteOrder::LittleEndian, Utf16FromBytes);
}

// Takes the same path as the char16_t version for callers that hold their units as plain 16-bit
// integers.
String String::FromUtf16LittleEndian(const std::uint16_t* units, std::int32_t count) {
    return FromUnits(units, count, ByteOrder::LittleEndian, Utf16FromBytes);
}

String String::FromUtf32(const char32_t* values, std::int32_t count, ByteOrder order) {
    return FromUnits(values, count, order, Utf32FromBytes);
}

String String::FromUtf32BigEndian(const char32_t* values, std::int32_t count) {
    return FromUnits(values, count, ByteOrder::BigEndian, Utf32FromBytes);
}

String String::FromUtf32LittleEndian(const char32_t* values, std::int32_t count) {
    return FromUnits(values, count, ByteOrder::LittleEndian, Utf32FromBytes);
}

String String::FromUtf32LittleEndian(const std::uint32_t* values, std::int32_t count) {
    return FromUnits(values, count, ByteOrder::LittleEndian, Utf32FromBytes);
}

String String::FromUtf32LittleEndian(const wchar_t* values, std::int32_t count) {
    // The decoder reads four bytes per value, so a platform with 16-bit wide characters must fail
    // to build instead of reading past the text.
    static_assert(sizeof(wchar_t) == 4, "wide characters are 32-bit here");
    return FromUnits(values, count, ByteOrder::LittleEndian, Utf32FromBytes);
}

// Picks the decoder from the byte-order mark and leaves the mark out of the result. Without a
// recognised mark the String is empty and the encoding is TextEncodingNone. Data that is nothing
// but a mark also gives an empty String, but its encoding is reported.
String String::FromBytesWithBom(const char* data, std::int32_t length, TextEncoding* encoding) {
    if (encoding)
        *encoding = TextEncodingNone;
    if (!data || length <= 0)
        return String();
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    // Called only once the length has been accepted, so data of a wrong length leaves the encoding
    // at TextEncodingNone.
    auto found = [&](TextEncoding e) {
        if (encoding)
            *encoding = e;
    };
    if (length > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        found(TextEncodingUtf8);
        return Utf8FromBytes(b + 3, static_cast<std::size_t>(length - 3));
    }
    // Must be tested before UTF-16: the little-endian mark FF FE 00 00 starts with FF FE, which is
    // also the whole UTF-16 little-endian mark.
    if (length >= 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                        (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF))) {
        // Data with this mark and a broken length is refused here and does not fall through to the
        // UTF-16 test.
        if (length % 4 != 0)
            return String();
        const bool big = b[0] == 0;
        found(big ? TextEncodingUtf32BigEndian : TextEncodingUtf32LittleEndian);
        // The mark takes four bytes and the rest is counted in values: 12 bytes of data hold 2.
        return Utf32FromBytes(b + 4, (length - 4) / 4, big);
    }
    if (length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        if (length % 2 != 0)
            return String();
        const bool big = b[0] == 0xFE;
        found(big ? TextEncodingUtf16BigEndian : TextEncodingUtf16LittleEndian);
        return Utf16FromBytes(b + 2, (length - 2) / 2, big);
    }
    return String();
}

// Decodes the text and, if encoding it again gives the same bytes, stores a copy in the new block
// as its platform string.
String String::FromCFString(const std::string& text) {
    if (text.empty() || text.size() > INT32_MAX)
        return String();
    String result = Utf8FromBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    Internal::StringBlock* block = StringAccess::Block(result);
    // Keep the given platform string when it spells exactly these characters.
    if (block && Internal::Utf8LengthOfUnits(block->Units(), block->Length()) == std::int64_t(text.size())) {
        std::string check(text.size(), '\0');
        // Equal length does not prove equal bytes, so the text is encoded and compared before it
        // is kept.
        Internal::EncodeUtf8(block->Units(), block->Length(), reinterpret_cast<std::uint8_t*>(check.data()));
        if (check == text)
            block->cachedPlatformString.store(new std::string(std::move(check)), std::memory_order_release);
    }
    return result;
}

// ---- Conversion to bytes ----

ByteArray String::ToUtf8(std::uint32_t flags) const {
    // The size of the result includes the mark and the terminator: "Hi" with both takes 3 + 2 + 1
    // = 6 bytes. Empty text still gives one zero byte unless kNoTerminator is set.
    const std::int32_t n = GetLength();
    const std::int64_t bom = (flags & kWriteByteOrderMark) ? 3 : 0;
    const std::int64_t terminator = (flags & kNoTerminator) ? 0 : 1;
    std::uint8_t* out;
    ByteArray result = AllocateBytes(bom + Internal::Utf8LengthOfUnits(GetBuffer(), n) + terminator, &out);
    if (result.IsEmpty())
        return result;
    if (bom) {
        out[0] = 0xEF;
        out[1] = 0xBB;
        out[2] = 0xBF;
        out += 3;
    }
    Internal::EncodeUtf8(GetBuffer(), n, out);
    // out still points at the start of the text, so the terminator is placed from the end of the
    // array instead.
    if (terminator)
        result.GetWritableData()[result.GetLength() - 1] = 0;
    return result;
}

ByteArray String::ToAscii(std::uint32_t flags) const {
    const std::int32_t n = GetLength();
    const char16_t* units = GetBuffer();
    // The whole text is checked before anything is allocated. One unit above 127 makes the result
    // empty; there is no substitute character.
    for (std::int32_t i = 0; i < n; ++i) {
        if (units[i] > 127)
            return ByteArray();
    }
    const std::int64_t terminator = (flags & kNoTerminator) ? 0 : 1;
    std::uint8_t* out;
    ByteArray result = AllocateBytes(std::int64_t(n) + terminator, &out);
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(units[i]);
    if (terminator && !result.IsEmpty())
        out[n] = 0;
    return result;
}

ByteArray String::ToUtf16(std::uint32_t flags, ByteOrder order) const {
    const bool big = order == ByteOrder::BigEndian;
    const std::int32_t n = GetLength();
    const std::int64_t bom = (flags & kWriteByteOrderMark) ? 2 : 0;
    const std::int64_t terminator = (flags & kNoTerminator) ? 0 : 2;
    std::uint8_t* out;
    // Three units with mark and terminator need 2 + 6 + 2 = 10 bytes. The product is formed in 64
    // bits because twice a valid length can exceed INT32_MAX.
    ByteArray result = AllocateBytes(bom + 2 * std::int64_t(n) + terminator, &out);
    if (result.IsEmpty())
        return result;
    // Storing U+FEFF in the chosen order yields the marks that FromBytesWithBom looks for: FE FF
    // for big-endian and FF FE for little-endian.
    if (bom) {
        StoreUnit(out, 0xFEFF, big);
        out += 2;
    }
    const char16_t* units = GetBuffer();
    if (big == kHostIsBigEndian) {
        std::memcpy(out, units, static_cast<std::size_t>(n) * 2);
    } else {
        for (std::int32_t i = 0; i < n; ++i)
            StoreUnit(out + 2 * i, units[i], big);
    }
    if (terminator)
        StoreUnit(out + 2 * std::int64_t(n), 0, big);
    return result;
}

ByteArray String::ToUtf32(std::uint32_t flags, ByteOrder order) const {
    const bool big = order == ByteOrder::BigEndian;
    const std::int32_t n = GetLength();
    const char16_t* units = GetBuffer();
    // Starts from the number of units and takes one off per high surrogate, since a pair becomes a
    // single value. Three units holding one letter and one pair give 2 code points.
    std::int64_t codePoints = n;
    for (std::int32_t i = 0; i < n; ++i)
        codePoints -= IsHighSurrogate(units[i]) ? 1 : 0;
    const std::int64_t bom = (flags & kWriteByteOrderMark) ? 4 : 0;
    const std::int64_t terminator = (flags & kNoTerminator) ? 0 : 4;
    std::uint8_t* out;
    ByteArray result = AllocateBytes(bom + 4 * codePoints + terminator, &out);
    if (result.IsEmpty())
        return result;
    if (bom) {
        StoreValue(out, 0xFEFF, big);
        out += 4;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t c = units[i];
        // Counts on a high surrogate being followed by its low half, as the size computed above
        // does too. The extra step of i passes over that half.
        if (IsHighSurrogate(c)) {
            c = CombineSurrogates(c, units[i + 1]);
            ++i;
        }
        StoreValue(out, c, big);
        out += 4;
    }
    if (terminator)
        StoreValue(out, 0, big);
    return result;
}

// The flags go to the chosen conversion unchanged, though ToAscii looks only at kNoTerminator. An
// encoding not listed here, TextEncodingNone included, gives an empty array.
ByteArray String::ToBytes(TextEncoding encoding, std::uint32_t flags) const {
    switch (encoding) {
    case TextEncodingAscii:
        return ToAscii(flags);
    case TextEncodingUtf8:
        return ToUtf8(flags);
    case TextEncodingUtf16LittleEndian:
        return ToUtf16(flags, ByteOrder::LittleEndian);
    case TextEncodingUtf16BigEndian:
        return ToUtf16(flags, ByteOrder::BigEndian);
    case TextEncodingUtf32LittleEndian:
        return ToUtf32(flags, ByteOrder::LittleEndian);
    case TextEncodingUtf32BigEndian:
        return ToUtf32(flags, ByteOrder::BigEndian);
    default:
        return ByteArray();
    }
}

} // namespace Qel
