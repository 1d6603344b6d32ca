/*
 * Builds the paths of the installed product, makes sure a folder exists and is writable, and
 * writes the header of settings files. Folder creation and permission changes go through the
 * privileged helper, while existence and write access are tested from this process. The header
 * takes its version from the versioning code and its time from the platform clock.
 */
#include "platform/setup/InstallLocations.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/TimeZone.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/Versioning.h"

#include <vector>

namespace {

// Writable by its owner alone.
constexpr int kOpenFolderMode = 755;

// The path's missing ancestors and the path itself, outermost first.
std::vector<std::string> missingFolders(const std::string& path) {
    // Climbs from the path towards the root until something exists, inserting at the front. With
    // only "/A" present, "/A/B/C" gives "/A/B", then "/A/B/C".
    std::vector<std::string> missing;
    for (std::string p = path; p.size() > 1 && !mac::FileManager::fileExistsAtPath(p);
         p = mac::deletingLastPathComponent(p))
        missing.insert(missing.begin(), p);
    return missing;
}

} // namespace

std::string GetApplicationBundlePath() {
    return mac::format(kApplicationBundleFormat, kApplicationBundleName);
}

std::string GetOldBrandApplicationBundlePath() {
    return mac::format(kApplicationBundleFormat, kOldBrandApplicationBundleName);
}

std::string GetInstalledToolExecutablePath() {
    std::string bundle = mac::appendPathComponent(kApplicationsFolder, kApplicationBundleName);
    return mac::appendPathComponent(mac::appendPathComponent(bundle, kBundleExecutableFolder), kManagementToolName);
}

std::string GetCacheFolderPath() {
    return mac::format(kCacheFolderFormat, "");
}

bool ensurePathExists(const std::string& path) {
    if (path.empty()) {
        TeskLog(kTeskLogError, "ensurePathExists: invalid path!");
        return false;
    }
    auto helper = SMJobBlessAppController::helperAppController();
    // This list must be taken before the helper runs, since afterwards nothing is missing and the
    // new folders could not be told from the old ones.
    std::vector<std::string> created = missingFolders(path);
    if (!created.empty()) {
        // The helper's success answer is not enough by itself; the folder must also be visible
        // from here.
        if (!helper->ensurePathExists(path) || !mac::FileManager::fileExistsAtPath(path)) {
            TeskLog(kTeskLogError, "ensurePathExists: failed to create path!");
            return false;
        }
    }
    if (mac::FileManager::isWritableFileAtPath(path))
        return true;
    // Only the folders themselves: a recursive change would also open the files inside them, the
    // settings files with their passwords among them.
    if (created.empty())
        created.push_back(path);
    // The helper's answers are not examined; the write test that follows decides the result.
    for (const std::string& folder : created)
        helper->chmodOnFile(folder, kOpenFolderMode, false);
    if (mac::FileManager::isWritableFileAtPath(path))
        return true;
    TeskLog(kTeskLogError, "ensurePathExists: failed to set permissions");
    return false;
}

std::string MakeSettingsXmlHeader() {
    const std::string bundleFolder = mac::lastPathComponent(mac::Bundle::main()->bundlePath());
    // Local time on a twelve-hour clock, hence the AM or PM mark at the end.
    const std::string when = mac::formatLocalTime("%m/%d/%Y at %I:%M:%S %p", mac::Clock::wallNow());
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n" +
           mac::format("<!-- Last modified by %@ (%@) on %@ -->", bundleFolder, Versioning::versionForCurrentBundle(),
                       when) +
           "\r\n";
}
