#pragma once
// The simulated Mac's host facts (login user, groups, languages, system version, screens), read
// from the world description that the world tool lays into the platform root.

#include <cstdint>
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
    // NSUserName: "root" when the program runs as root, else the login user.
    static std::string currentUserName();
    // NSFullUserName: "System Administrator" for root, else the world's "FullName"; empty when it has none.
    static std::string fullUserName();
    static std::vector<std::string> groups();
    // The listed members of a group (getgrnam): root in "admin" and "wheel", and the login user in each
    // of the world's groups.
    static std::vector<std::string> groupMembers(const std::string& group);
    // "/Users/<user>" ("/var/root" for root).
    static std::string homeDirectory();
    // NSString's tilde expansion: "~" and "~/..." name the current user's home, "~root" and
    // "~<login user>" theirs; a trailing "/" goes. Anything else, an unknown user included, is unchanged.
    static std::string expandTildeInPath(const std::string& path);
    // The user domain's Library folder, or the local domain's ("/Library") when running as root.
    static std::string libraryFolder();
    // ProductVersion of /System/Library/CoreServices/SystemVersion.plist; empty when missing.
    static std::string systemVersion();
    // Major, minor and patch of the system version (Gestalt 'sys1', 'sys2', 'sys3').
    static void systemVersionParts(int& major, int& minor, int& patch);
    // Gestalt: the system version selectors 'sys1', 'sys2', 'sys3' and 'sysv' (BCD, 0x1068 for 10.6.8,
    // with minor and bug-fix capped at 9), and 'sysa' from the world's "Architecture" ("intel", the
    // default, gives 10; "ppc" gives 2; another name 0); 0 for any other selector.
    static std::int32_t gestalt(std::uint32_t selector);
    // A property of the I/O registry's platform entry ("IOService:/"): the world's "Platform" dictionary
    // ("model", "IOPlatformSerialNumber", ...; strings, or data as the registry keeps them); null when absent.
    static Value platformProperty(const std::string& key);
    static Value screens();
    // A screen's full frame and the part of it windows may use (without the menu bar and the Dock), in
    // points with the origin at the bottom left of the main (first) screen.
    struct ScreenFrames {
        double x = 0, y = 0, width = 0, height = 0;
        double visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;
    };
    // The world's screens in order: "Width" and "Height" (a screen without a positive size is left out),
    // optionally "X" and "Y" (without "X" a screen stands right of the one before it), and optionally
    // "VisibleFrame" ({"X", "Y", "Width", "Height"}); without one the main screen loses a menu bar of
    // kMenuBarHeight at its top and the others are visible whole.
    static std::vector<ScreenFrames> screenFrames();
    static constexpr double kMenuBarHeight = 22;
    // The Mac's physical memory in bytes (the world's "MemoryBytes"; 4 GiB when it names none).
    static std::uint64_t memoryBytes();
    // 64 when the running program's own image is a 64-bit one, else 32.
    static int mainImageBitness();
    // Forget cached facts (tests that lay out a new world).
    static void reload();
    // Rises with every reload, so that what callers derive from the host can be kept until it changes.
    static std::uint64_t generation();
};

} // namespace mac
