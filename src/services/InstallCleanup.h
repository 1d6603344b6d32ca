#pragma once
// Which generation of the product is installed, and the removal of what an earlier install left
// behind: the Application Support folders of the current product and of the previous generation, and
// the old application bundle itself. Removals go through the privileged helper; a missing path is
// never an error.

#include <optional>
#include <string>

bool IsApplicationInstalled();
bool IsOldBrandApplicationInstalled();
// The current product's bundle when it exists, else the previous generation's when that exists.
std::optional<std::string> GetInstalledApplicationPath();
bool IsAnyApplicationInstalled();
// The running bundle's path is exactly the installed bundle's path.
bool IsRunningInstalledApplication();

// A folder is empty when it holds nothing, or only a ".DS_Store" file (everything below it counted).
bool IsFolderEmpty(const std::string& path);
// When the path exists: logs "Removing files at <path>" and has the helper remove it.
void RemovePathThroughHelper(const std::string& path);
// When the path exists and is empty: logs "Cleaning up <path> because it's empty" and has the helper
// remove it.
void RemoveFolderIfEmpty(const std::string& path);

// The clean-up sets: each removes its folder (or file) through the helper, then the folders above it
// that are left empty.
void RemoveEmptyProductFolders();
void RemoveEmptyOldBrandFolders();
void RemoveEmptyTempFolders();
void CleanupTempFolder();
void RemoveCacheFolder();
void RemoveOldBrandCacheFolder();
void RemoveApplicationSupportFolder();
void RemoveOldBrandApplicationSupportFolder();

// Deletes the installed bundle that a new install replaces (the previous generation's when it is
// there, else the current product's) and cleans up its Application Support folders. The current
// product's stored preferences and metrics files stay: they hold this run's values.
void DeleteOldApplication();
