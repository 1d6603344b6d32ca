/*
 * Tells which application bundle is present and removes its files and folders. cleanUp runs one
 * set of removals: first an optional path, then folders that go only if they are empty. The order
 * of each folder list matters, as a folder holding another can become empty only once the inner
 * one is gone. The application bundle is deleted directly, while the other removals go through the
 * helper controller and skip paths that do not exist.
 */
#include "services/InstallCleanup.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "services/HSMetrics.h"
#include "services/HSStoredPreferences.h"

#include <initializer_list>
#include <vector>

namespace {

constexpr const char* kDSStoreName = ".DS_Store";
constexpr const char* kTempSettingsFileName = "Settings.xml";

// One clean-up set: a path removed through the helper (none for some), then the folders removed in
// order when they are left empty.
void cleanUp(const std::optional<std::string>& removed, std::initializer_list<const char*> foldersIfEmpty) {
    if (removed)
        RemovePathThroughHelper(*removed);
    for (const char* folder : foldersIfEmpty)
        RemoveFolderIfEmpty(folder);
}

// Everything in the current product folder except the stored preferences and the metrics, which
// hold the values of the run that is installing.
void removeProductFolderKeepingRunFiles() {
    const std::string keptPreferences = mac::lastPathComponent(HSStoredPreferences::preferencesFilePath());
    const std::string keptMetrics = mac::lastPathComponent(HSMetrics::metricsFilePath());
    // Names are collected first and removed after the listing ends, so the folder does not change
    // while it is being enumerated.
    std::vector<std::string> items;
    mac::FileManager::enumerateFolder(kProductFolderPath, false, [&](std::string_view, std::string_view name, bool) {
        if (name != keptPreferences && name != keptMetrics)
            items.emplace_back(name);
    });
    for (const std::string& name : items)
        RemovePathThroughHelper(mac::appendPathComponent(kProductFolderPath, name));
}

} // namespace

bool IsApplicationInstalled() {
    return mac::FileManager::fileExistsAtPath(GetApplicationBundlePath());
}

bool IsOldBrandApplicationInstalled() {
    return mac::FileManager::fileExistsAtPath(GetOldBrandApplicationBundlePath());
}

// With both bundles present the current one is answered; DeleteOldApplication chooses the other
// way round.
std::optional<std::string> GetInstalledApplicationPath() {
    if (IsApplicationInstalled())
        return GetApplicationBundlePath();
    if (IsOldBrandApplicationInstalled())
        return GetOldBrandApplicationBundlePath();
    return std::nullopt;
}

bool IsAnyApplicationInstalled() {
    return GetInstalledApplicationPath().has_value();
}

bool IsRunningInstalledApplication() {
    return mac::Bundle::main()->bundlePath() == GetApplicationBundlePath();
}

// A folder counts as empty with no entries or with a single .DS_Store file, which the Finder
// leaves behind. A subfolder of that name, or the file plus one more entry, makes it non-empty. A
// folder that cannot be listed answers false, so RemoveFolderIfEmpty leaves it alone.
bool IsFolderEmpty(const std::string& path) {
    std::size_t count = 0;
    bool onlyDSStore = true;
    const bool listed =
        mac::FileManager::enumerateFolder(path, true, [&](std::string_view, std::string_view name, bool isFolder) {
            ++count;
            onlyDSStore = onlyDSStore && !isFolder && name == kDSStoreName;
        });
    return listed && (count == 0 || (count == 1 && onlyDSStore));
}

void RemovePathThroughHelper(const std::string& path) {
    if (!mac::FileManager::fileExistsAtPath(path))
        return;
    TeskLog(kTeskLogInfo, "Removing files at %@", path);
    SMJobBlessAppController::helperAppController()->removePath(path);
}

void RemoveFolderIfEmpty(const std::string& path) {
    if (!mac::FileManager::fileExistsAtPath(path) || !IsFolderEmpty(path))
        return;
    TeskLog(kTeskLogInfo, "Cleaning up %@ because it's empty", path);
    SMJobBlessAppController::helperAppController()->removePath(path);
}

void RemoveEmptyProductFolders() {
    cleanUp(std::nullopt, {kProductFolderPath, kMakerFolderPath});
}

void RemoveEmptyOldBrandFolders() {
    cleanUp(std::nullopt, {kOldBrandProductFolderPath, kOldBrandMakerFolderPath});
}

void RemoveEmptyTempFolders() {
    cleanUp(std::nullopt, {kTempFolderPath, kProductFolderPath, kMakerFolderPath});
}

void CleanupTempFolder() {
    cleanUp(mac::appendPathComponent(kTempFolderPath, kTempSettingsFileName),
            {kTempFolderPath, kProductFolderPath, kMakerFolderPath});
}

void RemoveCacheFolder() {
    cleanUp(GetCacheFolderPath(), {kProductFolderPath, kMakerFolderPath});
}

void RemoveOldBrandCacheFolder() {
    cleanUp(kOldBrandCachePath, {kOldBrandProductFolderPath, kOldBrandMakerFolderPath});
}

void RemoveApplicationSupportFolder() {
    // The same folder stands in both places: once it has been removed whole, the existence check
    // in RemoveFolderIfEmpty skips it and only the maker folder is left to judge.
    cleanUp(kProductFolderPath, {kProductFolderPath, kMakerFolderPath});
}

void RemoveOldBrandApplicationSupportFolder() {
    cleanUp(kOldBrandProductFolderPath, {kOldBrandProductFolderPath, kOldBrandMakerFolderPath});
}

void DeleteOldApplication() {
    const std::optional<std::string> installed = GetInstalledApplicationPath();
    if (!installed)
        return;
    // With both bundles present the old-brand one is deleted and the current one stays, along with
    // its product folder. The current one is deleted only when it is alone.
    const bool oldBrand = IsOldBrandApplicationInstalled();
    const std::string bundle = oldBrand ? GetOldBrandApplicationBundlePath() : *installed;
    TeskLog(kTeskLogInfo, "Delete old .app at: %@", bundle);
    // As the user; a bundle the user may not delete stays, and the clean-up still runs.
    mac::FileManager::removeItemAtPath(bundle);
    if (oldBrand) {
        cleanUp(kOldBrandProductFolderPath, {kOldBrandProductFolderPath, kOldBrandMakerFolderPath});
    } else {
        // The preferences and metrics files stay, so while either exists the product folder is not
        // empty and the cleanUp call after this leaves it in place.
        removeProductFolderKeepingRunFiles();
        cleanUp(std::nullopt, {kProductFolderPath, kMakerFolderPath});
    }
}
