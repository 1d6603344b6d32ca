#pragma once
// A router whose WAN subnet clashes with its LAN: the clash test and the move of the LAN (its address,
// DHCP range and reservations) to the neighbouring subnet.

#include "engine/VazavevAduroroShared.h"
#include "hnap/ZekClasses.gen.h"

#include <cstdint>

// Whether the networks clash: the two addresses agree under the longer of the two masks, or the WAN
// address lies in the LAN's subnet under the LAN's own mask (a LAN without a mask holds nothing), or the
// WAN address is 127.0.0.1. No address on either side is no clash. Engine IPv4 form.
bool SubnetsConflict(std::uint32_t lanAddress, std::uint32_t lanMask, std::uint32_t wanAddress, std::uint32_t wanMask);

// Reads the WAN address and the LAN settings (into lan) and tests them; returns the LAN read's result
// or an earlier failure.
SetupResultCode CheckHotspotSubnetsConflictWithWAN(VazavevAduroroShared* shared,
                                                   Zek::Kelmarstrand_HNAP1::GetRouterLanSettings2Response* lan,
                                                   bool* conflict);

// 1 when there is no clash; 0 after the LAN moved (and the Mac followed the router); a failure, or
// kSetupResultSubnetConflictLeft when the LAN cannot move out of the WAN's way (nothing is sent).
SetupResultCode EnsureHotspotSubnetsDoNotConflictWithWAN(VazavevAduroroShared* shared);

// Every member of the answer, the reservations in the answer's order.
void CopyRouterLanSettings(const Zek::Kelmarstrand_HNAP1::GetRouterLanSettings2Response& from,
                           Zek::Kelmarstrand_HNAP1::SetRouterLanSettings2* to);
// Flips one network bit (the lowest the mask sets in its third octet, else in its fourth) in the
// router address, the DHCP range and every reservation. False, and nothing changed, when the mask
// sets no bit there (a /16 or shorter network).
bool ShiftRouterLanSubnet(Zek::Kelmarstrand_HNAP1::SetRouterLanSettings2* request);
