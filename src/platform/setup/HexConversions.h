#pragma once
// Conversions between bytes and their text forms: hexadecimal digits, MAC addresses, GUID texts,
// IPv4 address classes, the signal clamp the Wi-Fi record relies on, and a folder-path creator.
// Hex digits are written in upper case and read in either case.

#include "mac/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// A new random UUID in its 36-character upper-case text form.
std::string MakeGUIDString();
// 36 characters with "-" at 8, 13, 18 and 23 and a hex digit (either case) everywhere else.
bool IsValidGUIDString(const std::optional<std::string>& text);

bool IsHexDigit(char c);
// 0-15; any other character gives 0.
std::uint8_t HexDigitValue(char c);
std::uint8_t HexPairToByte(char high, char low);
// The upper-case digit of the value's low four bits.
char HexDigitChar(unsigned value);
std::string ByteToHexString(std::uint8_t byte);

// Six upper-case two-digit fields joined by ":" for exactly six bytes, else "00:00:00:00:00:00".
std::string MACDataToString(const std::optional<mac::Data>& bytes);
// Always six bytes (none for none): a field of two characters gives their byte, one character its
// digit, any other field and a missing one 0; fields after the sixth are ignored.
std::optional<mac::Data> MACStringToData(const std::optional<std::string>& text);
// MACDataToString of MACStringToData: "0:1b:63:a:b:c" gives "00:1B:63:0A:0B:0C".
std::string NormalizeMACAddressString(const std::optional<std::string>& text);

// Folds a signal reading into one byte: 256 and above give 255, below -128 gives 0, -128..0 give
// their low byte (-1 gives 255), 1..255 stay.
std::uint16_t ClampRSSIToByte(std::int32_t value);

enum IPv4AddressClass : int {
    kIPv4AddressNone = 0,      // no text, an empty text, or 0.0.0.0
    kIPv4AddressLoopback = 1,  // 127.0.0.x
    kIPv4AddressLinkLocal = 2, // 169.254.x.x
    kIPv4AddressPrivate = 3,   // 10.x.x.x and 192.168.x.x
    kIPv4AddressOther = 4,     // every other valid address
    kIPv4AddressInvalid = 5,   // not four parts, a part outside 0-255, or 255.255.255.255
};
// The class of a dotted-quad text; each part is read as a decimal integer.
IPv4AddressClass ClassifyIPv4Address(const std::optional<std::string>& text);

// Creates every missing folder of the path, outermost first, with mode 0755; an existing item is
// passed over. False for none and at the first failure other than a missing item. A relative path
// is taken from the root.
bool CreateFolderPath(const std::optional<std::string>& path);
