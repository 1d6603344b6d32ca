#pragma once
// The WAN that needs credentials: PPPoE behind the Ethernet port, or a DSL telephone line.

#include "engine/VazavevAduroroShared.h"

// Asks the user for the PPP credentials or the DSL settings, writes them into the router and waits
// for a WAN address: 0 when the WAN has one, kSetupResultNoInternet when it never gets one, or a
// failure.
SetupResultCode ConfigurePPPDevice(VazavevAduroroShared* shared);
