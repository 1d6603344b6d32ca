/*
 * Turns the workspace's mount and unmount notifications into delegate calls and answers questions
 * about drives by path. The first registration attaches two observers and asks for a check of the
 * media; the last removal detaches them. A mount notification gives a device path, the path is
 * turned into a drive description, and only a USB drive that is not optical goes on to the
 * delegates. The observers capture this object and are tagged with its address, so they have to be
 * removed before it is destroyed.
 */
#include "setup/worker/MountedDriveHelper.h"

#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "mac/RemovableMedia.h"

#include <unistd.h>

#include <algorithm>

namespace {

// Gives nothing when the key is absent or its value is not a std::string; the pointer form of
// any_cast returns null on a type mismatch instead of throwing.
std::optional<std::string> devicePath(const mac::Notification& notification) {
    auto it = notification.userInfo.find(mac::kWorkspaceDevicePathKey);
    if (it == notification.userInfo.end())
        return std::nullopt;
    if (const auto* path = std::any_cast<std::string>(&it->second))
        return *path;
    return std::nullopt;
}

// The Mac path is first mapped to a host path, and a path with no mapping counts as no access.
// With several mode bits, access() succeeds only when all of them are granted.
bool hostAccess(const std::string& macPath, int mode) {
    auto host = mac::PlatformRoot::tryMap(macPath);
    return host && ::access(host->c_str(), mode) == 0;
}

} // namespace

MountedDriveHelper& MountedDriveHelper::sharedHelper() {
    // Allocated once and not deleted, so the destructor does not run for this instance at process
    // exit.
    static MountedDriveHelper* helper = new MountedDriveHelper();
    return *helper;
}

MountedDriveHelper::~MountedDriveHelper() {
    stopWatching();
}

void MountedDriveHelper::registerDelegate(const std::shared_ptr<MountedDriveDelegate>& delegate) {
    if (!delegate)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (std::find(registeredDelegates_.begin(), registeredDelegates_.end(), delegate) != registeredDelegates_.end())
        return;
    registeredDelegates_.push_back(delegate);
    // Duplicates have already returned, so a size of 1 means the list was empty before. The
    // delegate is added before the watch starts, so a notification that arrives during prepHelper
    // finds it in the list.
    if (registeredDelegates_.size() == 1)
        prepHelper();
}

void MountedDriveHelper::unregisterDelegate(const std::shared_ptr<MountedDriveDelegate>& delegate) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = std::find(registeredDelegates_.begin(), registeredDelegates_.end(), delegate);
    if (it == registeredDelegates_.end())
        return;
    registeredDelegates_.erase(it);
    if (registeredDelegates_.empty())
        stopWatching();
}

std::size_t MountedDriveHelper::delegateCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return registeredDelegates_.size();
}

void MountedDriveHelper::prepHelper() {
    mac::NotificationCenter& center = mac::RemovableMedia::notificationCenter();
    center.addObserver(
        mac::kWorkspaceDidMountNotification, [this](const mac::Notification& n) { volumeMount(n); }, this);
    center.addObserver(
        mac::kWorkspaceDidUnmountNotification, [this](const mac::Notification& n) { volumeUnmount(n); }, this);
    watching_ = true;
    // Comes after both observers are attached, so that a notification raised by this check has a
    // receiver. The caller holds the recursive mutex, which lets volumeMount lock again on the
    // same thread.
    mac::RemovableMedia::checkForRemovableMedia();
}

void MountedDriveHelper::stopWatching() {
    if (!watching_)
        return;
    mac::RemovableMedia::notificationCenter().removeObservers(this);
    watching_ = false;
}

void MountedDriveHelper::volumeMount(const mac::Notification& notification) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::optional<std::string> path = devicePath(notification);
    if (!path)
        return;
    MountedDriveInfoRef drive = MountedDriveInfo::driveInfoWithMountPath(*path);
    if (!drive || !drive->isUSB() || drive->isOpticalDrive())
        return;
    // The loop runs over a copy because a delegate may register or unregister from inside its
    // callback, which the recursive lock permits on this thread. The copied pointers also keep
    // each delegate alive until the loop ends.
    const auto delegates = registeredDelegates_;
    for (const auto& delegate : delegates)
        delegate->newDriveMounted(drive);
}

// No drive is looked up here, so the USB and optical tests of volumeMount do not apply: unmounts
// of other drives reach the delegates too, and a notification without a path is passed on as an
// empty optional.
void MountedDriveHelper::volumeUnmount(const mac::Notification& notification) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::optional<std::string> path = devicePath(notification);
    const auto delegates = registeredDelegates_;
    for (const auto& delegate : delegates)
        delegate->driveUnmountedFromPath(path);
}

std::vector<MountedDriveInfoRef> MountedDriveHelper::mountedDevices() const {
    std::vector<MountedDriveInfoRef> drives;
    // Each path costs a run of the disk utility inside driveInfoWithMountPath, so the call can be
    // slow.
    for (const std::string& path : mac::RemovableMedia::mountedRemovableMedia())
        if (auto drive = MountedDriveInfo::driveInfoWithMountPath(path))
            drives.push_back(drive);
    return drives;
}

bool MountedDriveHelper::mountPathHolds(const std::string& mountPath, const std::string& path) {
    if (mountPath.empty() || path.compare(0, mountPath.size(), mountPath) != 0)
        return false;
    // The prefix alone is not enough: "/Volumes/KEY" has 12 characters, and "/Volumes/KEY2/a" has
    // '2' at index 12, so it is refused, while "/Volumes/KEY/a" has '/' there. The equal-length
    // test comes first and keeps the index within the text.
    return path.size() == mountPath.size() || mountPath.back() == '/' || path[mountPath.size()] == '/';
}

MountedDriveInfoRef MountedDriveHelper::mountedDriveForPath(const std::string& path) const {
    for (const MountedDriveInfoRef& drive : mountedDevices())
        if (drive->driveMountPath() && mountPathHolds(*drive->driveMountPath(), path))
            return drive;
    return nullptr;
}

bool MountedDriveHelper::ejectUSBDrive(const MountedDriveInfoRef& drive) const {
    if (!drive || !drive->isUSB() || !drive->driveMountPath())
        return false;
    return mac::RemovableMedia::unmountAndEjectDeviceAtPath(*drive->driveMountPath());
}

std::optional<std::string> MountedDriveHelper::hotspotAppAtDrivePath(const std::string& driveRoot) {
    for (const char* name : {"Setup.app", "Rurarud.app", "Tarvolk Rurarud.app"})
        if (mac::FileManager::fileExistsAtPath(mac::appendPathComponent(driveRoot, name)))
            return std::string(name);
    return std::nullopt;
}

bool MountedDriveHelper::drivePathCanSupportHotSpot(const std::string& path) {
    const std::string parent = mac::deletingLastPathComponent(path);
    // Deleting an item needs write access to the folder that contains it. A path without a parent,
    // or one that is its own parent, such as a root, does not count as deletable.
    const bool deletable = !parent.empty() && parent != path && mac::FileManager::isWritableFileAtPath(parent);
    return hostAccess(path, R_OK | X_OK) && mac::FileManager::isWritableFileAtPath(path) && deletable;
}
