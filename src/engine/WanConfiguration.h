#pragma once
// The engine's WAN step: a WAN cable in the port that fits the router the user said they have (the
// user is asked to fix it), the WAN configured for an Ethernet or a DSL line, then the Internet check.

#include "engine/VazavevAduroroShared.h"
#include "engine/WanTypes.h"

// The whole WAN step; a router that was set up before only gets the Internet check. 0 (or 1) when
// the Internet works afterwards, kSetupResultNoInternet when it does not, or a failure.
SetupResultCode ConfigureWANDidezezion(VazavevAduroroShared* shared);

// Detects the link and, while it does not fit the expected router, asks the user to fix the cable (at
// most two more looks). The failure names the last link: kSetupResultWanCableUnplugged,
// kSetupResultWanPortConflict or kSetupResultWanCableWrongPort.
SetupResultCode EnsureHotspotWANCableDidezezedAllowUserRetry(VazavevAduroroShared* shared, WANLinkState* state);

// The WAN-cable prompt: at most three per run (with those of the connection-type poll), then
// kSetupResultWanCableUnplugged without asking. A self-configuring router is waited for after the
// user answered.
SetupResultCode NotifyForegroundThreadAndWaitToContinueExecution(VazavevAduroroShared* shared);

// What is plugged into the router's WAN ports. The state is left alone on a failure.
SetupResultCode DetectWANLinkType(VazavevAduroroShared* shared, WANLinkState* state);

// DetectWANLinkType, then whether the link fits the expected router (only when detection did not fail).
SetupResultCode IsWANCableInExpectedPort(VazavevAduroroShared* shared, WANLinkState* state, bool* fits,
                                         RouterType expected);

// RJ45 fits Router and DSLRouterRJ45; RJ11 fits Router and DSLRouterRJ11; nothing else fits.
bool IsLinkInExpectedPort(WANLinkState state, RouterType expected);
