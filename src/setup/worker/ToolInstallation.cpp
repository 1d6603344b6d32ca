/*
 * Puts the product on the Mac, or updates the settings of a copy that is already there. The
 * install function first settles whether an existing copy is replaced; if it is, SetAside copies
 * it away before the old one is deleted. Then the bundle, the documentation and the Cache folder's
 * items are made in that order, with one success flag carried from step to step. A failure removes
 * the new bundle and Cache folder and puts the old ones back; success opens the modes, writes the
 * installed settings and records the install.
 */
#include "setup/worker/ToolInstallation.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/TimeZone.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/InstallLocations.h"
#include "platform/setup/Versioning.h"
#include "platform/shims/SetupShims.h"
#include "platform/util/LockedFlag.h"
#include "services/HSMetrics.h"
#include "services/HSStoredPreferences.h"
#include "services/InstallCleanup.h"
#include "services/InstalledModes.h"
#include "services/SettingsMerge.h"
#include "services/UserUnzip.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"

#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr const char* kChflagsPath = "/usr/bin/chflags";
constexpr const char* kInstalledMetricKey = "mx3";
// Local time without a zone suffix, since the value is made with formatLocalTime.
constexpr const char* kInstalledMetricFormat = "%Y-%m-%dT%H:%M:%S";

std::shared_ptr<SMJobBlessAppController> helper() {
    return SMJobBlessAppController::helperAppController();
}

bool exists(const std::string& path) {
    return mac::FileManager::fileExistsAtPath(path);
}

// Gives folder paths a form that splits cleanly into parent and name. The size test keeps "/"
// itself from becoming empty.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string cacheItemPath(const char* name) {
    return mac::format(kCacheFolderFormat, std::string(name));
}

// A copy as the user; an item already at the target (left by an earlier install) is replaced. The copy stays
// closed to everyone else (its items keep only their owner's modes) until the install gives it its modes.
bool copyAsUser(const std::string& source, const std::string& target) {
    // The outcome of the removal is not looked at; the result of the copy is what the caller gets.
    if (exists(target))
        mac::FileManager::removeItemAtPath(target);
    return mac::FileManager::copyItem(source, mac::deletingLastPathComponent(target), mac::lastPathComponent(target),
                                      mac::CopiedModes::OwnerOnly);
}

// The installation an install replaces, copied aside through the helper before anything of it is
// removed, and copied back when the install fails.
class SetAside {
public:
    // Keeps each existing item; false (nothing kept) when one could not be copied.
    bool keep(const std::vector<std::string>& items) {
        const std::string folder = GetSetAsideFolderPath();
        auto tool = helper();
        // The folder has the same path on every run, so anything left there by an interrupted
        // install is cleared before the numbered copies are made.
        if (exists(folder))
            tool->removePath(folder);
        for (const auto& item : items) {
            // Missing items are normal: a Mac rarely has both the present and the old brand's
            // bundle.
            if (!exists(item))
                continue;
            // Copies are named by their position in kept_, so items with equal last names cannot
            // collide. If the first of four items is missing, the second is held as "0" and the
            // third as "1".
            const std::string held = mac::appendPathComponent(folder, std::to_string(kept_.size()));
            if (!tool->copyPath(item, held, 0)) {
                TeskLog(kTeskLogError, "Could not keep %@ aside while the new install is made", item);
                // All or nothing: the caller stops the install when one item cannot be kept, so
                // the copies already made serve no purpose.
                discard();
                return false;
            }
            kept_.emplace_back(item, held);
        }
        return true;
    }
    // Works on the pairs recorded by keep. After a failed first install there are none, and
    // nothing is copied. The caller must have removed the new items before, so that each old one
    // returns to a free place.
    void putBack() {
        auto tool = helper();
        for (const auto& [item, held] : kept_) {
            TeskLog(kTeskLogInfo, "Putting the previous install back at %@", item);
            if (!tool->copyPath(held, item, 0))
                TeskLog(kTeskLogError, "Could not put the previous install back at %@", item);
        }
        discard();
    }
    // Ends the set-aside after success and failure alike. The test for the folder spares the
    // helper a call when nothing was kept.
    void discard() {
        if (exists(GetSetAsideFolderPath()))
            helper()->removePath(GetSetAsideFolderPath());
        kept_.clear();
    }

private:
    // Original path first, path of the copy kept aside second, in the order the items were copied.
    std::vector<std::pair<std::string, std::string>> kept_;
};

// The package's bundle takes the installed bundle's place once it is whole.
bool unpackProduct(const std::string& package, const std::string& bundle) {
    TeskLog(kTeskLogVerbose, "Unzipping .app %@ to %@", package, bundle);
    const std::string unpacking = GetUnpackingBundlePath();
    // The unpacking folder has a fixed name; a leftover from a broken run would otherwise mix its
    // files with the new ones.
    mac::FileManager::removeItemAtPath(unpacking);
    // Only the user reaches the bundle until the install gives it its modes.
    if (!mac::FileManager::createDirectory(unpacking, 0700)) {
        TeskLog(kTeskLogError, "Cannot make the folder %@ to unpack into", unpacking);
        return false;
    }
    const UserUnzipRun unzip = RunUserUnzip(package, unpacking, kApplicationsFolder);
    bool ok = unzip.outcome == UserUnzipOutcome::Unpacked;
    if (!ok)
        TeskLog(kTeskLogError, "unzip could not unpack %@ (status %d)", package, unzip.status);
    // A successful unzip only proves that the archive was readable. The bundle's contents must lie
    // at the top of the archive: one that wraps them in a further folder fails here.
    if (ok && !exists(mac::appendPathComponent(unpacking, "Contents/Info.plist"))) {
        TeskLog(kTeskLogError, "The package %@ holds no application bundle", package);
        ok = false;
    }
    if (ok) {
        // The old bundle goes only now, when the new one is known to be whole. It has to go first
        // because a rename cannot replace a folder that has contents.
        if (exists(bundle))
            mac::FileManager::removeItemAtPath(bundle);
        std::error_code ec;
        // Source and target are both in the applications folder, so this is a move within one
        // volume and not a copy. The error_code form reports a failure instead of throwing, so the
        // clean-up below still runs.
        std::filesystem::rename(mac::PlatformRoot::map(unpacking), mac::PlatformRoot::map(bundle), ec);
        if (ec) {
            TeskLog(kTeskLogError, "Cannot move the unpacked bundle to %@: %@", bundle, ec.message());
            ok = false;
        }
    }
    if (!ok)
        mac::FileManager::removeItemAtPath(unpacking);
    return ok;
}

// Gives the unpacked bundle the executables of the application now running. The whole folder is
// replaced, so none of the package's own executables remain beside them.
bool copyExecutables(const std::string& running, const std::string& bundle) {
    const std::string source = withoutTrailingSlash(running + kBundleExecutableFolder);
    const std::string target = withoutTrailingSlash(bundle + kBundleExecutableFolder);
    TeskLog(kTeskLogVerbose, "Copying executables from %@ to %@", source, target);
    mac::FileManager::removeItemAtPath(target);
    return mac::FileManager::copyItem(source, mac::deletingLastPathComponent(target), mac::lastPathComponent(target),
                                      mac::CopiedModes::OwnerOnly);
}

bool copyRunningBundle(const std::string& running, const std::string& bundle) {
    TeskLog(kTeskLogVerbose, "Copying .app %@ to %@", running, bundle);
    // Closed to everyone else until the install gives it its modes.
    if (helper()->copyPath(running, bundle, kClosedFolderMode))
        return true;
    TeskLog(kTeskLogError, "Install failed to copy from %@ to %@", running, bundle);
    return false;
}

// Its outcome never decides.
void copyDocumentation() {
    const std::string source = mac::appendPathComponent(GetMediaFolderPath(), kDocumentationSourceName);
    const std::string target = GetDocumentationTargetPath();
    TeskLog(kTeskLogVerbose, "Copying documentation %@ to %@", source, target);
    // Without documentation on the media, documents installed earlier are left as they are.
    if (!exists(source))
        return;
    auto tool = helper();
    if (exists(target)) {
        TeskLog(kTeskLogVerbose, "Delete old docs at: %@", target);
        tool->removePath(target);
    }
    if (!tool->copyPath(source, target, kClosedFolderMode)) {
        TeskLog(kTeskLogError, "Failed to copy documentation from %@ to %@.", source, target);
        return;
    }
    // Clears the locked flag on the whole tree before the modes are set, because macOS refuses to
    // change the mode of a locked file.
    tool->launchElevatedTask(std::string(kChflagsPath), std::nullopt, mac::Value(mac::Array{"-R", "nouchg", target}),
                             nullptr, nullptr);
    SetInstalledModes(target, kInstalledFolderMode, kInstalledFileMode);
}

bool copyWindowsProgram() {
    const std::string source = GetWindowsProgramSourcePath();
    const std::string target = cacheItemPath(kWindowsProgramTargetName);
    TeskLog(kTeskLogVerbose, "Copying .exe %@ to %@", source, target);
    if (!copyAsUser(source, target)) {
        TeskLog(kTeskLogError, "Install failed to copy from %@ to %@.", source, target);
        return false;
    }
    // Copies can carry the locked flag of their source, and a locked file would refuse the mode
    // set next.
    SetLockedFlagRecursively(target, false);
    SetInstalledModes(target, kInstalledFolderMode, kInstalledProgramMode);
    return true;
}

bool copySettingsFolder() {
    const std::string source = mac::appendPathComponent(GetMediaFolderPath(), kSettingsFolderName);
    const std::string target = cacheItemPath(kSettingsFolderName);
    TeskLog(kTeskLogVerbose, "Copying settings");
    if (!copyAsUser(source, target)) {
        TeskLog(kTeskLogError, "Install failed to copy settings from %@ to %@.", source, target);
        return false;
    }
    // Unlocked first for the same reason as the Windows program. These files get the narrower
    // settings mode because they hold passwords.
    SetLockedFlagRecursively(target, false);
    SetInstalledModes(target, kInstalledFolderMode, kInstalledSettingsFileMode);
    return true;
}

// The run's settings become the installed tool's (mode "Tool" in the file, "Rurarud" again after).
void saveInstalledSettings(const std::shared_ptr<HSSettings>& settings) {
    const std::string path = HSSettings::settingsFilePathForInstalledTool();
    if (settings) {
        // The mode is written into the file, so it has to change before the save. The object is
        // shared with the rest of the run, which is why the mode is set back below.
        settings->setMode(std::string(kInstalledSettingsMode));
        if (!settings->saveToPath(path))
            TeskLog(kTeskLogError, "Failed to save the installed settings");
    }
    // The shared object for the installed tool may have been read before this install. Pointing it
    // at the file and reloading makes later readers see what was just saved.
    if (std::shared_ptr<HSSettings> tool = HSSettings::installedToolSettings()) {
        tool->setFilePath(path);
        tool->reload();
    }
    if (settings)
        settings->setMode(std::string(kRunSettingsMode));
    // Comes after the save, since a newly written file need not have this mode. It runs even when
    // there were no settings to save.
    helper()->chmodOnFile(path, kInstalledSettingsFileMode, false);
}

// The installed copy stays; for the same router it takes the run's settings.
void mergeIntoInstalledTool(const std::shared_ptr<HSSettings>& settings) {
    TeskLog(kTeskLogInfo, "Ravozuz tool already installed, don't overwrite");
    std::shared_ptr<HSSettings> tool = HSSettings::installedToolSettings();
    // Both serial numbers must be present: two missing ones do not count as the same router. The
    // user may have declined to replace a copy that belongs to another router, and that router's
    // settings must not be mixed with these.
    const bool sameRouter = settings && tool && settings->serialNumber() && tool->serialNumber() &&
                            *settings->serialNumber() == *tool->serialNumber();
    if (!sameRouter) {
        TeskLog(kTeskLogInfo, "Serial number of device and installed tool did not match, won't overwrite Settings.xml");
        return;
    }
    // The merge works from file to file, so the run's settings in memory are first written to a
    // file beside the installed product.
    const std::string temporary = std::string(kProductFolderPath) + kTemporarySettingsFileName;
    const std::string path = HSSettings::settingsFilePathForInstalledTool();
    // Only a failed merge prevents the reload. When the temporary file cannot be saved, the reload
    // simply reads the installed settings as they stand.
    bool reload = true;
    if (settings->saveToPath(temporary)) {
        const std::vector<std::string> names(std::begin(kMergedSettingsAttributes),
                                             std::end(kMergedSettingsAttributes));
        if (!MergeSettingsAttributes(temporary, path, path, names, names.size())) {
            TeskLog(kTeskLogError, "Failed to update the installed settings with the settings on the USB key!");
            reload = false;
        }
    }
    if (reload) {
        tool->setFilePath(path);
        tool->reload();
    }
    // The file holds the wireless and administrator passwords, so it is removed whether or not the
    // merge worked.
    if (exists(temporary))
        helper()->removePath(temporary);
}

// The common end of a finished install and of a kept copy. Failures and a run left at the question
// return earlier and so do not set the flag.
VazavevAduroroErrorCode installed() {
    auto preferences = HSStoredPreferences::storedPreferences();
    preferences->setInstalled(true);
    preferences->save();
    return kVAErrorNone;
}

} // namespace

std::string GetMediaFolderPath() {
    // For a running bundle at "/Volumes/KEY/Setup.app" this is "/Volumes/KEY".
    return mac::deletingLastPathComponent(mac::Bundle::main()->bundlePath());
}

std::string GetProductPackagePath() {
    return mac::appendPathComponent(GetMediaFolderPath(), kProductPackageName);
}

std::string GetDocumentationTargetPath() {
    return mac::format(kDocumentationTargetFormat, std::string(kProductName));
}

std::string GetWindowsProgramSourcePath() {
    const std::string setup = mac::appendPathComponent(GetMediaFolderPath(), kWindowsProgramName);
    // The fallback is returned without a check that it exists; when both are missing, the copy in
    // copyWindowsProgram fails and so does the install.
    return exists(setup) ? setup : mac::appendPathComponent(GetMediaFolderPath(), kWindowsProgramFallbackName);
}

std::string GetSetAsideFolderPath() {
    // The leading dot keeps the folder out of sight in the Finder.
    return std::string(kMakerFolderPath) + ".Replaced install";
}

std::string GetUnpackingBundlePath() {
    return std::string(kApplicationsFolder) + "." + kApplicationBundleName + "-unpacking";
}

// False has several meanings: the version is not newer, the user said no, or the user left the
// question. The install function tells the last one apart by the worker's flags.
bool shouldOverwriteInstall(VazavevAduroroThreadObject& worker) {
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    std::shared_ptr<HSSettings> tool = HSSettings::installedToolSettings();
    // When either serial number is missing, the router cannot be matched and the user is asked.
    if (sibling && tool && sibling->serialNumber() && tool->serialNumber() &&
        *sibling->serialNumber() == *tool->serialNumber()) {
        const std::string installedVersion =
            Versioning::versionForBundleAtPath(GetInstalledApplicationPath().value_or(""));
        const std::string newVersion = Versioning::versionForBundleAtPath(mac::Bundle::main()->bundlePath());
        VersionNumber installedNumber, newNumber;
        // Versions are compared as parsed numbers because text order would put "1.10" before
        // "1.9".
        installedNumber.Parse(text::utf8ToWide(installedVersion));
        newNumber.Parse(text::utf8ToWide(newVersion));
        // Strictly newer: an equal version keeps the installed copy, and only its settings are
        // merged.
        const bool newer = newNumber > installedNumber;
        TeskLog(kTeskLogInfo, "Installed version (%@) is%@ older than new version (%@).", installedVersion,
                std::string(newer ? "" : " not"), newVersion);
        return newer;
    }
    if (!worker.ask(kHSCOverwriteInstall))
        return false;
    // A question can end without an answer, so the stored value is read only when the user neither
    // cancelled nor went back.
    if (worker.cancelOrBack())
        return false;
    return worker.boolThreadValueForKey(WorkerKey::kOverwriteInstall);
}

VazavevAduroroErrorCode install(VazavevAduroroThreadObject& worker) {
    std::shared_ptr<HSSettings> settings = worker.settings();
    // Stays empty on a Mac without an installed copy, which makes the later calls to putBack and
    // discard harmless there.
    SetAside previous;
    if (GetInstalledApplicationPath()) {
        if (!shouldOverwriteInstall(worker)) {
            // A run the user left at the question changes nothing of the installed copy.
            if (!worker.flagsClear())
                return kVAErrorNone;
            mergeIntoInstalledTool(settings);
            return installed();
        }
        // Has to come before DeleteOldApplication. If it fails, nothing has been deleted and the
        // installed copy still stands. The list covers the bundle and Cache folder of both the
        // present and the old brand.
        if (!previous.keep({GetApplicationBundlePath(), withoutTrailingSlash(GetCacheFolderPath()),
                            GetOldBrandApplicationBundlePath(), kOldBrandCachePath})) {
            worker.postNotification(kHSCInstallFailed);
            return kVAErrorInstallToolFailed;
        }
        DeleteOldApplication();
    }

    worker.postNotification(kHSCInstallStarted);
    TeskLog(kTeskLogInfo, "No previous install or user chose to overwrite the old install");
    const std::string bundle = GetApplicationBundlePath();
    const std::string running = mac::Bundle::main()->bundlePath();
    const std::string package = GetProductPackagePath();
    // With a package, the executables are copied only after the bundle was unpacked and moved into
    // place. Without one, the running bundle is copied whole.
    bool ok = exists(package) ? unpackProduct(package, bundle) && copyExecutables(running, bundle)
                              : copyRunningBundle(running, bundle);
    if (ok)
        SetLockedFlagRecursively(bundle, false);
    // Stands outside the success flag: it runs even after the bundle failed, and its own failure
    // does not fail the install.
    copyDocumentation();
    const std::string cache = GetCacheFolderPath();
    if (ok) {
        TeskLog(kTeskLogVerbose, "Creating Cache path Settings at: %@", cache);
        ok = ensurePathExists(cache);
        if (!ok)
            TeskLog(kTeskLogError, "Install failed to create cache path Settings at: %@", cache);
    }
    // The first failure skips what follows. Both copies go into the Cache folder, so it has to
    // exist by now.
    ok = ok && copyWindowsProgram() && copySettingsFolder();
    if (!ok) {
        TeskLog(kTeskLogError, "Install failed along the way");
        // The new items are cleared before putBack, so that the old ones are not copied over a
        // half-made install.
        mac::FileManager::removeItemAtPath(bundle);
        mac::FileManager::removeItemAtPath(withoutTrailingSlash(cache));
        previous.putBack();
        worker.postNotification(kHSCInstallFailed);
        return kVAErrorInstallToolFailed;
    }
    // No step below reports failure, so the previous install is no longer needed.
    previous.discard();

    // The bundle is whole and unlocked here; until now only its owner could open it.
    SetInstalledModes(bundle, kInstalledFolderMode, kInstalledProgramMode);
    // A quarantine mark inherited from the media would make macOS check or question the
    // application when it is first opened.
    helper()->dequarantineFolder(bundle);
    saveInstalledSettings(settings);
    SMJobBlessAppController::wvt_ResetBinaryPath();
    HSMetrics::setStringValue(mac::formatLocalTime(kInstalledMetricFormat, mac::Clock::wallNow()), kInstalledMetricKey,
                              HSMetrics::kLantrove);
    worker.postNotification(kHSCInstallSucceeded);
    return installed();
}
