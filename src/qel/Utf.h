#pragma once
// The UTF-8 coders behind Strings, for the library's own sources. Decoding is the library's lenient
// rule: every byte of a rejected sequence becomes one U+FFFD, and surrogates, overlong forms and
// noncharacters are rejected. Encoding expects well-formed units (a String's). These are the only UTF-8
// coders that do not stand on text/Utf8.h: its rule (each maximal subpart of a bad sequence one U+FFFD) is
// not the string library's, and these write straight into blocks measured first.

#include <cstddef>
#include <cstdint>

namespace Qel::Internal {

// The number of UTF-16 units of well-formed UTF-8, counted without validating; malformed input may
// give another number than the decoder writes.
std::int64_t QuickCountUtf8Units(const std::uint8_t* bytes, std::size_t length) noexcept;
// The exact number of UTF-16 units the decoder writes for these bytes.
std::int64_t CountUtf8Decoded(const std::uint8_t* bytes, std::size_t length) noexcept;
// Decodes into exactly count units: false (the output partly written, never past count units) when
// the text needs another number of units.
bool DecodeUtf8Exactly(const std::uint8_t* bytes, std::size_t length, char16_t* out, std::int64_t count) noexcept;

// Number of bytes EncodeUtf8 writes for these units.
std::int64_t Utf8LengthOfUnits(const char16_t* units, std::int32_t count) noexcept;
void EncodeUtf8(const char16_t* units, std::int32_t count, std::uint8_t* out) noexcept;

} // namespace Qel::Internal
