#pragma once
// The kernel's ARP table (the IPv4 neighbours and their link-layer addresses) read into dictionaries,
// and single entries deleted, the way the BSD arp command does it: the table comes from the
// routing-table sysctl, and entries are looked up and deleted with messages on a routing socket
// (mac/RoutingSocket.h). The routing socket (opened by the first delete and kept open), the message
// buffer, the destination address and the sequence counter are process-wide; one lock serialises the
// functions that use them. Failures answer false or none; they never end the process.

#include "mac/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Entry dictionary keys; every value is text.
inline constexpr const char* kArpHostNameKey = "HostName";         // reverse lookup of the address, or ""
inline constexpr const char* kArpHardwareNameKey = "HardwareName"; // interface name (en0), or ""
inline constexpr const char* kArpHardwareTypeKey = "HardwareType"; // "Ethernet", "VLan", "Firewire" or ""
inline constexpr const char* kArpIPAddressKey = "IPAddress";       // dotted decimal
inline constexpr const char* kArpMacAddressKey = "MacAddress";     // link-layer address text, or ""

// The table in the kernel's order; none when it cannot be read. With purgeIncomplete, entries
// without a link-layer address are deleted from the table and left out.
std::optional<mac::Array> ArpEntries(bool purgeIncomplete);

// Deletes the entry of a dotted IPv4 address or host name (looked up as a plain, then as a proxy
// entry); true when the delete message was sent and answered.
bool ArpDeleteEntry(const std::optional<std::string>& host);
bool ArpDeleteEntryForDictionary(const mac::Value& entry);

// The link-layer address of the link-layer socket address at bytes (available bytes readable):
// each byte in lower-case hexadecimal without leading zero, joined by ":". Empty when the address
// does not fit.
std::string ArpFormatLinkAddress(const std::uint8_t* linkAddress, std::size_t available);

// Sends one routing message (4 get, 2 delete) and reads until its answer; true unless the write
// failed or the command is neither.
bool ArpRoutingMessage(int command);
