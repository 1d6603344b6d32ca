/*
 * Finds out whether the starting run is alive by probing its lock file, without ever waiting.
 */
#include "world/RunLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sim {

std::string runLockFile() {
    const char* file = std::getenv("RS_RUN_LOCK");
    return file ? file : "";
}

bool lockHeld(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int taken = 0;
    do
        taken = ::flock(fd, LOCK_SH | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    // Only EWOULDBLOCK proves another holder; other flock errors count as not held. Closing the
    // descriptor releases the probe's lock.
    const bool held = taken != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool startingRunLives() {
    const std::string file = runLockFile();
    return file.empty() || lockHeld(file);
}

} // namespace sim
