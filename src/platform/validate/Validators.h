#pragma once
// Checks of texts entered by the user or read from the system: IPv4 addresses, subnet masks, integers in
// a range and texts made only of allowed characters. The set-up worker, the adapter information and the
// Wi-Fi join logic check router and adapter addresses with IsValidIPv4Address and
// IsValidSubnetMaskString, and rely on exactly the forms they accept and refuse. Texts are UTF-8; a text
// that is not valid UTF-8 passes no check. None of them logs.

#include "platform/validate/CharacterClass.h"

#include <cstdint>
#include <optional>
#include <string>

// Every character of text is in the class; an empty text passes.
bool StringConsistsOfCharacters(const std::string& text, const CharacterClass& characters);
bool StringConsistsOfCharactersInString(const std::string& text, const std::string& allowed);

// White space and line breaks as the platform's trimming set knows them (Unicode spaces included).
bool IsWhiteSpaceOrNewline(char32_t c);

bool IsHexString(const std::string& text);
bool IsHexCharacter(char16_t c);
bool IsAlphanumericString(const std::string& text, bool allowSpace);
bool IsAlphanumericCharacter(char16_t c, bool allowSpace);
bool IsPrintableAsciiString(const std::string& text, bool allowSpace);
bool IsPrintableAsciiCharacter(char16_t c, bool allowSpace);
bool IsFileNameSafeString(const std::string& text, bool allowSpace);

// Not empty, only letters, digits, space and the extra characters, not only white space, and not
// beginning with a space.
bool IsValidNameString(const std::string& text, const std::optional<std::string>& extra = std::nullopt);

// Decimal digits (a leading "-" only when min is negative, followed by at least one digit), read as a
// saturating signed 32-bit number within [min, max]. Leading zeros are allowed.
bool IsIntegerInRange(const std::string& text, int32_t min, int32_t max);
bool IsByteValueString(const std::string& text);
bool IsIntegerFrom1To120(const std::string& text);

// Exactly four "."-separated parts, each 0 to 255.
bool IsDottedQuadString(const std::string& text);

// A dotted quad that is not 255.255.255.255, not link-local (169.254/16) and not in 127.0.0.0/24;
// 0.0.0.0, and an absent or empty text, pass only when allowEmpty.
bool IsValidIPv4Address(const std::optional<std::string>& text, bool allowEmpty);

// A dotted quad whose ones form one unbroken run from the top bit; 0.0.0.0 and 255.255.255.255 fail.
bool IsValidSubnetMaskString(const std::string& text);

// Both addresses valid, the mask valid, and both addresses equal under the mask.
bool IsSameSubnetString(const std::string& address, const std::string& mask, const std::string& other);

// A valid address that does not begin with "192.168" or "10." and is not in 172.16-31 (tested on the
// text, so a first part written with leading zeros is not recognised as private).
bool IsPublicIPv4Address(const std::optional<std::string>& text);
