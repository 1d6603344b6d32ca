/*
 * Creates, compares and prints 16-byte identifiers. Bad input yields a Guid without storage, so
 * failure shows as the null Guid and not as an error. Parse and ToGuidString share one table of
 * digit positions in the braced text. Equality goes through IsAllZero because null has two forms,
 * no storage and sixteen zero bytes.
 */
#include "qel/Guid.h"

#include "qel/StringBlock.h"

#include <cstring>
#include <random>

namespace Qel {

namespace {

// Where each byte's two digits go in "{00000000-0000-0000-0000-000000000000}".
constexpr int kDigitPositions[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

} // namespace

Guid::Guid(const std::uint8_t* bytes) {
    if (bytes) {
        bytes_ = ByteArray::FromData(bytes, 16);
        bytes_.MakeReadOnly();
    }
}

Guid Guid::FromBytes(const void* bytes, std::int32_t length) {
    if (!bytes || length != 16)
        return Guid();
    return Guid(static_cast<const std::uint8_t*>(bytes));
}

Guid Guid::FromCFUUID(const std::array<std::uint8_t, 16>* uuid) {
    return uuid ? Guid(uuid->data()) : Guid();
}

Guid Guid::NewGuid() {
    std::random_device device;
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t r = device();
        std::memcpy(bytes + i, &r, 4);
    }
    // The high half of byte 6 becomes the version, 4 (0xAB turns into 0x4B), so the result can't
    // be null.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become the variant, binary 10: 0xFF turns into 0xBF and 0x12 into 0x92.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Guid(bytes);
}

Guid Guid::Parse(const String& text) {
    const std::int32_t length = text.GetLength();
    const char16_t* units = text.GetBuffer();
    int offset;
    // Length is tested before any unit is read. Without braces every table position moves down by
    // one, so the first dash is at 8 instead of 9.
    if (length == 38 && units[0] == u'{' && units[37] == u'}')
        offset = 0;
    else if (length == 36)
        offset = -1;
    else
        return Guid();
    for (int dash : {9, 14, 19, 24}) {
        if (units[dash + offset] != u'-')
            return Guid();
    }
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        const int position = kDigitPositions[i] + offset;
        const int value = String::HexCharactersToByte(units[position], units[position + 1]);
        if (value < 0)
            return Guid();
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return Guid(bytes);
}

String Guid::ToGuidString(std::uint32_t flags) const {
    static constexpr char kTemplate[] = "{00000000-0000-0000-0000-000000000000}";
    char16_t text[38];
    for (int i = 0; i < 38; ++i)
        text[i] = static_cast<char16_t>(kTemplate[i]);
    // Without storage the template's zeros remain, so a null Guid still prints in full.
    if (bytes_.GetLength() == 16) {
        for (int i = 0; i < 16; ++i)
            String::ByteToHexCharacters(bytes_.GetByteAt(i), &text[kDigitPositions[i]], &text[kDigitPositions[i] + 1]);
    }
    return (flags & kWithBraces) ? Internal::StringAccess::Copy(text, 38) : Internal::StringAccess::Copy(text + 1, 36);
}

bool Guid::IsAllZero() const noexcept {
    return bytes_.GetLength() != 16 || bytes_.IsFilledWith(0);
}

bool Guid::operator==(const Guid& other) const noexcept {
    const bool null = IsAllZero();
    const bool otherNull = other.IsAllZero();
    // Comparing bytes alone would tell the two null forms apart.
    if (null || otherNull)
        return null == otherNull;
    return bytes_.Equals(other.bytes_);
}

ByteArray Guid::ToByteArray() const {
    if (bytes_.GetLength() == 16)
        return bytes_;
    ByteArray zeros = ByteArray::WithLength(16);
    zeros.MakeReadOnly();
    return zeros;
}

} // namespace Qel
