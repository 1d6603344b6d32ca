/*
 * Reads and writes property lists by Mac path, mapping each path to a host path first. Neither
 * function throws a failure of its own at the caller: reading falls back to an empty dictionary,
 * writing logs and answers false.
 */
#include "services/ProductFiles.h"

#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"

mac::Value ReadProductPlist(const std::string& macPath, bool* found) {
    auto path = mac::PlatformRoot::tryMap(macPath);
    std::optional<mac::Value> root = path ? mac::readPlistFile(*path) : std::nullopt;
    // A path that cannot be mapped, a file without a readable list and a root of another type all
    // count as not usable.
    const bool usable = root && root->isDictionary();
    if (found)
        *found = usable;
    return usable ? *root : mac::Value(mac::Dictionary{});
}

bool WriteProductPlist(const std::string& macPath, const mac::Value& root, const char* what) {
    if (!ensurePathExists(mac::deletingLastPathComponent(macPath))) {
        TeskLog(kTeskLogError, "Could not write %s at %@: no folder for them", what, macPath);
        return false;
    }
    auto hostPath = mac::PlatformRoot::tryMap(macPath);
    std::string error;
    // The mapping is tested before it is dereferenced.
    if (!hostPath || !mac::writePlistFile(*hostPath, root, mac::PlistFormat::Xml, &error)) {
        TeskLog(kTeskLogError, "Could not write %s at %@: %@", what, macPath, error);
        return false;
    }
    return true;
}
