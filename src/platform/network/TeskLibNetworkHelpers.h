#pragma once
// Free helpers beside the adapter records: router addresses per interface type, the IPv4 change
// watch, UUID texts and the subnet stepping used to find an address clear of other subnets.

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kTeskLibAdapterIPv4ChangeNotification = "kTeskLibAdapterIPv4ChangeNotification";

// One router address per service of the type (service order) whose IPv4 state has one; nothing for
// no type.
std::optional<std::vector<std::string>> RouterAddressesForInterfaceType(const std::optional<std::string>& type);
std::optional<std::vector<std::string>> WiredRouterAddresses();
std::optional<std::vector<std::string>> WirelessRouterAddresses();

// Watches "State:/Network/Service/<id>/IPv4" from the calling thread's run loop (default mode) and
// posts kTeskLibAdapterIPv4ChangeNotification with the service's new record as object and the key
// under "ChangedKey". A second start while watching does nothing.
void StartAdapterIPv4Notifications();
void StopAdapterIPv4Notifications();

std::string NewUUIDString();

std::string NextSubnetAddress(const std::string& address, const std::string& mask, bool checkMask);
bool IsSameOctetSubnet(const std::string& address, const std::string& other, const std::string& mask);
// The address, or the first one stepped subnet by subnet that shares the stepped octet with none of
// the others; nothing for an invalid address or mask, or when every subnet of that octet is taken.
std::optional<std::string> FindNonConflictingAddress(const std::string& address,
                                                     const std::optional<std::vector<std::string>>& others,
                                                     const std::string& mask);
