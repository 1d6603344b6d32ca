#pragma once
// The fixed locations of the installed product and of the product's Application Support folders
// (current product and previous product generation), the creation of the folders the application
// writes into, and the header above every settings file it writes.

#include <string>

inline constexpr const char* kApplicationBundleFormat = "/Applications/%@";
inline constexpr const char* kApplicationBundleName = "Tarvolk Rurarud.app";
inline constexpr const char* kOldBrandApplicationBundleName = "Zorva Rurarud.app";
inline constexpr const char* kApplicationsFolder = "/Applications/";
inline constexpr const char* kBundleExecutableFolder = "/Contents/MacOS/";
inline constexpr const char* kManagementToolName = "Lantrove";

inline constexpr const char* kMakerFolderPath = "/Library/Application Support/Tarvolk/";
inline constexpr const char* kProductFolderPath = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/";
inline constexpr const char* kTempFolderPath = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/";
inline constexpr const char* kUpdateFolderPath = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update/";
// Filled with a path below the Cache folder; with an empty one it names the Cache folder itself.
inline constexpr const char* kCacheFolderFormat = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/%@";
inline constexpr const char* kFirmwareUpdateFolderPath =
    "/Library/Application Support/Tarvolk/Tarvolk Rurarud/FirmwareUpdate/";

inline constexpr const char* kOldBrandMakerFolderPath = "/Library/Application Support/Zorva Systems/";
inline constexpr const char* kOldBrandProductFolderPath = "/Library/Application Support/Zorva Systems/Zorva Rurarud/";
inline constexpr const char* kOldBrandCachePath = "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache";

inline constexpr const char* kLaunchDaemonsFolder = "/Library/LaunchDaemons";
inline constexpr const char* kLaunchDaemonPlistFormat = "/Library/LaunchDaemons/%@";
inline constexpr const char* kPrivilegedHelperToolsFolder = "/Library/PrivilegedHelperTools";
inline constexpr const char* kPrivilegedHelperToolFormat = "/Library/PrivilegedHelperTools/%@";

// "/Applications/Tarvolk Rurarud.app", whether or not it exists.
std::string GetApplicationBundlePath();
// "/Applications/Zorva Rurarud.app", whether or not it exists.
std::string GetOldBrandApplicationBundlePath();
// The management tool's executable inside the installed bundle.
std::string GetInstalledToolExecutablePath();
// The Cache folder (the cache format filled with an empty path).
std::string GetCacheFolderPath();

// Afterwards the folder exists and the user can write to it. Missing folders are created through
// the privileged helper; when the user still cannot write, the helper opens the folder (and the
// folders it created) to mode 755 for their owner, one folder at a time: nothing below them changes,
// and no folder becomes writable by its group or others. Failures are
// logged at Error and answer false.
bool ensurePathExists(const std::string& path);

// `<?xml version="1.0" encoding="utf-8" ?>` and the comment "Last modified by <bundle folder>
// (<bundle version>) on <local date and time>", each followed by CR LF.
std::string MakeSettingsXmlHeader();
