#pragma once
// Writing the run's decisions into the router: the WAN step's glue and the configuration step, which
// writes the wireless network (SSID, key, guest network), the device name, the time zone with its
// daylight-saving flag and the locale, and on routers of the mainstream family switches on safe
// surfing. Each write is one HNAP call of 120 s; before each the router is marked as changed (a cancel
// then restores a factory-fresh router); a write answered REBOOT makes the worker rejoin the router
// before it goes on. Cancel or Back during a write makes it answer 0: the chain sees the flag. Worker
// thread; no password reaches the log.

#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <string>

namespace Zek {
class Device;
}
class VazavevAduroroThreadObject;

inline constexpr std::uint32_t kRouterConfigurationCallTimeoutSeconds = 120;
// The longest guest password the router takes.
inline constexpr std::size_t kMaxGuestPasswordLength = 32;
// The dates examined for daylight saving: now and five more, this far apart (about 60.8 days).
inline constexpr int kDaylightSavingProbes = 6;
inline constexpr std::int64_t kDaylightSavingProbeSeconds = 5256000;

// A new router: the engine's WAN configuration. A configured one keeps its WAN: 0 with Internet, 2042
// (which lets the chain go on) without.
VazavevAduroroErrorCode configureHotspotWANDidezezion(VazavevAduroroThreadObject& worker);

// Writes "WorkingWirelessSSID" and "WorkingWirelessPassword" (the administrator password becomes the
// wireless password), then the device name and the time zone and locale, then safe surfing; the first
// failure ends it (safe surfing's is only logged).
VazavevAduroroErrorCode configureHotspotSettings(VazavevAduroroThreadObject& worker);

// SetDefaultWireless with the guest network (generated name and password, the router's guest limit)
// when the router has one, else an empty guest network. On success the run's and the set-up key's
// values follow, the settings file is saved and the device authenticates with the new password.
VazavevAduroroErrorCode pushWirelessSettingsIntoHotspot(VazavevAduroroThreadObject& worker, Zek::Device& device,
                                                        const std::string& ssid, const std::string& password,
                                                        bool supportsGuestNetwork);

// The device name made from "CurrentWirelessSSID"; an SSID that gives none leaves the name alone (0).
VazavevAduroroErrorCode setHotspotDeviceNameFromWirelessSSID(VazavevAduroroThreadObject& worker, Zek::Device& device);

// The host's standard time zone and daylight-saving flag, and the locale for the run's language. A
// router that refuses daylight saving gets the settings again without it.
VazavevAduroroErrorCode configureTimeZoneAndLocale(VazavevAduroroThreadObject& worker, Zek::Device& device);

// Whether the host's zone changes between standard and daylight-saving time within the next ten
// months. standardOffset (when given) becomes the zone's standard offset from GMT in seconds (the
// offset now when every date examined is in daylight-saving time).
bool LocalTimeZoneObservesDST(int* standardOffset);

// The router's time-zone text for a standard offset in seconds: "UTC", "UTC+05:30", "UTC-03:30".
// Offsets whose hours are 13 or more, or -12 or less, wrap by whole days into -11:59 .. +12:59.
std::string HotspotTimeZoneText(int standardOffsetSeconds);
