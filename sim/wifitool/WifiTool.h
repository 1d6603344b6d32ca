#pragma once
// The Wi-Fi command-line tool stand-in ("DeruDediza"): scans the networks in the air, joins them,
// keeps saved profiles, power and the join-mode fallback in the "WiFi" world-state document, and
// gives the Wi-Fi adapter its addresses in the "Network" document. See README.md for the command
// line and both documents.

#include <string>
#include <vector>

#include "mac/Value.h"

namespace wifitool {

inline constexpr const char* kToolVersion = "1.3.0";
inline constexpr const char* kMinimumOS = "10.6.1";

// Runs one command; the answer is the dictionary the tool prints ("Result" plus its members).
// standardInput holds the password for the commands given --password-stdin.
mac::Value runCommand(const std::vector<std::string>& arguments, const std::string& standardInput);

} // namespace wifitool
