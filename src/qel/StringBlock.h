#pragma once
// The shared text block behind a non-empty Qel::String, for the library's own sources only: the cached
// platform string, the reference count, the byte length, then the units and a 0 terminator, in one
// allocation. A block is never changed after it is handed out, except that its platform string is
// filled once.

#include "qel/String.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Qel::Internal {

struct StringBlock {
    std::atomic<std::string*> cachedPlatformString;
    std::atomic<std::int32_t> referenceCount;
    std::uint32_t byteLength;

    char16_t* Units() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
    std::int32_t Length() const noexcept { return static_cast<std::int32_t>(byteLength / 2); }
};
static_assert(sizeof(StringBlock) == 16);

struct StringAccess {
    // A String holding a new block of count units (count >= 1) with its terminator written; *units
    // receives the units for the producer to fill before the String is handed out.
    static String Allocate(std::int32_t count, char16_t** units);
    // A String of the given units, copied; empty for count 0.
    static String Copy(const char16_t* units, std::int32_t count);
    static StringBlock* Block(const String& s) noexcept { return s.block_; }
};

// The one or two units of a valid code point; 0 (nothing written) for an invalid one.
inline std::int32_t EncodeCodePoint(std::uint32_t c, char16_t* units) noexcept {
    const std::int32_t n = String::GetUtf16EncodedLength(c);
    if (n == 2) {
        units[0] = String::GetHighSurrogate(c);
        units[1] = String::GetLowSurrogate(c);
    } else if (n == 1) {
        units[0] = static_cast<char16_t>(c);
    }
    return n;
}

// Replaces, in place, every unit that breaks the well-formedness rule with U+FFFD.
void RepairUtf16(char16_t* units, std::int32_t count) noexcept;

// Length of a 0-terminated sequence, clamped to the largest signed 32-bit number.
template <typename T> std::int32_t TerminatedLength(const T* p) noexcept {
    std::int64_t n = 0;
    while (p[n] != 0 && n < INT32_MAX)
        ++n;
    return static_cast<std::int32_t>(n);
}

} // namespace Qel::Internal
