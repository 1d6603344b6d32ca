/*
 * Reads the system's version string from its property list; a path that does not map, an
 * unreadable file and a missing, non-string or empty value all give none.
 */
#include "setup/base/SystemVersion.h"

#include "mac/PlatformRoot.h"
#include "mac/Value.h"

std::optional<std::string> GetSystemProductVersion() {
    auto path = mac::PlatformRoot::tryMap("/System/Library/CoreServices/SystemVersion.plist");
    if (!path)
        return std::nullopt;
    auto plist = mac::readPlistFile(*path);
    if (!plist)
        return std::nullopt;
    const mac::Value& version = (*plist)["ProductVersion"];
    if (!version.isString() || version.string().empty())
        return std::nullopt;
    return version.string();
}
