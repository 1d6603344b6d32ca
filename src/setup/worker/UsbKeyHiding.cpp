// Hiding items of a set-up key from the Finder and from Windows.

#include "setup/worker/MountedDriveHelper.h"

#include "mac/Bundle.h"
#include "mac/FileFlags.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

#include <cstring>

namespace {

constexpr const char* kHiddenForkTemplate = "hiddenforktemplate";

} // namespace

// On volumes without native extended attributes, macOS keeps an item's Finder information in a
// "._" companion. This puts a ready-made companion beside the item: "/Volumes/KEY/autorun.inf"
// gets "/Volumes/KEY/._autorun.inf".
void MountedDriveHelper::markFileAsHidden(const std::optional<std::string>& path) {
    if (!path)
        return;
    const std::string folder = mac::deletingLastPathComponent(*path);
    const std::string companion = "._" + mac::lastPathComponent(*path);
    const auto bundle = mac::Bundle::main();
    const auto source = bundle ? bundle->pathForResource(kHiddenForkTemplate) : std::nullopt;
    if (!source || !mac::FileManager::copyItem(*source, folder, companion)) {
        TeskLog(kTeskLogError, "fork replace failed");
        return;
    }
    // Only the companion gets the hidden flag here; a caller that wants the item itself flagged
    // calls markFileAsHiddenOnPC for it too.
    markFileAsHiddenOnPC(folder + "/" + companion);
}

void MountedDriveHelper::markFileAsHiddenOnPC(const std::optional<std::string>& path) {
    if (!path) {
        TeskLog(kTeskLogError, "markFileAsHiddenOnPC - No file at %@.", static_cast<const mac::Value*>(nullptr));
        return;
    }
    // The result is an error number, with 0 for success. A failure is only logged, so hiding does
    // not stop the caller.
    const int error = mac::changeFileFlags(*path, mac::kUserHiddenFlag);
    if (error != 0)
        TeskLog(kTeskLogError, "markFileAsHiddenOnPC - Failed to hide file %@. Error: 0x%x", *path, error);
}
