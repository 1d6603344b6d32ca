#pragma once
// Text rules of the router utilities: the validity tests for a wireless network name (SSID), a
// wireless password, an administrator password and an alphanumeric name; the router's device name made
// from an SSID; display helpers; the text that names a client device without a name. Nothing here
// talks to the router.
//
// Each rule has a text form that tests the string as it stands (null: false) and a trimmed form that
// tests a copy trimmed with TrimWhitespaceW (null: false as well). Lengths count characters.
//   SSID                    1-32  printable ASCII (0x20-0x7E)
//   wireless password       8-63  printable ASCII except "/", "<", ">"
//   administrator password  1-63  printable ASCII except "/", "<", ">"
//   alphanumeric name       4-32  letters and digits
// Letters, digits and printable characters outside ASCII are classified by one fixed UTF-8 locale
// (C.UTF-8), whatever locale the process or its environment has chosen.

#include <cstddef>
#include <string>

bool IsValidSSIDText(const wchar_t* text);
bool IsValidSSID(const wchar_t* text);
bool IsValidWirelessPasswordText(const wchar_t* text);
bool IsValidWirelessPassword(const wchar_t* text);
bool IsValidAdminPasswordText(const wchar_t* text);
bool IsValidAdminPassword(const wchar_t* text);
bool IsValidAlphanumericText(const wchar_t* text);
bool IsValidAlphanumeric(const wchar_t* text);

// What the SSID, wireless password and administrator password rules ask, as a sentence for a refusal
// ("A network name has 1 to 32 characters: ...").
std::string SSIDRuleText();
std::string WirelessPasswordRuleText();
std::string AdminPasswordRuleText();

// False as soon as one character is not printable; otherwise whether the trimmed text is non-empty.
bool IsPrintableAndNotBlank(const wchar_t* text);

// A device name from an SSID: it starts with the SSID's first ASCII letter, keeps ASCII letters, digits
// and "-", puts "-" for every other character and holds at most 15 characters ("2nd Floor_Net" gives
// "nd-Floor-Net"; an SSID without a letter gives an empty name). Null arguments do nothing.
void MakeDeviceNameFromSSID(const wchar_t* ssid, std::wstring* name);

// U+202D (left-to-right override), the text, U+202C (pop directional formatting).
void WrapLeftToRightOverride(std::wstring* text);
// A text longer than maxLength keeps its first maxLength - 3 characters and "..." (for maxLength below
// 4, its first maxLength characters).
void TruncateForDisplay(std::wstring* text, std::size_t maxLength);
void TruncateAndWrapForDisplay(std::wstring* text, std::size_t maxLength);

// The localized name of a client device whose name is empty (resource string 10032). Read through the
// resource-string lookup on the first call that finds the kept copy empty, then kept for the life of the
// process.
std::wstring GetUnnamedDeviceText();
