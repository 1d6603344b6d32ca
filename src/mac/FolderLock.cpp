/*
 * Locks a folder with flock on a descriptor that is opened once and kept until destruction, so
 * lock, tryLock and unlock act on the same open.
 */
#include "mac/FolderLock.h"

#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace mac {

namespace {

int openFolder(const std::filesystem::path& host) {
    return ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A signal can interrupt a waiting flock, which is then simply asked again.
int flockRetrying(int fd, int operation) {
    int rc;
    while ((rc = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    return rc;
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::open(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    if (!host)
        return nullptr;
    const int fd = openFolder(*host);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<FolderLock>(new FolderLock(*host, fd));
}

FolderLock::~FolderLock() {
    ::close(fd_);
}

bool FolderLock::lock() {
    return flockRetrying(fd_, LOCK_EX) == 0;
}

bool FolderLock::tryLock() {
    return flockRetrying(fd_, LOCK_EX | LOCK_NB) == 0;
}

bool FolderLock::unlock() {
    return flockRetrying(fd_, LOCK_UN) == 0;
}

bool FolderLock::isLockedByAnyone() const {
    // Asking through fd_ would convert the lock this object holds instead of testing it.
    const int probe = openFolder(host_);
    if (probe < 0)
        return false;
    // Only EWOULDBLOCK means somebody holds the lock; other failures count as not locked.
    const bool taken = flockRetrying(probe, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(probe);
    return taken;
}

} // namespace mac
