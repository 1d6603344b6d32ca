#pragma once
// The workspace's drive events (NSWorkspace mountedRemovableMedia, checkForRemovableMedia,
// unmountAndEjectDeviceAtPath: and the mount and unmount notifications of its notification centre).
//
// A mounted volume is a folder directly inside "/Volumes" (FileManager). What the disk utility knows
// of it lives in the "Volumes" world document, keyed by mount path:
//   Volumes = { "/Volumes/KEY" = { Removable = YES; BusProtocol = "USB"; FilesystemName = "MS-DOS FAT32";
//               OpticalDeviceType = "CD-ROM" (optical drives only) }; ... }
// A volume without an entry (and the start-up volume "/") is a fixed internal disk.
//
// The notifications "NSWorkspaceDidMountNotification" and "NSWorkspaceDidUnmountNotification" carry
// the volume's path in the user information "NSDevicePath" and are delivered on the main loop. The
// workspace announces each removable volume once: checkForRemovableMedia compares the mounted
// volumes with those it announced and posts the difference; mount and unmount (the simulation's
// side: a drive plugged in or pulled out) change the world and then check.

#include "mac/NotificationCenter.h"
#include "mac/Value.h"

#include <string>
#include <vector>

namespace mac {

inline constexpr const char* kWorkspaceDidMountNotification = "NSWorkspaceDidMountNotification";
inline constexpr const char* kWorkspaceDidUnmountNotification = "NSWorkspaceDidUnmountNotification";
inline constexpr const char* kWorkspaceDevicePathKey = "NSDevicePath";
inline constexpr const char* kVolumesWorldDocument = "Volumes";
inline constexpr const char* kWorkspaceEjectJournalKind = "WorkspaceEject";

class RemovableMedia {
public:
    // The workspace's own notification centre.
    static NotificationCenter& notificationCenter();

    // The mount paths of the mounted removable volumes, in the file system's volume order.
    static std::vector<std::string> mountedRemovableMedia();
    // Posts (on the main loop, not waiting) a mount notification for every removable volume not yet
    // announced and an unmount notification for every announced volume that is gone.
    static void checkForRemovableMedia();
    // Unmounts and ejects a mounted removable volume; false for anything else. Journalled.
    static bool unmountAndEjectDeviceAtPath(const std::string& macPath);

    // The simulation: a drive is plugged in. Makes the folder "/Volumes/<name>", records its facts
    // (a dictionary as above) and checks. Answers the mount path, or empty when it cannot be made.
    static std::string mount(const std::string& name, const Value& facts);
    // The simulation: a drive is pulled out. Removes the folder and its facts and checks.
    static bool unmount(const std::string& mountPath);

    // Tests: forget what was announced.
    static void reset();
};

} // namespace mac
