#pragma once
// An exclusive lock on a folder inside the platform root (the stand-in for a semaphore shared between
// processes). The lock belongs to one open of the folder: two opens exclude each other, in one process
// as in two, and the kernel frees the lock when its holder ends, however it ends. Nothing is written
// into the folder.

#include <filesystem>
#include <memory>
#include <string>

namespace mac {

class FolderLock {
public:
    // Opens an existing folder; null when the path is refused or names no folder.
    static std::unique_ptr<FolderLock> open(const std::string& macPath);
    // Closing the folder releases a lock still held.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits until the lock is free and takes it.
    bool lock();
    // Takes the lock only when it is free now.
    bool tryLock();
    bool unlock();
    // Whether some open holds the lock (this one included). Asked by trying a shared lock through an
    // open of its own, which is let go at once.
    bool isLockedByAnyone() const;

private:
    FolderLock(std::filesystem::path host, int fd) : host_(std::move(host)), fd_(fd) {}
    std::filesystem::path host_;
    int fd_;
};

} // namespace mac
