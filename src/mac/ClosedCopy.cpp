/*
 * Copies a file, a link or a folder tree from one open folder to another, keeping each created
 * file and folder closed to other users until its content is in place. copyClosedAt starts the
 * recursive copyAt, which tells failure by its return value, errno and a reason text, and then
 * removes what was made. Items are looked up by name against folder descriptors, so renaming a
 * parent folder does not redirect a copy under way. The observer is the one piece of state shared
 * between calls.
 */
#include "mac/ClosedCopy.h"

#include "mac/ConfinedTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace mac {

namespace {

// Folder levels a copy descends (each level holds descriptors).
constexpr int kMaxDepth = 256;

// Guards gObserver, which may be replaced on one thread while a copy on another reads it.
std::mutex gObserverMutex;
CopyStepObserver gObserver;

// Must be called while errno still belongs to the failed step. Building the text can change errno,
// so it is saved first and put back for the caller. A reason already present is kept, so the first
// failure is the one reported.
bool fail(std::string* why, const std::string& what, const std::string& name) {
    const int saved = errno;
    if (why && why->empty())
        *why = what + " \"" + name + "\": " + std::strerror(saved);
    errno = saved;
    return false;
}

// True at end of input, false with errno set when a read or write fails. Calls interrupted by a
// signal are repeated.
bool copyBytes(int in, int out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        // A write may take fewer bytes than offered: of 65536 read, a first write of 40000 leaves
        // 25536, and the next starts at offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write of zero bytes sets no errno, so one is supplied; otherwise the reason
                // would quote a stale error.
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            done += w;
        }
    }
}

std::vector<std::string> namesIn(int folderFd, bool* ok) {
    std::vector<std::string> names;
    // closedir also closes the descriptor given to fdopendir, so the listing gets one of its own
    // and folderFd stays open for the caller.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        *ok = false;
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
            names.emplace_back(name);
    }
    ::closedir(dir);
    *ok = true;
    return names;
}

// *made is set once the item itself exists at the destination.
bool copyAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName, CopiedModes modes,
            std::string* why, bool* made, int depth) {
    // The top item has depth 0, so depth 256 is still copied and 257 fails.
    if (depth > kMaxDepth) {
        errno = ELOOP;
        return fail(why, "nested too deeply at", fromName);
    }
    // Looks at the item itself, not at what a link points to. This result picks the branch below
    // and also supplies the final mode.
    struct stat st {};
    if (::fstatat(fromFolder, fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(why, "cannot read", fromName);
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report size 0 for a link, hence the 255. For a target of 10 characters
        // the buffer holds 12, readlinkat may fill 11, and the terminator, which readlinkat does
        // not write, goes to index 10.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = ::readlinkat(fromFolder, fromName.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            return fail(why, "cannot read", fromName);
        target[static_cast<std::size_t>(n)] = '\0';
        if (::symlinkat(target.data(), toFolder, toName.c_str()) != 0)
            return fail(why, "cannot create", toName);
        *made = true;
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        FileDescriptor in(::openat(fromFolder, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in)
            return fail(why, "cannot read", fromName);
        // With O_EXCL an existing item makes the open fail before *made is set, so the clean-up
        // leaves that item alone.
        FileDescriptor out(
            ::openat(toFolder, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCreatedFileMode));
        if (!out)
            return fail(why, "cannot create", toName);
        *made = true;
        noteCopyStep(toFolder, toName);
        if (!copyBytes(in.get(), out.get()))
            return fail(why, "cannot copy to", toName);
        noteCopyStep(toFolder, toName);
        // fchmod is not subject to the umask, so the file gets exactly these bits.
        if (::fchmod(out.get(), copiedMode(st.st_mode, modes)) != 0)
            return fail(why, "cannot set the mode of", toName);
        // Closed explicitly because some file systems report a failed write only at close.
        if (!out.close())
            return fail(why, "cannot write", toName);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return fail(why, "cannot copy the special file", fromName);
    }
    if (::mkdirat(toFolder, toName.c_str(), kCreatedFolderMode) != 0)
        return fail(why, "cannot create", toName);
    *made = true;
    FileDescriptor source(::openat(fromFolder, fromName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor target(::openat(toFolder, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!source)
        return fail(why, "cannot read", fromName);
    if (!target)
        return fail(why, "cannot create", toName);
    // The folder made, not one put in its place meanwhile; the umask may have left it narrower, so it is
    // given its closed mode before anything goes in.
    struct stat own {};
    // A wrong owner is not a failed system call, so errno is set by hand for the message.
    if (::fstat(target.get(), &own) != 0 || own.st_uid != ::geteuid()) {
        errno = EPERM;
        return fail(why, "cannot create", toName);
    }
    if (::fchmod(target.get(), kCreatedFolderMode) != 0)
        return fail(why, "cannot set the mode of", toName);
    noteCopyStep(toFolder, toName);
    bool listed = false;
    const std::vector<std::string> names = namesIn(source.get(), &listed);
    if (!listed)
        return fail(why, "cannot read", fromName);
    for (const std::string& name : names) {
        // The child's flag is not passed on: the clean-up works on the top item, which contains
        // every child.
        bool madeChild = false;
        if (!copyAt(source.get(), name, target.get(), name, modes, why, &madeChild, depth + 1))
            return false;
    }
    noteCopyStep(toFolder, toName);
    // Has to follow the children: a source folder of mode 0555 would otherwise refuse new items to
    // an ordinary owner.
    if (::fchmod(target.get(), copiedMode(st.st_mode, modes)) != 0)
        return fail(why, "cannot set the mode of", toName);
    return true;
}

} // namespace

// Set-user-ID, set-group-ID and sticky bits are dropped in both cases: 04755 becomes 0755 with
// Source and 0700 with OwnerOnly.
mode_t copiedMode(mode_t sourceMode, CopiedModes modes) {
    return sourceMode & (modes == CopiedModes::Source ? 0777 : 0700);
}

bool copyClosedAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName,
                  CopiedModes modes, std::string* why) {
    // fail() writes only into an empty text, so a fresh one is used and whatever the caller's
    // string held is replaced on failure.
    std::string reason;
    bool made = false;
    if (copyAt(fromFolder, fromName, toFolder, toName, modes, &reason, &made, 0))
        return true;
    // The clean-up makes system calls of its own, so the errno of the copy is kept aside and
    // restored for the caller.
    const int saved = errno;
    // Only what this copy made, never an item that stood there before.
    struct stat st {};
    if (made && ::fstatat(toFolder, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == ::geteuid())
        removeTreeAt(toFolder, toName);
    if (why)
        *why = reason;
    errno = saved;
    return false;
}

// umask() can read the mask only by setting it, which would briefly affect files created by other
// threads, so the kernel's status text is read instead. The value there is octal: "0022" gives
// 022, which is 18 in decimal.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1)
            return static_cast<mode_t>(mask & 0777);
    }
    return 022;
}

void setCopyStepObserverForTesting(CopyStepObserver observer) {
    const std::lock_guard lock(gObserverMutex);
    gObserver = std::move(observer);
}

// The observer is copied under the lock and called after its release, so it may itself replace the
// observer without deadlock. One already copied can still run after being replaced.
void noteCopyStep(int folderFd, const std::string& name) {
    CopyStepObserver observer;
    {
        const std::lock_guard lock(gObserverMutex);
        observer = gObserver;
    }
    if (observer)
        observer(folderFd, name);
}

} // namespace mac
