#pragma once
// The router's WAN address, read the way the record's WAN link needs: the core WAN settings for a
// plain router, the DSL settings on a telephone line, the DSL router's WAN settings on its Ethernet
// port.

#include "engine/VazavevAduroroShared.h"

#include <cstdint>

// The WAN address and mask (engine IPv4 form); both are written only on success, so callers preset
// them to 0. An unknown router type answers 0 without writing them.
SetupResultCode CheckForWANIP(VazavevAduroroShared* shared, std::uint32_t* wanAddress, std::uint32_t* wanMask);
// A failure of CheckForWANIP, else 1 when the WAN has no address and 0 when it has one.
SetupResultCode HasNoWANIPAddress(VazavevAduroroShared* shared);
// Asks every 5 s until the WAN has an address (0), a failure comes, or the time is up (1).
SetupResultCode WaitForWANIPAddress(VazavevAduroroShared* shared, std::uint32_t milliseconds);
