#pragma once
// A router fresh from the factory (or reset to it) is recognised by its wireless identity: a network
// name made of a brand prefix and five characters (the last five of its serial number), the factory
// Wi-Fi password or none, and the factory administrator login. Also: the factory network name for a
// serial number, and whether the router a set-up key describes is one the installed management tool
// already knows under other wireless settings.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zek {
class Device;
}

// The brand prefixes of factory network names: the parent brand's and the brand's own.
inline constexpr const wchar_t* kParentBrandSSIDPrefix = L"Zorva";
inline constexpr const wchar_t* kBrandSSIDPrefix = L"Tarvolk";
// The number of serial-number characters a factory network name ends in.
inline constexpr std::size_t kFactorySSIDSuffixLength = 5;

// Asks the router, with the HNAP administrator user and the factory administrator password, for its
// radios: factory is true when one enabled radio that broadcasts its SSID carries a factory network name
// (for the serial number) with the factory Wi-Fi password or no security. A router that refuses the
// factory login (client status 3) is not factory, with status 0; any other failure gives its status and
// leaves factory untouched. The given device lends only its URL.
std::int32_t IsHotspotInFactoryDefaultState(Zek::Device& device, const wchar_t* serialNumber, bool* factory);

// MatchesFactorySSID with the parent brand's prefix, else with the brand's.
bool IsFactorySSID(const wchar_t* ssid, const wchar_t* serialNumber);
// The SSID is the prefix (empty: any) and five ASCII digits or upper-case letters; a serial number of
// five or more characters must end in exactly those five, one of one to four characters never matches,
// an empty (or null) one is not compared.
bool MatchesFactorySSID(const wchar_t* ssid, const wchar_t* prefix, const wchar_t* serialNumber);
// The factory Wi-Fi password or the empty text (null too).
bool IsFactoryWirelessPassword(const wchar_t* password);
bool IsDigitOrUpperLetter(wchar_t c);
// The prefix followed by the last n characters of the serial number; by the whole serial number when
// it is shorter than n (an empty or null one gives the prefix alone).
void MakeSSIDFromSerialSuffix(const wchar_t* serialNumber, const wchar_t* prefix, std::size_t n, std::wstring* ssid);

// Whether the router the set-up key's settings name is the one the installed tool knows, under other
// wireless settings: false when both working and installed SSID and password are given and equal;
// otherwise, with a settings serial number, whether the installed one equals it; otherwise whether the
// settings model name is non-empty and equals the installed one. Any argument may be null.
bool IsKnownHotspotNetwork(const wchar_t* settingsSerial, const wchar_t* settingsModel, const wchar_t* workingSSID,
                           const wchar_t* workingPassword, const wchar_t* installedSerial,
                           const wchar_t* installedModel, const wchar_t* installedSSID,
                           const wchar_t* installedPassword);
