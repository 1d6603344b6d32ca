#pragma once
// The process-wide watcher of removable drives: tells its delegates when a USB drive is mounted or a
// drive is unmounted, lists the mounted removable drives, finds the drive that holds a path and ejects
// a USB drive. It watches the workspace's drive notifications (mac::RemovableMedia) while at least one
// delegate is registered. Registration and both dispatches hold one recursive lock, so a delegate is
// never added or removed while the delegates are being called.

#include "mac/NotificationCenter.h"
#include "setup/worker/MountedDriveInfo.h"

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

private:
    void prepHelper();
    void stopWatching();
    void volumeMount(const mac::Notification& notification);
    void volumeUnmount(const mac::Notification& notification);

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<MountedDriveDelegate>> registeredDelegates_;
    bool watching_ = false;
};
