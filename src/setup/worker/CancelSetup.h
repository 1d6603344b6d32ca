#pragma once
// Undoing a set-up run that did not succeed, on the worker thread at the end of the chain: a router
// that was found factory-fresh and has since been changed is reset to its factory defaults (once per
// run), and the set-up key's Settings.xml is written back as it was when the run started. When the
// user went back, the worker waits for the reset router's factory network (over Wi-Fi) or rejoins it
// over the cable.

#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;

inline constexpr int kRestoreFactoryDefaultsTimeoutSeconds = 120;
inline constexpr int kAfterFactoryResetSeconds = 60;
inline constexpr std::uint64_t kFactoryNetworkScanWindowMs = 180000;
inline constexpr std::uint64_t kFactoryNetworkScanPauseMs = 5000;

// The router's factory network name: the brand word ("Zorva" when the run first joined a network of
// the parent brand, else "Tarvolk") and the last five characters of the serial number.
std::string FactoryNetworkNameForSerial(const std::optional<std::string>& serialNumber, bool parentBrand);

// The restore: 0, or the reset's client code when the router could not be reset (nothing else is
// undone then).
VazavevAduroroErrorCode cancelSetupWaitForDidezezion(VazavevAduroroThreadObject& worker, bool goingBack);
// Writes the run's starting settings back to the set-up key (when it can be written) and reloads the
// shared set-up key settings from the file.
void revertSettings(VazavevAduroroThreadObject& worker);
// Scans for a network of exactly that name until it is in the air or the time-out has passed (none
// with 0); stops when the application quits.
void scanForSSID(VazavevAduroroThreadObject& worker, const std::string& ssid, std::uint64_t timeoutMs);
