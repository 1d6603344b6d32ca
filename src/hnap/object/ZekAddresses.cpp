/*
 * Implements address values that convert between raw bytes, integers and text, and a byte buffer
 * that owns its memory. Each address carries a blank flag beside its bytes; formatting looks at
 * the flag first, while comparison looks at the bytes alone. Successful parsing clears the flag.
 * The wide formatters go through the narrow ones, so both give the same text.
 */
#include "hnap/object/ZekAddresses.h"

#include "text/MacAddressText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace Zek {

namespace {

// The address texts are ASCII: their wide form has one unit per byte, terminator included.
void widen(const char* text, wchar_t* buffer) {
    // The size of buffer is not known here; it must have room for the whole text and its
    // terminator.
    const std::wstring wide = text::utf8ToWide(text);
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = L'\0';
}

// Stores the numbers as octets only when all of them fit, so a failed parse changes nothing.
template <size_t N> bool storeOctets(const unsigned short (&numbers)[N], uint8_t* const (&octets)[N]) {
    for (unsigned short n : numbers)
        if (n > 255)
            return false;
    for (size_t i = 0; i < N; ++i)
        *octets[i] = static_cast<uint8_t>(numbers[i]);
    return true;
}

} // namespace

IPv4Address::IPv4Address(const _Zek_IPAddress* address) : zekipaddr_{0, 0, 0, 0}, fBlank_(address == nullptr) {
    if (address)
        zekipaddr_ = *address;
}

IPv4Address::IPv4Address(const _Zek_IPAddress& address) : zekipaddr_(address), fBlank_(false) {}

IPv4Address::IPv4Address(unsigned long address)
    : zekipaddr_{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address >> 16),
                 static_cast<uint8_t>(address >> 24)},
      fBlank_(false) {}

const IPv4Address& IPv4Address::Blank() {
    // The default argument is a null pointer, which makes the value blank. It is created on first
    // use and shared by reference from then on.
    static const IPv4Address blank;
    return blank;
}

unsigned long IPv4Address::GetAddress() const {
    return static_cast<unsigned long>(zekipaddr_.a) | static_cast<unsigned long>(zekipaddr_.b) << 8 |
           static_cast<unsigned long>(zekipaddr_.c) << 16 | static_cast<unsigned long>(zekipaddr_.d) << 24;
}

bool IPv4Address::operator==(const IPv4Address& other) const {
    return zekipaddr_.a == other.zekipaddr_.a && zekipaddr_.b == other.zekipaddr_.b &&
           zekipaddr_.c == other.zekipaddr_.c && zekipaddr_.d == other.zekipaddr_.d;
}

void IPv4Address::ToString(char* buffer) const {
    if (fBlank_) {
        buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, 16, "%hu.%hu.%hu.%hu", static_cast<unsigned short>(zekipaddr_.a),
                  static_cast<unsigned short>(zekipaddr_.b), static_cast<unsigned short>(zekipaddr_.c),
                  static_cast<unsigned short>(zekipaddr_.d));
}

std::string IPv4Address::ToString() const {
    char buffer[16];
    ToString(buffer);
    return buffer;
}

void IPv4Address::ToStringW(wchar_t* buffer) const {
    char narrow[16];
    ToString(narrow);
    widen(narrow, buffer);
}

std::wstring IPv4Address::ToStringW() const {
    wchar_t buffer[16];
    ToStringW(buffer);
    return buffer;
}

bool IPv4Address::Parse(const char* text) {
    unsigned short n[4];
    if (!text || std::sscanf(text, "%hu.%hu.%hu.%hu", &n[0], &n[1], &n[2], &n[3]) != 4)
        return false;
    if (!storeOctets(n, {&zekipaddr_.a, &zekipaddr_.b, &zekipaddr_.c, &zekipaddr_.d}))
        return false;
    fBlank_ = false;
    return true;
}

bool IPv4Address::ParseW(const wchar_t* text) {
    unsigned short n[4];
    if (!text || std::swscanf(text, L"%hu.%hu.%hu.%hu", &n[0], &n[1], &n[2], &n[3]) != 4)
        return false;
    // The same range check as in the narrow form, so a failed parse keeps the old address and
    // flag.
    if (!storeOctets(n, {&zekipaddr_.a, &zekipaddr_.b, &zekipaddr_.c, &zekipaddr_.d}))
        return false;
    fBlank_ = false;
    return true;
}

MACAddress::MACAddress(const Zek_MACAddress* address) : zekmacaddr_{}, fBlank_(address == nullptr) {
    if (address)
        zekmacaddr_ = *address;
}

MACAddress::MACAddress(const Zek_MACAddress& address) : zekmacaddr_(address), fBlank_(false) {}

const MACAddress& MACAddress::Blank() {
    static const MACAddress blank;
    return blank;
}

bool MACAddress::operator==(const MACAddress& other) const {
    // The blank flag is not compared, so a blank value equals an address of six zero bytes.
    return std::memcmp(zekmacaddr_.bytes, other.zekmacaddr_.bytes, sizeof zekmacaddr_.bytes) == 0;
}

void MACAddress::ToString(char* buffer) const {
    if (fBlank_) {
        buffer[0] = '\0';
        return;
    }
    text::formatMacAddress(zekmacaddr_.bytes, buffer);
}

std::string MACAddress::ToString() const {
    char buffer[18];
    ToString(buffer);
    return buffer;
}

void MACAddress::ToStringW(wchar_t* buffer) const {
    char narrow[18];
    // A blank value passes through as "" and still gets its wide terminator.
    ToString(narrow);
    widen(narrow, buffer);
}

std::wstring MACAddress::ToStringW() const {
    wchar_t buffer[18];
    ToStringW(buffer);
    return buffer;
}

// The C library's "%02hX" fields; what follows the sixth is ignored.
constexpr text::MacAddressSyntax kMACAddressSyntax{.scanfFields = true, .wholeText = false};

bool MACAddress::Parse(const char* text) {
    // The parser writes into the member itself; the blank flag changes only when it reports
    // success.
    if (!text::parseMacAddress(text, kMACAddressSyntax, zekmacaddr_.bytes))
        return false;
    fBlank_ = false;
    return true;
}

bool MACAddress::ParseW(const wchar_t* text) {
    if (!text::parseMacAddress(text, kMACAddressSyntax, zekmacaddr_.bytes))
        return false;
    fBlank_ = false;
    return true;
}

Blob::Blob(const void* data, int size) : pbData_(nullptr), cbData_(0) {
    // A null pointer or a size of zero or less gives an empty Blob, so no negative size reaches
    // the cast to size_t.
    if (size <= 0 || !data)
        return;
    pbData_ = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!pbData_)
        return;
    std::memcpy(pbData_, data, static_cast<size_t>(size));
    // Set only after the copy, so a size above 0 always comes with an allocated block.
    cbData_ = size;
}

Blob& Blob::operator=(const Blob& other) {
    if (this != &other) {
        // The copy is made first and then moved in, which frees the old bytes. If its allocation
        // fails, this Blob ends up empty and does not keep its old content.
        Blob copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Blob& Blob::operator=(Blob&& other) noexcept {
    // Without this check, a self-move would free the block and then go on using it.
    if (this != &other) {
        std::free(pbData_);
        // The source is left empty, so its destructor frees null, which does nothing, and the
        // block has one owner.
        pbData_ = std::exchange(other.pbData_, nullptr);
        cbData_ = std::exchange(other.cbData_, 0);
    }
    return *this;
}

Blob::~Blob() {
    std::free(pbData_);
}

} // namespace Zek
