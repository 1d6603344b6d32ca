#pragma once
// Qel::ByteArray: the library's byte buffer, a reference-counted block that is cheap to copy and can
// be frozen read-only. Copies share the block (no copy-on-write): while it is writable, a change
// through GetWritableData is seen by every copy. The empty array holds no block.

#include <cstdint>
#include <vector>

namespace Qel {

class String;

namespace Internal {
struct ByteBlock;
struct ByteAccess;
} // namespace Internal

class ByteArray {
public:
    // Base64 line modes: one line, lines of 64 characters, lines of 76 characters (any other value).
    static constexpr int kBase64OneLine = 0;
    static constexpr int kBase64Lines64 = 1;
    static constexpr int kBase64Lines76 = 2;

    ByteArray() noexcept = default;
    ByteArray(const ByteArray& other) noexcept;
    ByteArray(ByteArray&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ByteArray& operator=(const ByteArray& other) noexcept;
    ByteArray& operator=(ByteArray&& other) noexcept;
    ~ByteArray();

    bool IsEmpty() const noexcept { return block_ == nullptr; }
    // Null when empty.
    const std::uint8_t* GetData() const noexcept;
    std::int32_t GetLength() const noexcept;
    // The caller keeps 0 <= index < length.
    std::uint8_t GetByteAt(std::int32_t index) const noexcept { return GetData()[index]; }
    // Null when empty or read-only.
    std::uint8_t* GetWritableData() const noexcept;
    bool IsReadOnly() const noexcept;
    void MakeReadOnly() noexcept;
    bool Equals(const ByteArray& other) const noexcept;
    bool IsFilledWith(std::uint8_t byte) const noexcept;
    friend bool operator==(const ByteArray& a, const ByteArray& b) noexcept { return a.Equals(b); }

    static ByteArray FromData(const void* data, std::int32_t length);
    static ByteArray WithLength(std::int32_t length);
    // From the platform's data object (a byte vector here).
    static ByteArray FromCFData(const std::vector<std::uint8_t>& data);
    ByteArray SubArray(std::int32_t start, std::int32_t count = -1) const;
    ByteArray Append(const void* data, std::int32_t length) const;
    ByteArray Reversed() const;
    // Empty unless the text is non-empty and all hex digits; an odd last digit is a low nibble.
    static ByteArray FromHexString(const String& text);
    // Strict mode skips only CR, LF and "=" and fails on anything else outside the alphabet; lenient
    // mode skips every unit outside it.
    static ByteArray FromBase64(const String& text, bool lenient = false);

    // Two upper-case digits per byte; a non-zero separator between groups of bytesPerGroup bytes.
    String ToHexString(std::uint32_t separator, std::int32_t bytesPerGroup) const;
    String ToHexString(std::uint32_t separator) const;
    String ToHexString() const;
    String ToBase64(int lineMode = kBase64OneLine) const;

private:
    friend struct Internal::ByteAccess;
    explicit ByteArray(Internal::ByteBlock* block) noexcept : block_(block) {}

    Internal::ByteBlock* block_ = nullptr;
};

} // namespace Qel
