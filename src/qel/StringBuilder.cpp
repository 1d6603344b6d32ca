/*
 * Assembles text in a growable UTF-16 buffer and copies it out as an immutable String. Both insert
 * methods funnel into InsertUnits, which grows the buffer through EnsureCapacity before shifting
 * the tail. Insertion and removal adjust their positions so that surrogate pairs stay whole, and
 * units past the length are kept at 0. The buffer hangs off the shared InternalData, so a
 * reallocation reaches all handles sharing it.
 */
#include "qel/StringBuilder.h"

#include "qel/StringBlock.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Qel {

StringBuilder::StringBuilder(std::int32_t capacity) {
    if (capacity > 0)
        EnsureCapacity(capacity);
}

// The data is created up front because Insert ignores an empty text and would leave the handle
// null.
StringBuilder::StringBuilder(const String& text) {
    data_.EnsureCreated();
    Insert(text, 0);
}

std::uint32_t StringBuilder::GetCodePointAt(std::int32_t index) const noexcept {
    const char16_t u = data_->buffer[index];
    // Reading index + 1 relies on pairs being kept whole. For D83D DE00 the first index gives
    // 0x1F600, the second 0.
    if (String::IsHighSurrogate(u))
        return String::CombineSurrogates(u, data_->buffer[index + 1]);
    return String::IsLowSurrogate(u) ? 0 : u;
}

void StringBuilder::EnsureCapacity(std::int32_t count) {
    InternalData& data = data_.EnsureCreated();
    if (data.capacity >= count)
        return;
    // At least doubling keeps repeated appends cheap: from capacity 32, a request for 33 gives 64
    // and one for 100 gives 100. The 64-bit arithmetic keeps the doubling from overflowing before
    // the clamp.
    const std::int64_t grown = std::max<std::int64_t>({count, 2 * std::int64_t(data.capacity), 32});
    const std::int32_t capacity = static_cast<std::int32_t>(std::min<std::int64_t>(grown, INT32_MAX));
    std::unique_ptr<char16_t[]> buffer(new char16_t[static_cast<std::size_t>(capacity)]());
    if (data.length > 0)
        std::memcpy(buffer.get(), data.buffer.get(), static_cast<std::size_t>(data.length) * sizeof(char16_t));
    data.buffer = std::move(buffer);
    data.capacity = capacity;
}

void StringBuilder::InsertUnits(const char16_t* units, std::int32_t count, std::int32_t index) {
    const std::int32_t length = GetLength();
    // A result too long for a signed 32-bit length leaves the builder unchanged, with no error
    // reported.
    if (std::int64_t(length) + count > INT32_MAX)
        return;
    if (index <= 0)
        index = 0;
    else if (index >= length)
        index = length;
    else if (String::IsLowSurrogate(GetCharAt(index)))
        ++index;
    // Must come before the buffer pointer is taken, since growing replaces the buffer.
    EnsureCapacity(length + count);
    InternalData& data = *data_;
    char16_t* buffer = data.buffer.get();
    std::memmove(buffer + index + count, buffer + index, static_cast<std::size_t>(length - index) * sizeof(char16_t));
    std::memcpy(buffer + index, units, static_cast<std::size_t>(count) * sizeof(char16_t));
    data.length = length + count;
}

void StringBuilder::InsertChar(std::uint32_t codePoint, std::int32_t index) {
    char16_t units[2];
    const std::int32_t n = Internal::EncodeCodePoint(codePoint, units);
    if (n > 0)
        InsertUnits(units, n, index);
}

void StringBuilder::Insert(const String& text, std::int32_t index) {
    if (!text.IsEmpty())
        InsertUnits(text.GetBuffer(), text.GetLength(), index);
}

void StringBuilder::Remove(std::int32_t start, std::int32_t count) {
    const std::int32_t length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return;
    if (count < 0 || count > length - start)
        count = length - start;
    if (start == 0 && count == length) {
        Clear();
        return;
    }
    // The range shrinks rather than cutting a pair: with D83D DE00 'a', Remove(1, 2) becomes start
    // 2, count 1 and deletes only the 'a'.
    if (count > 0 && String::IsLowSurrogate(GetCharAt(start))) {
        ++start;
        --count;
    }
    if (count > 0 && String::IsHighSurrogate(GetCharAt(start + count - 1)))
        --count;
    if (count <= 0)
        return;
    InternalData& data = *data_;
    char16_t* buffer = data.buffer.get();
    std::memmove(buffer + start, buffer + start + count,
                 static_cast<std::size_t>(length - start - count) * sizeof(char16_t));
    // Zeroes the vacated tail, which still holds stale units after the move.
    std::memset(buffer + length - count, 0, static_cast<std::size_t>(count) * sizeof(char16_t));
    data.length = length - count;
}

void StringBuilder::Clear() {
    if (data_.IsNull())
        return;
    InternalData& data = *data_;
    data.length = 0;
    if (data.capacity > 0)
        std::memset(data.buffer.get(), 0, static_cast<std::size_t>(data.capacity) * sizeof(char16_t));
}

String StringBuilder::ToString() const {
    if (IsEmpty())
        return String();
    char16_t* out;
    String result = Internal::StringAccess::Allocate(data_->length, &out);
    std::memcpy(out, data_->buffer.get(), static_cast<std::size_t>(data_->length) * sizeof(char16_t));
    // Runs on the copy before it is handed out, because a block must not change afterwards; the
    // builder's own units stay untouched.
    Internal::RepairUtf16(out, data_->length);
    return result;
}

} // namespace Qel
