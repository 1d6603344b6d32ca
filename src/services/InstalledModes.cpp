/*
 * Sets permission modes on one file or on a whole folder tree through the privileged helper. A
 * folder is closed, its direct contents are listed and changed, deeper files are corrected where
 * needed, and the folder is opened last. The order matters: the final mode must come after the
 * work inside.
 */
#include "services/InstalledModes.h"

#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "platform/helper/SMJobBlessAppController.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

// A path that cannot be mapped to the host counts as a link too, so the caller leaves it alone.
bool isLink(const std::string& macPath) {
    std::error_code ec;
    const auto host = mac::PlatformRoot::tryMap(macPath);
    return !host || std::filesystem::symlink_status(*host, ec).type() == std::filesystem::file_type::symlink;
}

// With folder "/A", relative "b/c" and name "d" the result is "/A/b/c/d"; an empty relative gives
// "/A/d".
std::string below(const std::string& folder, std::string_view relative, std::string_view name) {
    std::string path = folder;
    if (!relative.empty())
        path = mac::appendPathComponent(path, std::string(relative));
    return mac::appendPathComponent(path, std::string(name));
}

} // namespace

void SetInstalledModes(const std::string& path, int folderMode, int fileMode) {
    bool folder = false;
    if (isLink(path) || !mac::FileManager::fileExistsAtPath(path, &folder))
        return;
    auto helper = SMJobBlessAppController::helperAppController();
    if (!folder) {
        helper->chmodOnFile(path, fileMode, false);
        return;
    }
    // Not recursive: the items inside keep their modes until their own turn.
    helper->chmodOnFile(path, kClosedFolderMode, false);
    // What the folder holds: each folder in it with everything below it at once (the helper skips links), then,
    // when files take another mode, each file below those.
    std::vector<std::pair<std::string, bool>> items;
    mac::FileManager::enumerateFolder(path, false, [&](std::string_view, std::string_view name, bool isFolder) {
        items.emplace_back(below(path, {}, name), isFolder);
    });
    for (const auto& [item, isFolder] : items)
        if (!isLink(item))
            helper->chmodOnFile(item, isFolder ? folderMode : fileMode, isFolder);
    // With 755 and 644, the recursive call above left 755 on files inside subfolders, so they are
    // set again here. Direct children have an empty relative path and already carry their mode.
    if (fileMode != folderMode)
        mac::FileManager::enumerateFolder(path, true,
                                          [&](std::string_view relative, std::string_view name, bool isFolder) {
                                              const std::string item = below(path, relative, name);
                                              if (!relative.empty() && !isFolder && !isLink(item))
                                                  helper->chmodOnFile(item, fileMode, false);
                                          });
    helper->chmodOnFile(path, folderMode, false);
}
