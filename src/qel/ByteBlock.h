#pragma once
// The shared byte block behind a non-empty Qel::ByteArray, for the library's own sources only: the
// reference count, the read-only flag and the length, then the bytes, in one allocation.

#include "qel/ByteArray.h"

#include <atomic>
#include <cstdint>

namespace Qel::Internal {

struct ByteBlock {
    std::atomic<std::int32_t> referenceCount;
    std::atomic<std::uint8_t> readOnly;
    std::int32_t length;

    std::uint8_t* Bytes() noexcept { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

struct ByteAccess {
    // A writable ByteArray of length bytes (length >= 1) whose bytes are left for the producer to fill;
    // *bytes receives them.
    static ByteArray Allocate(std::int32_t length, std::uint8_t** bytes);
};

} // namespace Qel::Internal
