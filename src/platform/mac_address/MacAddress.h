#pragma once
// A 48-bit Ethernet address with an "empty" state; the text form is six upper-case two-digit hex bytes
// separated by ":" (the same form as the HNAP kit's MAC address), and the empty value has the empty text.

#include "text/MacAddressText.h"

#include <array>
#include <cstdint>
#include <string>

class MacAddress {
public:
    using Bytes6 = std::array<uint8_t, 6>;
    static constexpr size_t kTextSize = text::kMacAddressTextSize; // 17 characters and the terminator

    MacAddress() = default; // empty
    // Copies six bytes; a null pointer gives the empty value.
    explicit MacAddress(const uint8_t* bytes);
    explicit MacAddress(const Bytes6& bytes);

    static const MacAddress& Empty();

    bool IsEmpty() const { return empty_; }
    // The six bytes, or null when empty.
    const uint8_t* GetAddress() const { return empty_ ? nullptr : bytes_.data(); }
    // The six bytes whatever the flag.
    const uint8_t* Bytes() const { return bytes_.data(); }

    // Only the bytes are compared: the empty value equals 00:00:00:00:00:00.
    bool operator==(const MacAddress& other) const { return bytes_ == other.bytes_; }
    bool operator!=(const MacAddress& other) const { return !(*this == other); }

    // buffer: at least kTextSize characters.
    void ToString(char* buffer) const;
    std::string ToString() const;
    void ToStringW(wchar_t* buffer) const;
    std::wstring ToStringW() const;

    // Six fields of one or two hex digits, each optionally preceded by white space, separated by single
    // ":"; anything after the sixth field is ignored. On failure the value is unchanged.
    bool Parse(const char* text);
    bool ParseW(const wchar_t* text);

private:
    Bytes6 bytes_{};
    bool empty_ = true;
};
