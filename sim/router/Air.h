#pragma once
// What a router puts on the air: one network per enabled radio, and its guest network when it has
// one, as records of the "WiFi" world-state document (sim/wifitool/README.md). Each record names the
// router's LAN, so that joining it leases an address from that LAN (sim/world/Lan.h).

#include <string>

#include "mac/Value.h"

namespace simrouter {

// The records for a router state: SSID, BSSID (the radio's MAC address), Security ("Open", "WEP",
// "WPA", "WPA2") and Password, RSSI, Channel, Band, Hidden (the SSID is not broadcast), Router (the LAN
// address), DHCP, LAN (lanName) and, for the guest network, Guest. The state's optional
// "Air" = { RSSI } sets the strongest radio's signal (default -45 dBm); 5 GHz radios are 7 dB weaker.
mac::Value airNetworks(const mac::Value& state, const std::string& lanName, bool guestNetwork);

// A radio's security as the Mac's scan shows it: "WPA2", "WPA", "WEP", or "Open" when it is off.
std::string airSecurity(const mac::Value& radioSecurity);

} // namespace simrouter
