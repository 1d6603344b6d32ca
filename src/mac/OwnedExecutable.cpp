/*
 * Splits the path into bundle and program name, then opens the bundle, "Contents", "MacOS" and the
 * program in turn, each of the last three relative to the descriptor before it. Each item is
 * checked through its open descriptor before the next is opened, so a path swapped in between
 * cannot change what was checked. The first failure ends the walk with the reason in why, which
 * must not be null.
 */
#include "mac/OwnedExecutable.h"

#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mac {

namespace {

constexpr const char* kExecutableFolder = "/Contents/MacOS/";

// Whether the item open at fd is of the kind asked for, this user's or root's, and writable by its owner
// alone; why names the item otherwise.
bool ownedAlone(int fd, bool folder, const std::string& macPath, std::string* why) {
    struct stat st {};
    // A failed open arrives here as a negative descriptor, so callers need no check of their own.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *why = "\"" + macPath + "\" cannot be opened (missing, or a link)";
        return false;
    }
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        *why = "\"" + macPath + "\" is not a " + (folder ? "folder" : "file");
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        *why = "\"" + macPath + "\" belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = "\"" + macPath + "\" is writable by " + ((st.st_mode & S_IWOTH) ? "others" : "its group");
        return false;
    }
    return true;
}

} // namespace

std::optional<OwnedExecutable> OpenOwnedExecutable(const std::string& executableMacPath, std::string* why) {
    // The last occurrence counts: "/Applications/A.app/Contents/MacOS/tool" gives at = 19, the
    // bundle "/Applications/A.app" and, 16 characters further on, the name "tool".
    const std::size_t at = executableMacPath.rfind(kExecutableFolder);
    const std::string name =
        at == std::string::npos ? std::string() : executableMacPath.substr(at + std::strlen(kExecutableFolder));
    // A position of 0 would leave the bundle path empty. The name must be a single component,
    // since openat would follow a slash or ".." out of the folder.
    if (at == std::string::npos || at == 0 || name.empty() || name.find('/') != std::string::npos || name == "." ||
        name == "..") {
        *why = "\"" + executableMacPath + "\" is not the executable of a bundle";
        return std::nullopt;
    }
    const std::string bundle = executableMacPath.substr(0, at);
    const auto host = PlatformRoot::tryMap(bundle, why);
    if (!host)
        return std::nullopt;
    // O_PATH is enough for fstat and openat and needs no read permission on the folder.
    const FileDescriptor bundleFd(::open(host->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!ownedAlone(bundleFd.get(), true, bundle, why))
        return std::nullopt;
    const FileDescriptor contents(::openat(bundleFd.get(), "Contents", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!ownedAlone(contents.get(), true, bundle + "/Contents", why))
        return std::nullopt;
    const FileDescriptor folder(::openat(contents.get(), "MacOS", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!ownedAlone(folder.get(), true, bundle + "/Contents/MacOS", why))
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the check for a regular file then
    // refuses.
    FileDescriptor program(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!ownedAlone(program.get(), false, executableMacPath, why))
        return std::nullopt;
    return OwnedExecutable{bundle, executableMacPath, std::move(program)};
}

} // namespace mac
