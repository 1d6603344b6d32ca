// Writing a set-up key from the product installed on this Mac.

#include "setup/worker/MountedDriveHelper.h"

#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/InstallLocations.h"
#include "platform/setup/Versioning.h"
#include "platform/util/LockedFlag.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kNeverIndexMarker = ".metadata_never_index";
constexpr const char* kNeverIndexContents = "J316";
constexpr const char* kKeyApplicationName = "Setup.app";
constexpr const char* kKeyDefaultApplicationName = "Rurarud.app";
constexpr const char* kKeyWindowsProgramName = "Rurarud.exe";
constexpr const char* kAutorunName = "autorun.inf";
constexpr const char* kLegalFolderName = "Legal";
constexpr const char* kLegalDocumentationFormat = "/Library/Documentation/Applications/%@";
constexpr const char* kKeyProductName = "Tarvolk Rurarud";
constexpr const char* kKeySettingsFolderName = "Settings";
constexpr const char* kSettingsFileName = "Settings.xml";
constexpr const char* kKeySettingsMode = "Rurarud";

// The drive root may come with or without a final slash, and the result has exactly one between
// folder and name in both cases.
std::string join(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool keyItemExists(const std::string& path) {
    return mac::FileManager::fileExistsAtPath(path);
}

// Clears the Finder's locked flag on the item and everything below it; never fails the run.
void unlock(const std::string& path) {
    if (keyItemExists(path))
        SetLockedFlagRecursively(path, false);
}

// Lets a step log its reason and return in one statement. The message goes in as an argument, so a
// percent sign in a path is not taken for a format.
bool fail(const std::string& message) {
    TeskLog(kTeskLogError, "%@", message);
    return false;
}

// The file manager's removal and copy with the helper's error handler told of a failure.
bool removeItem(MountedDriveHelper& handler, const std::string& path) {
    if (mac::FileManager::removeItemAtPath(path))
        return true;
    // Read at once, because any later call may overwrite errno.
    const int error = errno;
    handler.fileManagerShouldProceedAfterError(
        mac::Value::dictionary({{"Error", std::string(std::strerror(error))}, {"Path", path}}));
    return false;
}

bool copyItem(MountedDriveHelper& handler, const std::string& source, const std::string& destination) {
    if (mac::FileManager::copyItem(source, mac::deletingLastPathComponent(destination),
                                   mac::lastPathComponent(destination)))
        return true;
    const int error = errno;
    // The handler is called for its log entry; its answer is not used, and the failure is returned
    // in any case.
    handler.fileManagerShouldProceedAfterError(mac::Value::dictionary(
        {{"Error", std::string(std::strerror(error))}, {"Path", source}, {"ToPath", destination}}));
    return false;
}

} // namespace

// Stops at the first failed step and leaves what earlier steps wrote, so a false result can mean a
// partly written key. Whether the application is replaced in step 4 also decides steps 5 to 7:
// they renew their items together with it, or else only fill in missing ones.
bool MountedDriveHelper::writeHotspotToPath(const std::string& driveRoot, const std::string& autorunInfPath) {
    MountedDriveHelper handler;
    const std::string& key = driveRoot;

    // 1. The marker that keeps the drive out of the index; its result does not matter.
    mac::FileManager::createFileAtPath(join(key, kNeverIndexMarker), kNeverIndexContents);

    // 2. The application on the key, if any.
    std::string appName = kKeyDefaultApplicationName;
    bool keyHasApplication = false;
    // The order is the preference: with both applications on the key, "Setup.app" is the one kept
    // up to date. A key with neither gets "Rurarud.app".
    for (const char* name : {kKeyApplicationName, kKeyDefaultApplicationName}) {
        if (keyItemExists(join(key, name))) {
            appName = name;
            keyHasApplication = true;
            break;
        }
    }
    const std::string keyApp = join(key, appName);
    // For "Setup.app", nine characters less the four of ".app" leave "Setup", which gives
    // "Setup.exe".
    const std::string exeName = appName.substr(0, appName.size() - std::string(".app").size()) + ".exe";
    const std::string keyExe = join(key, exeName);

    // 3. A copy on the key as new as the running application stays.
    bool copyApplication = true;
    if (keyHasApplication) {
        // A locked bundle could not be removed in step 4.
        unlock(keyApp);
        // Above zero means that the running application is strictly newer; an equal version stays
        // on the key.
        if (Versioning::compareVersion(Versioning::versionForCurrentBundle(),
                                       Versioning::versionForBundleAtPath(keyApp)) > 0) {
            TeskLog(kTeskLogInfo, "Older version of .app found on drive, choosing to overwrite it");
        } else {
            TeskLog(kTeskLogInfo, "Newer or current version of .app found on drive, choosing to leave it");
            copyApplication = false;
        }
    }
    const auto helper = SMJobBlessAppController::helperAppController();

    // 4. The installed product bundle as the key's application.
    if (copyApplication) {
        // The source is the installed product, not the running bundle, so the product must have
        // been installed before a key can be written.
        const std::string source = mac::format(kApplicationBundleFormat, kApplicationBundleName);
        if (!keyItemExists(source))
            return fail(mac::format("Copy failed!: Source did not exist at: %@", source));
        // Removed first so that no files of the old version remain inside the new bundle. The
        // source was checked before, so a missing one costs the key nothing.
        if (keyItemExists(keyApp) && !removeItem(handler, keyApp))
            return fail(".app delete failed!");
        TeskLog(kTeskLogInfo, "Copying %@ to %@", source, keyApp);
        if (!helper->copyPath(source, keyApp, 0))
            return fail("Copy failed!");
        // The copy can bring the locked flag along from its source, which would block the next
        // update of the key.
        unlock(keyApp);
    }

    // 5. The Windows program, named after the key's application.
    if (copyApplication || !keyItemExists(keyExe)) {
        // The Cache folder holds the program under one fixed name, while its name on the key
        // follows the application found there.
        const std::string source = mac::format(kCacheFolderFormat, kKeyWindowsProgramName);
        if (!keyItemExists(source))
            return fail(mac::format("Copy failed!: Source did not exist at: %@", source));
        // Runs before the test for an old program because unlock passes over a missing item by
        // itself.
        unlock(keyExe);
        if (keyItemExists(keyExe) && !removeItem(handler, keyExe))
            return fail(".exe delete failed!");
        TeskLog(kTeskLogInfo, "Copying PC 'exe' - %@ to %@", source, keyExe);
        if (!helper->copyPath(source, keyExe, 0))
            return fail("Copying failed!");
        unlock(keyExe);
        markFileAsHidden(keyExe);
    }

    // 6. "autorun.inf" from the caller's file.
    const std::string keyAutorun = join(key, kAutorunName);
    if (copyApplication || !keyItemExists(keyAutorun)) {
        // Tested before the old file is removed, so a missing source leaves the key's
        // "autorun.inf" in place.
        if (!keyItemExists(autorunInfPath))
            return fail(mac::format("Copy failed!: Source did not exist at: %@", autorunInfPath));
        if (keyItemExists(keyAutorun)) {
            unlock(keyAutorun);
            if (!removeItem(handler, keyAutorun))
                return fail("autorun.inf delete failed!");
        }
        TeskLog(kTeskLogInfo, "Copying %@ to %@", autorunInfPath, keyAutorun);
        if (!copyItem(handler, autorunInfPath, keyAutorun))
            return fail("Failed to create autorun.inf!");
        unlock(keyAutorun);
        // Two marks for two systems: the companion file for the Finder, then the hidden flag on
        // the item itself for Windows.
        markFileAsHidden(keyAutorun);
        markFileAsHiddenOnPC(keyAutorun);
    }

    // 7. The legal documents; missing ones are no failure.
    const std::string keyLegal = join(key, kLegalFolderName);
    if (copyApplication || !keyItemExists(keyLegal)) {
        const std::string source = join(mac::format(kLegalDocumentationFormat, kKeyProductName), kLegalFolderName);
        if (!keyItemExists(source)) {
            // An older legal folder on the key also stays when there is nothing to replace it
            // with.
            TeskLog(kTeskLogInfo, "Legal documentation folder did not exist at: %@", source);
        } else {
            if (keyItemExists(keyLegal)) {
                unlock(keyLegal);
                if (!removeItem(handler, keyLegal))
                    return fail("legal folder delete failed!");
            }
            TeskLog(kTeskLogInfo, "Copying %@ to %@", source, keyLegal);
            if (!copyItem(handler, source, keyLegal))
                return fail("Failed to copy legal documentation folder!");
        }
    }

    // 8. The installed tool's settings, always written afresh.
    const std::string keySettings = join(key, kKeySettingsFolderName);
    const std::string keySettingsFile = join(keySettings, kSettingsFileName);
    if (keyItemExists(keySettings)) {
        unlock(keySettings);
        // The settings file goes first and by itself, so a failure names it in the log; the folder
        // follows with whatever else it holds.
        if (keyItemExists(keySettingsFile) && !removeItem(handler, keySettingsFile))
            return fail("USBKEY: settings.xml delete failed!");
        if (!removeItem(handler, keySettings))
            return fail("USBKEY: settings directory delete failed!");
    }
    TeskLog(kTeskLogInfo, "Saving the settings to the key at path \"%@\"", keySettingsFile);
    // A copy: the shared object stays as the installed tool has it.
    const auto installed = HSSettings::installedToolSettings();
    // Without an installed tool the key gets default settings. Copying the object by value lets
    // the mode change below without touching the shared one.
    HSSettings settings = installed ? *installed : HSSettings();
    // The installed copy carries the mode "Tool", while a key has to say "Rurarud".
    settings.setMode(std::string(kKeySettingsMode));
    // The folder was removed above and is not made again here, so the save has to create it as
    // well.
    if (!settings.saveToPath(keySettingsFile))
        return fail(mac::format("Failed to save settings to \"%@\"", keySettingsFile));
    unlock(keySettings);
    // Comes last because the folder only exists again after the save.
    markFileAsHidden(keySettings);
    return true;
}
