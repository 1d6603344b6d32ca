/*
 * Keeps six address bytes beside an empty flag and converts them to and from text; both
 * string-returning forms and the wide buffer form end in the narrow ToString, so the empty case is
 * decided there.
 */
#include "platform/mac_address/MacAddress.h"

#include "text/MacAddressText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstring>

MacAddress::MacAddress(const uint8_t* bytes) {
    if (bytes != nullptr) {
        std::memcpy(bytes_.data(), bytes, bytes_.size());
        empty_ = false;
    }
}

MacAddress::MacAddress(const Bytes6& bytes) : bytes_(bytes), empty_(false) {}

const MacAddress& MacAddress::Empty() {
    static const MacAddress empty;
    return empty;
}

void MacAddress::ToString(char* buffer) const {
    if (buffer == nullptr)
        return;
    if (empty_) {
        buffer[0] = '\0';
        return;
    }
    text::formatMacAddress(bytes_.data(), buffer);
}

std::string MacAddress::ToString() const {
    char buffer[kTextSize];
    ToString(buffer);
    return buffer;
}

void MacAddress::ToStringW(wchar_t* buffer) const {
    if (buffer == nullptr)
        return;
    char narrow[kTextSize];
    ToString(narrow);
    // The empty value arrives as "", so nothing is copied and only the terminator is written.
    const std::wstring wide = text::utf8ToWide(narrow);
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = L'\0';
}

std::wstring MacAddress::ToStringW() const {
    wchar_t buffer[kTextSize];
    ToStringW(buffer);
    return buffer;
}

// The parser writes straight into bytes_, so keeping the old value on failure depends on it
// storing nothing until all six fields are read.
bool MacAddress::Parse(const char* text) {
    if (!text::parseMacAddress(text, text::MacAddressSyntax{}, bytes_.data()))
        return false;
    empty_ = false;
    return true;
}

bool MacAddress::ParseW(const wchar_t* text) {
    if (!text::parseMacAddress(text, text::MacAddressSyntax{}, bytes_.data()))
        return false;
    empty_ = false;
    return true;
}
