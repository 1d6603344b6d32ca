#pragma once
// An application's executable that nobody but its owner can have changed, for a launch by path (the
// installed management tool's): the executable ("<bundle>/Contents/MacOS/<name>") and the bundle's folders
// down to it (the bundle, "Contents", "MacOS") must each belong to this process's user or to root and be
// writable by neither their group nor others, looked at through descriptors that follow no link. The program
// that starts is the file held open when it was looked at, never the path looked up again.

#include "mac/ConfinedTree.h"

#include <optional>
#include <string>

namespace mac {

struct OwnedExecutable {
    std::string bundlePath;     // Mac path of the bundle that holds it
    std::string executablePath; // its Mac path
    FileDescriptor program;     // read-only descriptor of the file that was looked at
};

// The executable at the Mac path, checked and held open; none, with why, when it is not inside a bundle's
// "Contents/MacOS", when it or one of those folders is missing, a link, another user's, or writable by its
// group or others.
std::optional<OwnedExecutable> OpenOwnedExecutable(const std::string& executableMacPath, std::string* why);

} // namespace mac
