#pragma once
// The simulated Mac's host facts (login user, groups, languages, system version, screens), read
// from the world description that the world tool lays into the platform root.

#include <string>
#include <vector>

#include "mac/Value.h"

namespace mac {

class Host {
public:
    // The "Host" dictionary of the laid-out world; null when the root has no world.
    static Value description();
    static std::string userName();
    // The user id the program runs as: $RS_SIM_UID when set, else the world's login user's id.
    static int userID();
    static bool runsAsRoot() { return userID() == 0; }
    static std::vector<std::string> groups();
    // "/Users/<user>" ("/var/root" for root).
    static std::string homeDirectory();
    // The user domain's Library folder, or the local domain's ("/Library") when running as root.
    static std::string libraryFolder();
    // ProductVersion of /System/Library/CoreServices/SystemVersion.plist; empty when missing.
    static std::string systemVersion();
    // Major, minor and patch of the system version (Gestalt 'sys1', 'sys2', 'sys3').
    static void systemVersionParts(int& major, int& minor, int& patch);
    static Value screens();
    // Forget cached facts (tests that lay out a new world).
    static void reload();
};

} // namespace mac
