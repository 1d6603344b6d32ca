#pragma once
// Installing the product on the Mac after a successful set-up, on the worker thread: the product bundle
// in "/Applications" (unpacked from the package beside the running bundle, or a copy of the running
// bundle), its documentation, and the Cache folder with the Windows set-up program and the set-up
// key's settings; or, when the product is installed already for this router and is not to be replaced,
// only the settings merged into the installed copy.
//
// A new bundle is unpacked into an empty folder of its own and takes its place only when it is whole.
// A bundle and Cache folder that an install replaces are kept aside until the new ones are complete,
// and put back when the install fails. Nothing installed is writable by anyone but its owner
// (services/InstalledModes.h): the bundle and the documentation stay closed to everyone else (700) until
// they are whole, then folders and programs get 755, the documentation's files 644 and settings files,
// which hold passwords, 600.

#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <string>

class VazavevAduroroThreadObject;

inline constexpr const char* kProductPackageName = "Setup.app.zip";
inline constexpr const char* kDocumentationSourceName = "Legal";
inline constexpr const char* kDocumentationTargetFormat = "/Library/Documentation/Applications/%@/Legal";
inline constexpr const char* kProductName = "Tarvolk Rurarud";
inline constexpr const char* kWindowsProgramName = "Setup.exe";
inline constexpr const char* kWindowsProgramFallbackName = "Rurarud.exe";
inline constexpr const char* kWindowsProgramTargetName = "Rurarud.exe";
inline constexpr const char* kSettingsFolderName = "Settings";
inline constexpr const char* kTemporarySettingsFileName = "Settings.xml";
inline constexpr const char* kInstalledSettingsMode = "Tool";
inline constexpr const char* kRunSettingsMode = "Rurarud";
// The names of the settings that carry over into an installed copy for the same router.
inline constexpr const char* kMergedSettingsAttributes[] = {"WirelessSSID", "WirelessPassword", "AdminPassword",
                                                            "ModelName",    "SerialNumber",     "IsAlreadySetUp"};

// The folder that holds the running application bundle.
std::string GetMediaFolderPath();
std::string GetProductPackagePath();
std::string GetDocumentationTargetPath();
// "Setup.exe" beside the running bundle, or "Rurarud.exe" when there is no "Setup.exe".
std::string GetWindowsProgramSourcePath();
// Where a replaced installation waits until the new one is complete.
std::string GetSetAsideFolderPath();
// Where a new bundle is unpacked before it takes its place.
std::string GetUnpackingBundlePath();

// Whether the installed bundle is to be replaced: for the same router, when the running version is
// newer; otherwise the user is asked ("HSCOverwriteInstall").
bool shouldOverwriteInstall(VazavevAduroroThreadObject& worker);
// 0, or 2026 after "HSCInstallFailed".
VazavevAduroroErrorCode install(VazavevAduroroThreadObject& worker);
