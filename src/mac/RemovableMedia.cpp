/*
 * Keeps the simulated volumes and the notifications about them in step. Mounting and unmounting
 * change the folder and the volume's entry in the world document first and then run the check,
 * which compares the removable volumes now present with a process-wide set of paths already
 * announced and posts the differences. That set is shared by all callers and guarded by one mutex.
 * Ejecting is an unmount preceded by a test that the volume is a mounted removable one and by a
 * journal record.
 */
#include "mac/RemovableMedia.h"

#include "mac/FileManager.h"
#include "mac/Journal.h"
#include "mac/WorldState.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace mac {

namespace {

std::mutex& announcedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read and changed only with announcedMutex() held.
std::set<std::string>& announced() {
    static std::set<std::string> paths;
    return paths;
}

bool isRemovable(const Value& volumes, const std::string& path) {
    const Value* facts = volumes.isDictionary() ? volumes.find(path) : nullptr;
    return facts && (*facts)["Removable"].asBool(false);
}

void postDrive(const char* name, const std::string& path) {
    RemovableMedia::notificationCenter().postOnMain(name, {}, {{kWorkspaceDevicePathKey, std::any(path)}}, false);
}

// Only a plain name becomes a folder directly inside "/Volumes".
bool isPlainVolumeName(const std::string& name) {
    // "." would name "/Volumes" itself, ".." its parent, a slash a deeper folder, and a NUL would
    // cut the path short in a system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

NotificationCenter& RemovableMedia::notificationCenter() {
    // Not deleted, so the centre still exists for code that runs while static objects are
    // destroyed at exit.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

std::vector<std::string> RemovableMedia::mountedRemovableMedia() {
    const Value volumes = WorldState::read(kVolumesWorldDocument);
    std::vector<std::string> paths;
    for (const std::string& path : FileManager::mountedVolumePaths())
        if (path != "/" && isRemovable(volumes, path))
            paths.push_back(path);
    return paths;
}

// With A and B announced and B and C mounted, C is inserted and A erased: an unmount is posted for
// A, then a mount for C, and nothing for B.
void RemovableMedia::checkForRemovableMedia() {
    const std::vector<std::string> mounted = mountedRemovableMedia();
    std::vector<std::string> added, removed;
    {
        std::lock_guard<std::mutex> lock(announcedMutex());
        for (const std::string& path : mounted)
            if (announced().insert(path).second)
                added.push_back(path);
        for (auto it = announced().begin(); it != announced().end();) {
            if (std::find(mounted.begin(), mounted.end(), *it) == mounted.end()) {
                removed.push_back(*it);
                it = announced().erase(it);
            } else {
                ++it;
            }
        }
    }
    // Posted once the lock is released, so the mutex is not held while the notification centre
    // runs.
    for (const std::string& path : removed)
        postDrive(kWorkspaceDidUnmountNotification, path);
    for (const std::string& path : added)
        postDrive(kWorkspaceDidMountNotification, path);
}

bool RemovableMedia::unmountAndEjectDeviceAtPath(const std::string& macPath) {
    const std::vector<std::string> mounted = mountedRemovableMedia();
    const bool known = std::find(mounted.begin(), mounted.end(), macPath) != mounted.end();
    // Refused requests are journalled too, with Ejected false.
    Journal::record(kWorkspaceEjectJournalKind, Value::dictionary({{"Path", macPath}, {"Ejected", known}}));
    return known && unmount(macPath);
}

std::string RemovableMedia::mount(const std::string& name, const Value& facts) {
    if (!isPlainVolumeName(name))
        return {};
    const std::string path = "/Volumes/" + name;
    bool isDirectory = false;
    if (!(FileManager::fileExistsAtPath(path, &isDirectory) && isDirectory) &&
        !FileManager::createDirectory(path, 0755))
        return {};
    // The facts must be stored before the check: a volume without them counts as fixed and would
    // not be announced.
    WorldState::update(kVolumesWorldDocument, [&](Value& document) {
        if (!document.isDictionary())
            document = Value(Dictionary{});
        document.set(path, facts.isDictionary() ? facts : Value(Dictionary{}));
    });
    checkForRemovableMedia();
    return path;
}

bool RemovableMedia::unmount(const std::string& mountPath) {
    // 9 is the length of "/Volumes/". "/Volumes/KEY" leaves "KEY"; "/Volumes/" leaves an empty
    // name and "/Volumes/KEY/a" one with a slash, and both are refused before anything is removed.
    if (mountPath.rfind("/Volumes/", 0) != 0 || !isPlainVolumeName(mountPath.substr(9)))
        return false;
    const bool removed = FileManager::removeItemAtPath(mountPath);
    WorldState::update(kVolumesWorldDocument, [&](Value& document) {
        if (document.isDictionary())
            document.erase(mountPath);
    });
    checkForRemovableMedia();
    return removed;
}

void RemovableMedia::reset() {
    std::lock_guard<std::mutex> lock(announcedMutex());
    announced().clear();
}

} // namespace mac
