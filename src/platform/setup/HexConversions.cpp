/*
 * Turns bytes into hexadecimal text and back, and builds the MAC address and GUID checks on those
 * digit functions. Next to them stand an IPv4 classifier, a signal clamp and a folder creator,
 * which share only the small text splitter. Malformed MAC text is not reported as an error: what
 * cannot be read becomes zero bytes. No state is kept between calls.
 */
#include "platform/setup/HexConversions.h"

#include "mac/PlatformRoot.h"
#include "platform/network/TeskLibNetworkHelpers.h"
#include "text/Hex.h"
#include "text/MacAddressText.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>
#include <vector>

namespace {

constexpr std::size_t kMacAddressBytes = 6;
constexpr std::size_t kGUIDLength = 36;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    // getline drops an empty part after a final separator, so "1.2.3.4." would pass as four parts;
    // the part added below makes it five. An empty text gives no parts at all.
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // A separator at the end leaves one more (empty) part.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

} // namespace

std::string MakeGUIDString() {
    return NewUUIDString();
}

bool IsValidGUIDString(const std::optional<std::string>& text) {
    // The length is checked first because the loop below indexes all 36 positions.
    if (!text || text->size() != kGUIDLength)
        return false;
    for (std::size_t i = 0; i < kGUIDLength; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? (*text)[i] != '-' : !IsHexDigit((*text)[i]))
            return false;
    }
    return true;
}

bool IsHexDigit(char c) {
    return text::hexDigitValue(c) >= 0;
}

std::uint8_t HexDigitValue(char c) {
    int value = text::hexDigitValue(c);
    return static_cast<std::uint8_t>(value < 0 ? 0 : value);
}

std::uint8_t HexPairToByte(char high, char low) {
    return static_cast<std::uint8_t>(16 * HexDigitValue(high) + HexDigitValue(low));
}

char HexDigitChar(unsigned value) {
    return text::hexDigit(value);
}

std::string ByteToHexString(std::uint8_t byte) {
    return {HexDigitChar(byte >> 4), HexDigitChar(byte)};
}

std::string MACDataToString(const std::optional<mac::Data>& bytes) {
    const mac::Data none(kMacAddressBytes, 0);
    // The formatter receives a bare pointer without a length, so anything but exactly six bytes is
    // replaced by the zero address here.
    const mac::Data& shown = bytes && bytes->size() == kMacAddressBytes ? *bytes : none;
    return text::formatMacAddress(shown.data());
}

std::optional<mac::Data> MACStringToData(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    mac::Data bytes(kMacAddressBytes, 0);
    std::vector<std::string> fields = split(*text, ':');
    // Both bounds matter: a short text leaves the remaining bytes zero, and a long one cannot
    // write past the sixth. In "0:1b", the first field gives 0x00 and the second 16 * 1 + 11 =
    // 0x1B.
    for (std::size_t i = 0; i < kMacAddressBytes && i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (field.size() == 2)
            bytes[i] = HexPairToByte(field[0], field[1]);
        else if (field.size() == 1)
            bytes[i] = HexDigitValue(field[0]);
    }
    return bytes;
}

std::string NormalizeMACAddressString(const std::optional<std::string>& text) {
    return MACDataToString(MACStringToData(text));
}

std::uint16_t ClampRSSIToByte(std::int32_t value) {
    if (value > 255)
        return 255;
    if (value < -128)
        return 0;
    // The cast adds 256 to a negative reading: -60 becomes 196 and -128 becomes 128.
    if (value <= 0)
        return static_cast<std::uint8_t>(value);
    return static_cast<std::uint16_t>(value);
}

IPv4AddressClass ClassifyIPv4Address(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return kIPv4AddressNone;
    std::vector<std::string> parts = split(*text, '.');
    if (parts.size() != 4)
        return kIPv4AddressInvalid;
    std::int64_t octets[4];
    for (std::size_t i = 0; i < 4; ++i) {
        octets[i] = mac::Value(parts[i]).asInteger();
        if (octets[i] < 0 || octets[i] > 255)
            return kIPv4AddressInvalid;
    }
    const std::uint32_t address =
        static_cast<std::uint32_t>(octets[0] << 24 | octets[1] << 16 | octets[2] << 8 | octets[3]);
    if (address == 0)
        return kIPv4AddressNone;
    if (address == 0xFFFFFFFFu)
        return kIPv4AddressInvalid;
    if (octets[0] == 169 && octets[1] == 254)
        return kIPv4AddressLinkLocal;
    if (octets[0] == 127 && octets[1] == 0 && octets[2] == 0)
        return kIPv4AddressLoopback;
    if (octets[0] == 10 || (octets[0] == 192 && octets[1] == 168))
        return kIPv4AddressPrivate;
    return kIPv4AddressOther;
}

bool CreateFolderPath(const std::optional<std::string>& path) {
    if (!path)
        return false;
    // The path's own bytes name the folders (UTF-8), so a name outside ASCII is created as given.
    std::string growing;
    // For "/a//b" the empty parts are skipped and growing becomes "/a", then "/a/b", so each
    // parent is handled before its child. A path without any named part creates nothing and
    // succeeds.
    for (const std::string& component : split(*path, '/')) {
        if (component.empty())
            continue;
        growing += "/" + component;
        auto host = mac::PlatformRoot::tryMap(growing);
        if (!host)
            return false;
        struct stat st {};
        if (::stat(host->c_str(), &st) == 0)
            continue;
        // mkdir's mode is reduced by the process umask, so chmod sets 0755 explicitly. Folders
        // made before a failure stay in place.
        if (errno != ENOENT || ::mkdir(host->c_str(), 0755) != 0 || ::chmod(host->c_str(), 0755) != 0)
            return false;
    }
    return true;
}
