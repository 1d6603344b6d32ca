#pragma once
// Qel::Guid: a 16-byte identifier held in a read-only ByteArray, stored and shown in its given byte
// order (no group is byte-swapped). A Guid is null when it has no storage or all its bytes are 0.

#include "qel/ByteArray.h"
#include "qel/String.h"

#include <array>
#include <cstdint>

namespace Qel {

class Guid {
public:
    static constexpr std::uint32_t kWithBraces = 1;

    Guid() = default;
    // A copy of 16 bytes; a null pointer gives the null Guid.
    explicit Guid(const std::uint8_t* bytes);

    // The 16 bytes when length is exactly 16, else the null Guid.
    static Guid FromBytes(const void* bytes, std::int32_t length);
    // From the platform's UUID object, which is its 16 bytes here; null gives the null Guid.
    static Guid FromCFUUID(const std::array<std::uint8_t, 16>* uuid);
    // A fresh random (version 4) identifier.
    static Guid NewGuid();
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" or the same without braces, hex digits of either case.
    static Guid Parse(const String& text);

    // Upper-case 8-4-4-4-12 text; kWithBraces adds the braces.
    String ToGuidString(std::uint32_t flags = 0) const;
    bool IsAllZero() const noexcept;
    bool operator==(const Guid& other) const noexcept;
    // Always 16 bytes (zeros for a Guid without storage).
    ByteArray ToByteArray() const;

private:
    ByteArray bytes_;
};

} // namespace Qel
