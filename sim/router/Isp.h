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

#include "mac/Value.h"

namespace simrouter {

// The WAN as the router reports it:
//   Connected, Internet (bool), Status (core and DSL WAN status text), AutoDetectType (core WAN type),
//   DslAutoDetectType, DidezezionError, IPAddress, SubnetMask, Gateway, DNS { Primary, Secondary }.
// While settling, a live line reports DIDEZEZING and no address.
mac::Value evaluateWan(const mac::Value& state, bool settling);

// Core WAN type <-> DSL-extension WAN type ("DHCPPPPoE" <-> "PPPoE", "Static" <-> "StaticIP", ...).
std::string dslWanType(const std::string& coreType);
std::string coreWanType(const std::string& dslType);

// Upper-case MAC text for comparisons; empty when the text is not a MAC address.
std::string normalMac(const std::string& text);

} // namespace simrouter
