#pragma once
// What the run writes into the router, decided after its identity is confirmed. A router in its
// factory-default wireless state is not configured: the run makes up (or takes from the set-up key) a
// network name and password, lets the user edit them, and the administrator password becomes the
// wireless password. A configured router keeps its network: the run takes over the SSID and password
// the router really uses and writes only what makes it consistent (administrator password equal to the
// wireless password, radio on and broadcasting, a valid wireless password).
//
// The worker's thread dictionary carries the values: "Current..." as the router has them, "Working..."
// as they will be written (RouterConfiguration.h writes them). Worker thread; the two questions
// ("HSCEditGeneratedSettings", "HSCUpdateSettings") wait for the page; Cancel, Back and quit end the
// step and the chain looks at the flags. No password reaches the log.

#include "services/VazavevAduroroError.h"

#include <cstdint>

class VazavevAduroroThreadObject;

// Between the question about the router's settings and the administrator-password change.
inline constexpr std::uint64_t kBeforeAdminPasswordChangeMs = 2000;

// The router answers the factory-state test (for the settings' serial number) with the factory state.
// A test that fails counts as not factory-fresh.
bool isHotspotFactoryReset(VazavevAduroroThreadObject& worker);

// Decides "Configured"; over a cable also takes over the router's SSID, wireless password, radio and
// broadcast state ("CurrentWirelessSSID", "CurrentWirelessPassword", "RadioEnabled", "SSIDBroadcast"
// and the settings object). Over Wi-Fi the run already joined with the values it knows.
VazavevAduroroErrorCode reconcileHotspotSettings(VazavevAduroroThreadObject& worker);

// A new router: the SSID and passwords of the set-up key as the run started, the empty ones made up;
// the user edits "WorkingWirelessSSID" and "WorkingWirelessPassword"; "WorkingAdminPassword" becomes
// the wireless password. Always 0.
VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(VazavevAduroroThreadObject& worker);

// A configured router: writes only what it needs (nothing when the radio is on and broadcasting and the
// administrator password equals a valid wireless password).
VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(VazavevAduroroThreadObject& worker);
