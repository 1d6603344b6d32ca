#pragma once
// Host name lookups of the simulated Mac (inet_aton, inet_ntoa, gethostbyname and gethostbyaddr
// stand-ins). There is no DNS here: names are looked up in the root's host table "/etc/hosts" only
// (lines of an IPv4 address followed by names; "#" starts a comment; other addresses are skipped).
// Addresses are 32-bit values in network byte order, as the socket structures hold them.

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kHostTableMacPath = "/etc/hosts";

// A dotted address (with the classic shorter and hexadecimal forms inet_aton reads).
std::optional<std::uint32_t> parseIPv4Address(const std::string& text);
// Dotted-decimal text.
std::string formatIPv4Address(std::uint32_t address);

// The first address listed for the name (names compare without regard to ASCII case).
std::optional<std::uint32_t> hostAddressForName(const std::string& name);
// The first name listed for the address.
std::optional<std::string> hostNameForAddress(std::uint32_t address);

} // namespace mac
