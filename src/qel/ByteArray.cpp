// The ByteArray value: blocks, sharing, the read-only flag and derived arrays.

#include "qel/ByteArray.h"

#include "qel/ByteBlock.h"

#include <climits>
#include <cstring>
#include <new>

namespace Qel {

namespace {

// fetch_sub returns the count before the subtraction, so 1 means that the last owner is letting
// go. The block was constructed inside raw memory, hence the separate destructor call and release
// of the storage.
void ReleaseBlock(Internal::ByteBlock* block) noexcept {
    if (block && block->referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1) {
        block->~ByteBlock();
        ::operator delete(block);
    }
}

} // namespace

// One allocation holds the header and then the bytes, so length 5 takes sizeof(ByteBlock) + 5. The
// count starts at 1 for the returned array, whose constructor adds none.
ByteArray Internal::ByteAccess::Allocate(std::int32_t length, std::uint8_t** bytes) {
    void* memory = ::operator new(sizeof(ByteBlock) + static_cast<std::size_t>(length));
    auto* block = new (memory) ByteBlock{{1}, {0}, length};
    *bytes = block->Bytes();
    return ByteArray(block);
}

ByteArray::ByteArray(const ByteArray& other) noexcept : block_(other.block_) {
    if (block_)
        block_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
}

ByteArray& ByteArray::operator=(const ByteArray& other) noexcept {
    // Must come before the release: on self-assignment with a count of 1, releasing first would
    // free the block that is to be kept.
    if (block_ == other.block_)
        return *this;
    ReleaseBlock(block_);
    block_ = other.block_;
    if (block_)
        block_->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    return *this;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this != &other) {
        // The reference held by other passes to this array, so its count is not raised, and other
        // is left empty.
        ReleaseBlock(block_);
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

ByteArray::~ByteArray() {
    ReleaseBlock(block_);
}

const std::uint8_t* ByteArray::GetData() const noexcept {
    return block_ ? block_->Bytes() : nullptr;
}

std::int32_t ByteArray::GetLength() const noexcept {
    return block_ ? block_->length : 0;
}

std::uint8_t* ByteArray::GetWritableData() const noexcept {
    // The flag is tested when the pointer is fetched and not at each write, so fetch it again
    // after a possible freeze.
    return block_ && block_->readOnly.load(std::memory_order_acquire) == 0 ? block_->Bytes() : nullptr;
}

bool ByteArray::IsReadOnly() const noexcept {
    return !block_ || block_->readOnly.load(std::memory_order_acquire) != 0;
}

void ByteArray::MakeReadOnly() noexcept {
    // The flag lives in the shared block, so freezing one array freezes its copies too.
    if (block_)
        block_->readOnly.store(1, std::memory_order_release);
}

bool ByteArray::Equals(const ByteArray& other) const noexcept {
    // Covers two empty arrays as well; an empty and a non-empty array differ.
    if (block_ == other.block_)
        return true;
    if (!block_ || !other.block_)
        return false;
    return block_->length == other.block_->length &&
           std::memcmp(block_->Bytes(), other.block_->Bytes(), static_cast<std::size_t>(block_->length)) == 0;
}

// An empty array counts as filled with whatever byte is asked for.
bool ByteArray::IsFilledWith(std::uint8_t byte) const noexcept {
    const std::int32_t n = GetLength();
    const std::uint8_t* bytes = GetData();
    for (std::int32_t i = 0; i < n; ++i) {
        if (bytes[i] != byte)
            return false;
    }
    return true;
}

ByteArray ByteArray::FromData(const void* data, std::int32_t length) {
    // An empty result holds no block instead of one of length 0, which IsEmpty depends on.
    if (!data || length <= 0)
        return ByteArray();
    std::uint8_t* bytes;
    ByteArray result = Internal::ByteAccess::Allocate(length, &bytes);
    std::memcpy(bytes, data, static_cast<std::size_t>(length));
    return result;
}

ByteArray ByteArray::WithLength(std::int32_t length) {
    if (length <= 0)
        return ByteArray();
    std::uint8_t* bytes;
    ByteArray result = Internal::ByteAccess::Allocate(length, &bytes);
    // Allocate leaves the bytes unset, so they are cleared here.
    std::memset(bytes, 0, static_cast<std::size_t>(length));
    return result;
}

ByteArray ByteArray::FromCFData(const std::vector<std::uint8_t>& data) {
    // Data too long for a 32-bit length gives an empty array, not a shortened one.
    if (data.size() > INT32_MAX)
        return ByteArray();
    return FromData(data.data(), static_cast<std::int32_t>(data.size()));
}

ByteArray ByteArray::SubArray(std::int32_t start, std::int32_t count) const {
    const std::int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return ByteArray();
    // A negative count means the rest, and one too large is cut: from 10 bytes, start 7 and count
    // 5 give 3 bytes. Comparing with length - start avoids the overflow that start + count could
    // bring.
    if (count < 0 || count > length - start)
        count = length - start;
    return FromData(GetData() + start, count);
}

ByteArray ByteArray::Append(const void* data, std::int32_t length) const {
    // Still a copy, so the result is writable and independent even when nothing is added.
    if (length <= 0)
        return FromData(GetData(), GetLength());
    // The sum is formed in 64 bits so that the limit is tested before it can overflow.
    if (!data || std::int64_t(GetLength()) + length > INT32_MAX)
        return ByteArray();
    if (IsEmpty())
        return FromData(data, length);
    std::uint8_t* bytes;
    // The result is a new block, so data may point into this array.
    ByteArray result = Internal::ByteAccess::Allocate(GetLength() + length, &bytes);
    std::memcpy(bytes, GetData(), static_cast<std::size_t>(GetLength()));
    std::memcpy(bytes + GetLength(), data, static_cast<std::size_t>(length));
    return result;
}

ByteArray ByteArray::Reversed() const {
    const std::int32_t n = GetLength();
    if (n == 0)
        return ByteArray();
    std::uint8_t* bytes;
    ByteArray result = Internal::ByteAccess::Allocate(n, &bytes);
    const std::uint8_t* source = GetData();
    for (std::int32_t i = 0; i < n; ++i)
        bytes[i] = source[n - 1 - i];
    return result;
}

} // namespace Qel
