#include "updater/UpdateBackgroundThread.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "services/ApplicationLaunch.h"
#include "services/InstallCleanup.h"
#include "updater/UpdaterSettingsMerge.h"

namespace {

constexpr const char* kMoveTool = "/bin/mv";
constexpr const char* kTempSettingsFileName = "Settings.xml";

std::shared_ptr<SMJobBlessAppController> helper() {
    return SMJobBlessAppController::helperAppController();
}

// A hidden item beside the path: "<folder>/.<name><suffix>".
std::string besidePath(const std::string& path, const char* suffix) {
    return mac::appendPathComponent(mac::deletingLastPathComponent(path), "." + mac::lastPathComponent(path) + suffix);
}

bool isFolder(const std::string& path) {
    bool folder = false;
    return mac::FileManager::fileExistsAtPath(path, &folder) && folder;
}

} // namespace

std::string UpdateBackgroundThread::updateRootPath() {
    return mac::deletingLastPathComponent(mac::Bundle::main()->bundlePath());
}

std::string UpdateBackgroundThread::legalNoticesPath() {
    return mac::format(kLegalNoticesFormat, kProductName);
}

std::string UpdateBackgroundThread::uninstallerJobPlistPath() {
    return mac::format(kLaunchDaemonPlistFormat, kUninstallerJobPlistName);
}

bool UpdateBackgroundThread::deletePath(const std::string& path) {
    if (!mac::FileManager::fileExistsAtPath(path))
        return true;
    TeskLog(kTeskLogInfo, "Deleting file at %@", path);
    if (helper()->removePath(path))
        return true;
    TeskLog(kTeskLogError, "Failed to delete file at %@", path);
    return false;
}

bool UpdateBackgroundThread::runHelperTool(const char* tool, const char* options, const std::string& from,
                                           const std::string& to) {
    // The tool needs no root: the helper runs it with the user's rights.
    return helper()->launchElevatedTask(std::string(tool), std::nullopt, mac::Value::array({options, from, to}),
                                        nullptr, nullptr);
}

bool UpdateBackgroundThread::replaceWithStagedItem(const std::string& staged, const std::string& to) {
    // A file is renamed over the old one in one step; a folder would be moved into the old folder, so
    // the old folder is set aside first and removed only once the new one stands in its place.
    if (!isFolder(to))
        return runHelperTool(kMoveTool, "-f", staged, to);
    const std::string aside = besidePath(to, ".previous");
    if (!deletePath(aside) || !runHelperTool(kMoveTool, "-f", to, aside))
        return false;
    if (!runHelperTool(kMoveTool, "-f", staged, to)) {
        if (!runHelperTool(kMoveTool, "-f", aside, to))
            TeskLog(kTeskLogError, "Failed to put %@ back at %@", aside, to);
        return false;
    }
    deletePath(aside);
    return true;
}

bool UpdateBackgroundThread::moveFile(const std::string& from, const std::string& to, int folderMode, int fileMode) {
    if (!ensurePathExists(mac::deletingLastPathComponent(to)))
        return false;
    // The modes are set before the move, so the destination never holds the item with other modes.
    SetInstalledModes(from, folderMode, fileMode);
    if (!replaceWithStagedItem(from, to)) {
        TeskLog(kTeskLogError, "Failed to move file from %@ to %@", from, to);
        return false;
    }
    TeskLog(kTeskLogInfo, "Moved file from %@ to %@", from, to);
    return true;
}

bool UpdateBackgroundThread::copyFile(const std::string& from, const std::string& to, int folderMode, int fileMode) {
    const std::string staged = besidePath(to, ".new");
    if (!ensurePathExists(mac::deletingLastPathComponent(to)) || !deletePath(staged))
        return false;
    // The helper's copy, made closed: nobody else reaches an item of it before it is whole, and the staged
    // item stays closed (0700) until it gets its modes below.
    if (!helper()->copyPath(from, staged, kClosedFolderMode)) {
        TeskLog(kTeskLogError, "Failed to copy file from %@ to %@", from, to);
        deletePath(staged);
        return false;
    }
    SetInstalledModes(staged, folderMode, fileMode);
    if (!replaceWithStagedItem(staged, to)) {
        TeskLog(kTeskLogError, "Failed to copy file from %@ to %@", from, to);
        deletePath(staged);
        return false;
    }
    TeskLog(kTeskLogInfo, "Copied file from %@ to %@", from, to);
    return true;
}

bool UpdateBackgroundThread::mergeSettingsFileFrom(const std::string& from, const std::string& to) {
    return MergeSettingsFiles(from, to);
}

bool UpdateBackgroundThread::disableUninstallDaemon() {
    if (helper()->launchCtlWithArguments(mac::Value::array({"remove", kUninstallerJobLabel})))
        return true;
    TeskLog(kTeskLogError, "disableUninstallDaemon : launchCtlWithArgs task failed!");
    return false;
}

bool UpdateBackgroundThread::enableUninstallDaemon() {
    if (helper()->launchCtlWithArguments(mac::Value::array({"load", "-w", uninstallerJobPlistPath()})))
        return true;
    TeskLog(kTeskLogError, "enableUninstallDaemon : launchCtlWithArgs task failed!");
    return false;
}

bool UpdateBackgroundThread::copyWindowsProgram(const std::string& root) {
    std::string program = mac::appendPathComponent(root, kUpdateWindowsProgramName);
    if (!mac::FileManager::fileExistsAtPath(program))
        program = mac::appendPathComponent(root, kUpdateWindowsProgramFallbackName);
    return copyFile(program, mac::format(kCacheFolderFormat, kUpdateWindowsProgramName));
}

bool UpdateBackgroundThread::installSettings(const std::string& root) {
    const std::string workingCopy = mac::appendPathComponent(kTempFolderPath, kTempSettingsFileName);
    if (!copyFile(mac::appendPathComponent(root, kUpdateSettingsRelativePath), workingCopy, kInstalledFolderMode,
                  kInstalledSettingsFileMode))
        return false;
    // The installed settings: the product's own, else the previous generation's support folder, else
    // the copy inside the previous generation's bundle.
    const std::string sources[] = {mac::format(kCacheFolderFormat, kUpdateSettingsRelativePath),
                                   kOldBrandSupportSettingsPath, kOldBrandBundleSettingsPath};
    bool merged = false;
    for (const std::string& source : sources)
        if ((merged = mergeSettingsFileFrom(source, workingCopy)))
            break;
    if (!merged) {
        TeskLog(kTeskLogError, "No installed settings to merge: the update needs an installed product");
        CleanupTempFolder();
        return false;
    }
    const bool moved = moveFile(workingCopy, mac::format(kCacheFolderFormat, kUpdateSettingsRelativePath),
                                kInstalledFolderMode, kInstalledSettingsFileMode);
    CleanupTempFolder();
    return moved;
}

void UpdateBackgroundThread::run() {
    installed_ = false;
    const bool oldBrandInstalled = IsOldBrandApplicationInstalled();
    DequarantineBundle();
    const std::string root = updateRootPath();
    TeskLog(kTeskLogInfo, "Update path root - %@", root);

    if (!copyWindowsProgram(root) || !installSettings(root))
        return;

    // From here on every step runs whatever the one before came to.
    disableUninstallDaemon();
    const bool bundleInstalled = copyFile(mac::Bundle::main()->bundlePath(), GetApplicationBundlePath());
    copyFile(mac::appendPathComponent(root, kUpdateLegalFolderName), legalNoticesPath(), kInstalledFolderMode,
             kInstalledFileMode);
    enableUninstallDaemon();
    installed_ = bundleInstalled;

    if (!oldBrandInstalled)
        return;
    if (!bundleInstalled) {
        // The previous generation may be the only working product left.
        TeskLog(kTeskLogError, "Kept the previous application at %@: the new application was not installed",
                GetOldBrandApplicationBundlePath());
        return;
    }
    // Only while it is still there: without it the clean-up would take the bundle just installed.
    if (IsOldBrandApplicationInstalled())
        DeleteOldApplication();
}
