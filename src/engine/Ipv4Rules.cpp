/*
 * Pure bit tests on IPv4 masks and addresses; only the test for contiguous ones needs the octets
 * swapped, as the others combine values that share one byte order.
 */
#include "engine/Ipv4Rules.h"

namespace {

// The value in network order: the first octet in the highest byte.
std::uint32_t networkOrder(std::uint32_t value) {
    return (value & 0xFFu) << 24 | (value & 0xFF00u) << 8 | (value >> 8 & 0xFF00u) | value >> 24;
}

} // namespace

bool IsValidSubnetMask(std::uint32_t mask) {
    const std::uint32_t bits = networkOrder(mask);
    const std::uint32_t hostBits = ~bits;
    return (bits & 0x80000000u) != 0 && (bits & 0x3u) == 0 && (hostBits & (hostBits + 1)) == 0;
}

bool IsMaskValidForAddressClass(std::uint32_t mask, std::uint32_t address) {
    const std::uint32_t first = address & 0xFFu;
    std::uint32_t needed = 0;
    if (first >= 1 && first <= 126)
        needed = 0x000000FFu;
    else if (first >= 128 && first <= 191)
        needed = 0x0000FFFFu;
    else if (first >= 192 && first <= 223)
        needed = 0x00FFFFFFu;
    else
        return false;
    return (mask & needed) == needed;
}

bool IsValidHostAddress(std::uint32_t mask, std::uint32_t address) {
    const std::uint32_t host = address & ~mask;
    return host != 0 && host != ~mask;
}

bool IsSameSubnet(std::uint32_t mask, std::uint32_t a, std::uint32_t b) {
    return ((a ^ b) & mask) == 0;
}
