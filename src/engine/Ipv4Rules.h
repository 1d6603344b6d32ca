#pragma once
// The address rules of the DSL static-address page, on the engine's IPv4 form (first octet in the
// lowest byte). No side effects.

#include <cstdint>

// The masks /1 to /30: ones contiguous from the top bit, the top bit set, the last two bits clear.
bool IsValidSubnetMask(std::uint32_t mask);
// The mask covers at least the network part of the address's class (A: 1-126, B: 128-191, C:
// 192-223); any other first octet is refused.
bool IsMaskValidForAddressClass(std::uint32_t mask, std::uint32_t address);
// The host part of the address is neither all zeros nor all ones.
bool IsValidHostAddress(std::uint32_t mask, std::uint32_t address);
// The two addresses agree on every bit of the mask.
bool IsSameSubnet(std::uint32_t mask, std::uint32_t a, std::uint32_t b);
