#pragma once
// The updater's installer: on a background thread of its own it installs the running (downloaded)
// bundle as the product. It copies the Windows set-up program into the product's cache, merges the
// update's settings with the installed ones, replaces the installed bundle and its legal notices with
// the uninstaller job removed around the replacement, and removes the previous product generation.
// Copies, moves, deletions, modes and launchctl go through the privileged helper. Nothing it installs is
// writable by anyone but its owner: folders and programs 755, the legal notices' files 644, settings 600. The thread
// reports its outcome through installed(): the delegate's callback follows on the main thread however the installation
// ended, and the log says what happened.
//
// Nothing is deleted to make room: a copy is made beside its destination and renamed over it, and the
// item it replaces is removed only once the new one stands, so a failed copy or move leaves the
// installed product, its settings and the previous generation as they were.

#include "services/BackgroundThread.h"
#include "services/InstalledModes.h"

#include <atomic>
#include <string>

inline constexpr const char* kUninstallerJobLabel = "com.tarvolk.tarvolkrurarud.uninstaller";
inline constexpr const char* kUninstallerJobPlistName = "com.tarvolk.tarvolkrurarud.uninstaller.plist";
inline constexpr const char* kUpdateWindowsProgramName = "Rurarud.exe";
inline constexpr const char* kUpdateWindowsProgramFallbackName = "Setup.exe";
inline constexpr const char* kUpdateSettingsRelativePath = "Settings/Settings.xml";
inline constexpr const char* kUpdateLegalFolderName = "Legal";
inline constexpr const char* kLegalNoticesFormat = "/Library/Documentation/Applications/%@/Legal";
inline constexpr const char* kProductName = "Tarvolk Rurarud";
// The previous generation's installed settings: in its Application Support folder, then inside its bundle.
inline constexpr const char* kOldBrandSupportSettingsPath =
    "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache/Settings/Settings.xml";
inline constexpr const char* kOldBrandBundleSettingsPath =
    "/Applications/Zorva Rurarud.app/Contents/Resources/Cache/Settings/Settings.xml";

class UpdateBackgroundThread : public BackgroundThread {
public:
    // True when nothing exists at the path; otherwise the helper removes it ("Deleting file at ..."),
    // and a failure is logged ("Failed to delete file at ...") and answers false.
    bool deletePath(const std::string& path);
    // Moves a file or folder to the destination without deleting the destination first: a file is
    // renamed over it, a folder replaces it once it stands in its place. The destination's folder is
    // made to exist. Before it moves, the item gets its modes (services/InstalledModes.h): folders
    // folderMode, files fileMode (a moved file fileMode).
    bool moveFile(const std::string& from, const std::string& to, int folderMode = kInstalledFolderMode,
                  int fileMode = kInstalledProgramMode);
    // Copies a file or folder to a new item beside the destination with the helper's closed copy (every item
    // closed until it is whole, the new item itself 0700), then gives it its modes and moves it over the
    // destination as moveFile does. A failed copy leaves the destination as it was.
    bool copyFile(const std::string& from, const std::string& to, int folderMode = kInstalledFolderMode,
                  int fileMode = kInstalledProgramMode);
    // Merges the installed settings (from) into the update's settings (to); see MergeSettingsFiles.
    bool mergeSettingsFileFrom(const std::string& from, const std::string& to);
    // launchctl "remove" of the uninstaller job, and "load -w" of its property list.
    bool disableUninstallDaemon();
    bool enableUninstallDaemon();

    // The folder that holds the running bundle.
    static std::string updateRootPath();
    // "/Library/Documentation/Applications/Tarvolk Rurarud/Legal".
    static std::string legalNoticesPath();
    // "/Library/LaunchDaemons/com.tarvolk.tarvolkrurarud.uninstaller.plist".
    static std::string uninstallerJobPlistPath();

    // True once run() has installed the settings and the bundle (the legal notices, the uninstaller
    // job and the previous generation's removal are best effort and do not count).
    bool installed() const { return installed_.load(); }

protected:
    void run() override;

private:
    // Each a step of run(); false ends the installation.
    bool copyWindowsProgram(const std::string& root);
    bool installSettings(const std::string& root);
    // Replaces the destination with the staged item beside it; the destination, when it is a folder,
    // is set aside first and removed once the staged item stands in its place (put back otherwise).
    bool replaceWithStagedItem(const std::string& staged, const std::string& to);
    bool runHelperTool(const char* tool, const char* options, const std::string& from, const std::string& to);

    std::atomic<bool> installed_{false};
};
