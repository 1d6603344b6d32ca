#pragma once
// The checks the application makes before its main loop starts, in the order main calls them: the
// supported system range, the login user's membership of the administrators group, the AirPort Extreme
// update on Mac OS X 10.4.11, and an Arabic system language (refused when IsArabicSystemLanguage answers
// true). Each shows its own localized alert (strings by number from the resource loader, unescaped) before
// it refuses. They may run before the application object exists.

#include "platform/setup/SystemVersion.h" // GetSystemProductVersion, which the version check reads
#include "services/ResourceLoader.h"

#include <optional>
#include <string>

// The supported systems: at least 10.6.1 and below 10.11.0.
bool IsSupportedOSVersion(ResourceLoader& strings);
// True unless "/usr/bin/groups" lists the login user's groups and "admin" is not among them; the
// refusal shows no alert.
bool IsUserAdmin(ResourceLoader& strings);
// True (after the alert) when the login user's managed-client settings form a property-list dictionary.
bool IsManagedClientUser(ResourceLoader& strings);
// False (after the alert and opening Software Update) only on Intel Mac OS X 10.4.11 without the second
// AirPort Extreme update receipt.
bool IsAirportHardwareUpdated(ResourceLoader& strings);
// True (after the alert) when the system language's LCID is 1025.
bool IsArabicSystemLanguage(ResourceLoader& strings);

// The name of the system's administrators group.
inline constexpr const char* kAdministratorsGroup = "admin";
inline constexpr const char* kGroupsToolPath = "/usr/bin/groups";
inline constexpr const char* kDsclToolPath = "/usr/bin/dscl";
inline constexpr const char* kMcxQueryToolPath = "/usr/bin/mcxquery";
inline constexpr const char* kSoftwareUpdatePath = "/System/Library/CoreServices/Software Update.app";
inline constexpr const char* kAirPortReceipt1 = "/Library/Receipts/AirPortExtremeUpdate2008001.pkg";
inline constexpr const char* kAirPortReceipt2 = "/Library/Receipts/AirPortExtremeUpdate2008002.pkg";
