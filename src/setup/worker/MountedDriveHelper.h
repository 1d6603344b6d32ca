#pragma once
// The process-wide watcher of removable drives: tells its delegates when a USB drive is mounted or a
// drive is unmounted, lists the mounted removable drives, finds the drive that holds a path and ejects
// a USB drive. It watches the workspace's drive notifications (mac::RemovableMedia) while at least one
// delegate is registered. Registration and both dispatches hold one recursive lock, so a delegate is
// never added or removed while the delegates are being called.

#include "mac/NotificationCenter.h"
#include "mac/Value.h"
#include "setup/worker/MountedDriveInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class MountedDriveDelegate {
public:
    virtual ~MountedDriveDelegate() = default;
    // A USB drive that is not optical was mounted.
    virtual void newDriveMounted(const MountedDriveInfoRef& drive) = 0;
    // A drive went away (the path the system reported, possibly none).
    virtual void driveUnmountedFromPath(const std::optional<std::string>& path) = 0;
};

class MountedDriveHelper {
public:
    static MountedDriveHelper& sharedHelper();

    MountedDriveHelper() = default;
    ~MountedDriveHelper();
    MountedDriveHelper(const MountedDriveHelper&) = delete;
    MountedDriveHelper& operator=(const MountedDriveHelper&) = delete;

    // Adds the delegate unless registered; the first one starts the watch.
    void registerDelegate(const std::shared_ptr<MountedDriveDelegate>& delegate);
    // Removes it; the last one stops the watch.
    void unregisterDelegate(const std::shared_ptr<MountedDriveDelegate>& delegate);
    std::size_t delegateCount() const;

    // One entry per mounted removable drive, in the workspace's order.
    std::vector<MountedDriveInfoRef> mountedDevices() const;
    // The first mounted drive whose mount path holds the path (whole path components).
    MountedDriveInfoRef mountedDriveForPath(const std::string& path) const;
    // Unmounts and ejects a USB drive; false for none or a drive that is not USB.
    bool ejectUSBDrive(const MountedDriveInfoRef& drive) const;

    // "Setup.app", else "Rurarud.app", else "Tarvolk Rurarud.app" when found at the drive root.
    static std::optional<std::string> hotspotAppAtDrivePath(const std::string& driveRoot);
    // The path is readable, writable, executable and deletable.
    static bool drivePathCanSupportHotSpot(const std::string& path);
    // Whether a mount path holds a path: equal, or a prefix that ends at a path separator.
    static bool mountPathHolds(const std::string& mountPath, const std::string& path);
    // Whether a set-up key made for one router may be refreshed for this one: with a serial number on the
    // key, exactly when it is the router's; without one, exactly when the models are equal. False when
    // the key's model, the router's serial number or the router's model is missing. (UsbSetupKey.cpp)
    static bool canUSBKeyBeUpdatedWithSerialNumber(const std::optional<std::string>& keySerialNumber,
                                                   const std::optional<std::string>& keyModelName,
                                                   const std::optional<std::string>& routerSerialNumber,
                                                   const std::optional<std::string>& routerModelName);

    // Writes a set-up key at the drive's root from the product installed on this Mac: the marker that
    // keeps the drive out of the index, the application (when missing or older than the running one),
    // the Windows program, "autorun.inf" (copied from the given file), the legal documents and the
    // installed tool's settings in "Settings/Settings.xml". True only when every step up to the saved
    // settings succeeded; the first failure is logged and ends the run, leaving what was written.
    // (UsbSetupKeyWriter.cpp)
    static bool writeHotspotToPath(const std::string& driveRoot, const std::string& autorunInfPath);
    // Hides the item on the Mac: a companion "._<name>" beside it, copied from the bundle's resource
    // "hiddenforktemplate", itself hidden on Windows. Nothing for none. (UsbKeyHiding.cpp)
    static void markFileAsHidden(const std::optional<std::string>& path);
    // Hides the item on Windows: its file flags become the hidden flag alone, which a FAT volume keeps
    // as the DOS hidden attribute. (UsbKeyHiding.cpp)
    static void markFileAsHiddenOnPC(const std::optional<std::string>& path);
    // The free bytes of the volume holding the path; 0 when it cannot be read. (UsbSetupKey.cpp)
    static std::uint64_t freeSpaceForFileSystemAtPath(const std::string& path);
    // The file manager's error handler: logs the error information ("Error", "Path", "ToPath") and
    // stops the operation (false). (UsbSetupKey.cpp)
    bool fileManagerShouldProceedAfterError(const mac::Value& errorInfo);

private:
    void prepHelper();
    void stopWatching();
    void volumeMount(const mac::Notification& notification);
    void volumeUnmount(const mac::Notification& notification);

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<MountedDriveDelegate>> registeredDelegates_;
    bool watching_ = false;
};
