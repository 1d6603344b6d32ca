/*
 * Turns an application name into the Mac path of its bundle by probing fixed folders in order; the
 * first whose mapped host path is a directory wins.
 */
#include "mac/Workspace.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <filesystem>
#include <system_error>

namespace mac {

std::string Workspace::fullPathForApplication(const std::string& name) {
    // A slash would let the name reach outside the probed folders.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::string bundle = name.ends_with(".app") ? name : name + ".app";
    for (const std::string& folder :
         {std::string("/Applications"), std::string("/Applications/Utilities"), Host::homeDirectory() + "/Applications",
          std::string("/System/Library/CoreServices")}) {
        const std::string macPath = folder + "/" + bundle;
        const auto host = PlatformRoot::tryMap(macPath);
        // With an error code is_directory does not throw, so a failed probe moves on to the next
        // folder.
        std::error_code error;
        if (host && std::filesystem::is_directory(*host, error))
            return macPath;
    }
    return {};
}

} // namespace mac
