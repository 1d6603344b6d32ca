/*
 * Changes the locked flag of one item or a whole tree, the top item first. The tree is walked
 * through host paths, while the flags are set through Mac paths. Items changed before a failure
 * stay changed.
 */
#include "platform/util/LockedFlag.h"

#include "mac/CatalogInfo.h"
#include "mac/PlatformRoot.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool SetLockedFlag(const std::string& path, bool lock) {
    return mac::setNodeLocked(path, lock);
}

bool SetLockedFlagRecursively(const std::string& path, bool lock) {
    if (!SetLockedFlag(path, lock))
        return false;
    auto host = mac::PlatformRoot::tryMap(path);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec))
        return true;
    fs::recursive_directory_iterator it(*host, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        // Below "/A", the host entry for b/c gives "b/c" and so the Mac path "/A/b/c".
        std::string relative = it->path().lexically_relative(*host).generic_string();
        if (!SetLockedFlag(mac::appendPathComponent(path, relative), lock))
            return false;
    }
    // A failed increment makes the iterator equal to end, leaving the loop, so the error is caught
    // here.
    return !ec;
}
