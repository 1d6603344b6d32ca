#pragma once
// The simulated ISP behind the router's WAN port. It decides from the router's state whether the WAN
// gets an address, and what the router sees on its line:
//   "ISP" { "Kind": "DHCP" | "ClonedMAC" | "PPPoE" | "DSL" | "Static" | "None",
//           "MacAddress" (ClonedMAC: the only MAC the ISP leases to),
//           "Username", "Password", optional "ServiceName" (PPPoE, and PPP encapsulations on DSL),
//           "Encapsulation", "VPI", "VCI", "Multiplexing" (DSL),
//           "PPPDetectionFinds" (DSL, default true), "SettleCalls" (default 0),
//           "WANAddress", "WANSubnetMask", "WANGateway", "DNS" (array), "Internet" (default true) }
//   "Link": "RJ45" | "RJ11" | "None" | "PortConflict"   - what is plugged into the router
// DSL needs the line on RJ11; every other kind needs RJ45.
// A WAN address inside the router's own LAN (a router behind another router on the same subnet)
// leaves the WAN connected without Internet until one of the two moves.

#include <cstdint>
#include <optional>
#include <string>

#include "mac/Value.h"

namespace simrouter {

// The WAN as the router reports it:
//   Connected, Internet (bool), Status (core and DSL WAN status text), AutoDetectType (core WAN type),
//   DslAutoDetectType, DidezezionError, IPAddress, SubnetMask, Gateway, DNS { Primary, Secondary },
//   LanConflict (the WAN address lies in the LAN).
// While settling, a live line reports DIDEZEZING and no address.
mac::Value evaluateWan(const mac::Value& state, bool settling);

// Core WAN type <-> DSL-extension WAN type ("DHCPPPPoE" <-> "PPPoE", "Static" <-> "StaticIP", ...).
std::string dslWanType(const std::string& coreType);
std::string coreWanType(const std::string& dslType);

// Upper-case MAC text for comparisons; empty when the text is not a MAC address.
std::string normalMac(const std::string& text);

// IPv4 text as a number (first part highest) and back; nothing for text that is no address.
std::optional<std::uint32_t> ipv4Number(const std::string& text);
std::string ipv4Text(std::uint32_t address);
// Whether a WAN address falls into a LAN: the two addresses agree on every bit that either mask sets, or
// on every bit the LAN's own mask sets (a /16 LAN holds a /24 WAN inside it); a WAN on 127.0.0.1 always does.
bool wanInsideLan(const std::string& lanAddress, const std::string& lanMask, const std::string& wanAddress,
                  const std::string& wanMask);
// Moves a LAN (GetRouterLanSettings2 members) to its neighbouring subnet: the lowest bit the mask sets
// in its third part (else its fourth) flips in the router address, the DHCP range and the reservations.
void shiftLanSubnet(mac::Value& lan);

} // namespace simrouter
