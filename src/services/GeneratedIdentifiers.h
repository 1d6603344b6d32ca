#pragma once
// Generated identifiers and random texts of the set-up application: GUIDs for metrics and firmware
// requests, word pairs for generated network names and guest passwords, the Wi-Fi password of a
// generated set-up and random alphanumeric texts.
//
// The random texts come from the system's cryptographic generator, each character drawn without
// bias; when the generator fails they are empty (and an Error line is logged).

#include <cstdint>
#include <string>
#include <vector>

// A new UUID in its 36-character upper-case text form; logged at Verbose.
std::string GenerateGUID();

// One word of the first list directly followed by one of the second; an empty list adds nothing.
std::string MakeRandomWordPair(const std::vector<std::string>& first, const std::vector<std::string>& second);

// Ten characters of "abcdefghjkmnopqrstuvwxyzABCDEFGHJKLMNPQRTUVWXYZ2346789".
std::string MakeRandomWirelessPassword();

// length characters of A-Z, a-z and 0-9; nothing for a length of 0 or less.
std::string MakeRandomString(int length);

// The test that a network name ends in characters of a serial number (a category on strings).
struct SSIDWithSNSuffixHelper {
    // False when the text is shorter than n characters, true for n = 0, else whether each of the
    // last n characters is one of 0-9 and A-Z.
    static bool hasSerialNumberSuffixOfLength(const std::string& text, unsigned n);
};
