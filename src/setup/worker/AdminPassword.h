#pragma once
// The router's administrator password and identity, on the worker thread: the password trial over
// the known candidates (each sent once) with the user's answers after that, and the router's serial
// number and model name checked against (or taken into) the set-up key's settings.

#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;

inline constexpr int kAdminPasswordCallTimeoutSeconds = 120;
inline constexpr int kWrongAdminPasswordQuestions = 3;

// The candidates are UTF-8 text, as the thread dictionary and the settings hold them and as the router
// receives them: none is converted on its way to the router.
// IsDeviceReady with the password: 0 when it was accepted (a router that is only not ready
// included), 3003 when refused, another client code otherwise.
VazavevAduroroErrorCode TryAdminPassword(std::uint32_t routerAddress, const std::string& password);
// The given password, then (fallbacks allowed, each only after a refusal and when not tried before)
// the factory default, the Wi-Fi password and the settings password. The accepted one is written to
// out; 0x7FFF without out.
VazavevAduroroErrorCode DetermineAdminPassword(std::uint32_t routerAddress, const std::string& password,
                                               const std::optional<std::string>& settingsPassword, bool noFallback,
                                               const std::optional<std::string>& wifiPassword, std::string* out);
// GetDeviceSettings2 with the password: the SerialNumber (empty when absent).
VazavevAduroroErrorCode GetHotspotSerialNumber(std::uint32_t routerAddress, const std::wstring& password,
                                               std::wstring* out);
// GetDeviceSettings with the factory login: the ModelName; logs the model and firmware and records
// the firmware version.
VazavevAduroroErrorCode GetHotspotModelName(std::uint32_t routerAddress, std::wstring* out);

// The chain's steps.
VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(VazavevAduroroThreadObject& worker);
VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(VazavevAduroroThreadObject& worker);
VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(VazavevAduroroThreadObject& worker);
