#pragma once
// Two adapters of the Mac on one subnet make the router unreachable (two gateways answer for it):
// the checks the router probe runs once it found a router on an adapter, asking the user to fix a
// conflict up to three times.

#include "platform/network/TeskLibAdapterInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class VazavevAduroroThreadObject;

// The dotted parts folded from the left: 192.168.1.1 gives 0xC0A80101.
std::uint32_t ipToULong(const std::string& dotted);
// Unique when either router address or mask is not valid, else when the two routers differ under
// the wider (numerically smaller) of the two masks.
bool areSubnetsUnique(const std::string& gatewayA, const std::string& subnetA, const std::string& gatewayB,
                      const std::string& subnetB);
// Each adapter of A against each adapter of B (an adapter never against itself), refreshed first.
bool ensureUniqueSubnetsForAdapters(const std::vector<TeskLibAdapterInfoRef>& adaptersA,
                                    const std::vector<TeskLibAdapterInfoRef>& adaptersB);
// The check, then up to three "HSCGatewayConflict" questions, each followed by 15 s and a new check.
bool ensureUniqueSubnetsAllowUserRetry(VazavevAduroroThreadObject& worker,
                                       const std::vector<TeskLibAdapterInfoRef>& adaptersA,
                                       const std::vector<TeskLibAdapterInfoRef>& adaptersB);
// Wi-Fi adapters against wired ones; wired adapters against each other.
bool ensureUniqueWirelessSubnet(VazavevAduroroThreadObject& worker);
bool ensureUniqueWiredSubnet(VazavevAduroroThreadObject& worker);
