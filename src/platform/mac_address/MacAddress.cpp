#include "platform/mac_address/MacAddress.h"

#include <cstdio>
#include <cstring>

namespace {

int hexValue(unsigned long c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool isSpace(unsigned long c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

MacAddress::MacAddress(const uint8_t *bytes) {
    if (bytes != nullptr) {
        std::memcpy(bytes_.data(), bytes, bytes_.size());
        empty_ = false;
    }
}

MacAddress::MacAddress(const Bytes6 &bytes) : bytes_(bytes), empty_(false) {}

const MacAddress &MacAddress::Empty() {
    static const MacAddress empty;
    return empty;
}

void MacAddress::ToString(char *buffer) const {
    if (buffer == nullptr)
        return;
    if (empty_) {
        buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, kTextSize, "%02hX:%02hX:%02hX:%02hX:%02hX:%02hX", static_cast<unsigned short>(bytes_[0]),
                  static_cast<unsigned short>(bytes_[1]), static_cast<unsigned short>(bytes_[2]),
                  static_cast<unsigned short>(bytes_[3]), static_cast<unsigned short>(bytes_[4]),
                  static_cast<unsigned short>(bytes_[5]));
}

std::string MacAddress::ToString() const {
    char buffer[kTextSize];
    ToString(buffer);
    return buffer;
}

void MacAddress::ToStringW(wchar_t *buffer) const {
    if (buffer == nullptr)
        return;
    char narrow[kTextSize];
    ToString(narrow);
    size_t i = 0;
    for (; narrow[i] != '\0'; ++i)
        buffer[i] = static_cast<wchar_t>(narrow[i]);
    buffer[i] = L'\0';
}

std::wstring MacAddress::ToStringW() const {
    wchar_t buffer[kTextSize];
    ToStringW(buffer);
    return buffer;
}

template <typename Char> bool MacAddress::ParseText(const Char *text) {
    if (text == nullptr)
        return false;
    Bytes6 parsed{};
    const Char *p = text;
    for (size_t field = 0; field < parsed.size(); ++field) {
        if (field > 0) {
            if (*p != Char(':'))
                return false;
            ++p;
        }
        while (isSpace(static_cast<unsigned long>(*p)))
            ++p;
        int high = hexValue(static_cast<unsigned long>(*p));
        if (high < 0)
            return false;
        ++p;
        int value = high;
        int low = hexValue(static_cast<unsigned long>(*p));
        if (low >= 0) {
            value = high * 16 + low;
            ++p;
        }
        parsed[field] = static_cast<uint8_t>(value);
    }
    bytes_ = parsed;
    empty_ = false;
    return true;
}

bool MacAddress::Parse(const char *text) {
    return ParseText(text);
}

bool MacAddress::ParseW(const wchar_t *text) {
    return ParseText(text);
}
