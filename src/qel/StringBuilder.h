#pragma once
// Qel::StringBuilder: the mutable UTF-16 buffer Strings are assembled in. A handle to shared data:
// copies share one buffer and see each other's changes (no copy-on-write). A builder and every
// handle sharing its data are for one thread at a time; only the reference count is atomic.

#include "qel/RefCounted.h"
#include "qel/String.h"

#include <cstdint>
#include <memory>

namespace Qel {

class StringBuilder {
public:
    struct InternalData {
        std::int32_t capacity = 0;
        std::int32_t length = 0;
        std::unique_ptr<char16_t[]> buffer;
    };

    StringBuilder() = default;
    explicit StringBuilder(std::int32_t capacity);
    explicit StringBuilder(const String& text);

    std::int32_t GetLength() const noexcept { return data_.IsNull() ? 0 : data_->length; }
    std::int32_t GetCapacity() const noexcept { return data_.IsNull() ? 0 : data_->capacity; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    // The caller keeps 0 <= index < length.
    char16_t GetCharAt(std::int32_t index) const noexcept { return data_->buffer[index]; }
    std::uint32_t GetCodePointAt(std::int32_t index) const noexcept;

    // Creates the data when absent and grows it to at least count units.
    void EnsureCapacity(std::int32_t count);
    // Inserts before the unit at index (clamped to 0..length, moved past a low surrogate); appending
    // is inserting at the length. An invalid code point or an empty String is ignored.
    void InsertChar(std::uint32_t codePoint, std::int32_t index);
    void Insert(const String& text, std::int32_t index);
    // count -1 (or past the end) removes to the end; a surrogate pair is never split.
    void Remove(std::int32_t start, std::int32_t count = -1);
    // Length 0 and the whole buffer zeroed; the capacity stays.
    void Clear();
    String ToString() const;

    bool SharesDataWith(const StringBuilder& other) const noexcept { return data_.SharesDataWith(other.data_); }

private:
    void InsertUnits(const char16_t* units, std::int32_t count, std::int32_t index);

    RefCounted<InternalData> data_;
};

} // namespace Qel
