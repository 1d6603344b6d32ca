#include "hnap/object/ZekAddresses.h"

#include "text/MacAddressText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace Zek {

namespace {

void widen(const char* text, wchar_t* buffer) {
    size_t i = 0;
    for (; text[i]; ++i)
        buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = L'\0';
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

IPv4Address::IPv4Address(const _Zek_IPAddress* address) : m_zekipaddr{0, 0, 0, 0}, m_fBlank(address == nullptr) {
    if (address)
        m_zekipaddr = *address;
}

IPv4Address::IPv4Address(const _Zek_IPAddress& address) : m_zekipaddr(address), m_fBlank(false) {}

IPv4Address::IPv4Address(unsigned long address)
    : m_zekipaddr{static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                  static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)},
      m_fBlank(false) {}

const IPv4Address& IPv4Address::Blank() {
    static const IPv4Address blank;
    return blank;
}

unsigned long IPv4Address::GetAddress() const {
    return static_cast<unsigned long>(m_zekipaddr.a) | static_cast<unsigned long>(m_zekipaddr.b) << 8 |
           static_cast<unsigned long>(m_zekipaddr.c) << 16 | static_cast<unsigned long>(m_zekipaddr.d) << 24;
}

bool IPv4Address::operator==(const IPv4Address& other) const {
    return m_zekipaddr.a == other.m_zekipaddr.a && m_zekipaddr.b == other.m_zekipaddr.b &&
           m_zekipaddr.c == other.m_zekipaddr.c && m_zekipaddr.d == other.m_zekipaddr.d;
}

void IPv4Address::ToString(char* buffer) const {
    if (m_fBlank) {
        buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, 16, "%hu.%hu.%hu.%hu", static_cast<unsigned short>(m_zekipaddr.a),
                  static_cast<unsigned short>(m_zekipaddr.b), static_cast<unsigned short>(m_zekipaddr.c),
                  static_cast<unsigned short>(m_zekipaddr.d));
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
    if (!storeOctets(n, {&m_zekipaddr.a, &m_zekipaddr.b, &m_zekipaddr.c, &m_zekipaddr.d}))
        return false;
    m_fBlank = false;
    return true;
}

bool IPv4Address::ParseW(const wchar_t* text) {
    unsigned short n[4];
    if (!text || std::swscanf(text, L"%hu.%hu.%hu.%hu", &n[0], &n[1], &n[2], &n[3]) != 4)
        return false;
    if (!storeOctets(n, {&m_zekipaddr.a, &m_zekipaddr.b, &m_zekipaddr.c, &m_zekipaddr.d}))
        return false;
    m_fBlank = false;
    return true;
}

MACAddress::MACAddress(const Zek_MACAddress* address) : m_zekmacaddr{}, m_fBlank(address == nullptr) {
    if (address)
        m_zekmacaddr = *address;
}

MACAddress::MACAddress(const Zek_MACAddress& address) : m_zekmacaddr(address), m_fBlank(false) {}

const MACAddress& MACAddress::Blank() {
    static const MACAddress blank;
    return blank;
}

bool MACAddress::operator==(const MACAddress& other) const {
    return std::memcmp(m_zekmacaddr.bytes, other.m_zekmacaddr.bytes, sizeof m_zekmacaddr.bytes) == 0;
}

void MACAddress::ToString(char* buffer) const {
    if (m_fBlank) {
        buffer[0] = '\0';
        return;
    }
    text::formatMacAddress(m_zekmacaddr.bytes, buffer);
}

std::string MACAddress::ToString() const {
    char buffer[18];
    ToString(buffer);
    return buffer;
}

void MACAddress::ToStringW(wchar_t* buffer) const {
    char narrow[18];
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
    if (!text::parseMacAddress(text, kMACAddressSyntax, m_zekmacaddr.bytes))
        return false;
    m_fBlank = false;
    return true;
}

bool MACAddress::ParseW(const wchar_t* text) {
    if (!text::parseMacAddress(text, kMACAddressSyntax, m_zekmacaddr.bytes))
        return false;
    m_fBlank = false;
    return true;
}

Blob::Blob(const void* data, int size) : m_pbData(nullptr), m_cbData(0) {
    if (size <= 0 || !data)
        return;
    m_pbData = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!m_pbData)
        return;
    std::memcpy(m_pbData, data, static_cast<size_t>(size));
    m_cbData = size;
}

Blob& Blob::operator=(const Blob& other) {
    if (this != &other) {
        Blob copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Blob& Blob::operator=(Blob&& other) noexcept {
    if (this != &other) {
        std::free(m_pbData);
        m_pbData = std::exchange(other.m_pbData, nullptr);
        m_cbData = std::exchange(other.m_cbData, 0);
    }
    return *this;
}

Blob::~Blob() {
    std::free(m_pbData);
}

} // namespace Zek
