/*
 * Turns component lists into descriptors beneath one top folder, and replaces files and removes
 * trees through such descriptors. A Mac path passes through components() first; open() then hands
 * the list to openat2, or to walk() once the kernel has answered ENOSYS, which gKernelState
 * remembers for the whole process. place() and makeFolders() go through open(), so the same link
 * rules hold for each folder they reach. replaceFileAt() and removeTreeAt() take a folder
 * descriptor and a name, the pair that place() returns. Failures are reported through errno, so a
 * caller must read it before making another call.
 */
#include "mac/ConfinedTree.h"

#include "mac/ClosedCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>

namespace mac {

namespace fs = std::filesystem;

namespace {

// Links followed in one walk before it counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;
// Folder depth a removal descends before it gives up (each level holds a descriptor).
constexpr int kMaxRemoveDepth = 512;

std::atomic<bool> gForceWalk{false};
std::atomic<int> gKernelState{0}; // 0 unknown, 1 openat2 works, -1 missing

FileDescriptor failWith(int error) {
    errno = error;
    return FileDescriptor();
}

// Keeps ".." parts, unlike components(), because walk() must apply them to the folders it really
// reached: "a//./../b" gives a, "..", b.
std::vector<std::string> splitLink(const std::string& target) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= target.size()) {
        std::size_t next = target.find('/', pos);
        if (next == std::string::npos)
            next = target.size();
        std::string part = target.substr(pos, next - pos);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        pos = next + 1;
    }
    return parts;
}

// Reads the link that the descriptor itself stands for: the empty path works because walk() opened
// the link with O_PATH and O_NOFOLLOW.
std::optional<std::string> readLinkOf(int linkFd) {
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        // readlinkat cuts a long target without an error, so a completely filled buffer may hold
        // only part of it. The size doubles from 256 and the read is repeated until there is room
        // to spare.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        if (buffer.size() >= 65536) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Works depth first, because a folder can only be removed once it is empty. Each level looks up
// its name from the parent's descriptor, never from a full path.
bool removeTree(int folderFd, const std::string& name, int depth) {
    if (depth > kMaxRemoveDepth) {
        errno = ELOOP;
        return false;
    }
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        // O_NOFOLLOW makes the open fail if the folder was swapped for a link after the fstatat
        // above.
        int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        FileDescriptor folder(fd);
        // closedir closes the descriptor that fdopendir took over, so the listing gets a duplicate
        // and the original stays open for removing the children.
        int listFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return false;
        }
        // The names are gathered before anything is removed, so removals cannot disturb the
        // listing, and its descriptor is closed before going deeper.
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir)) {
            std::string child = entry->d_name;
            if (child != "." && child != "..")
                names.push_back(std::move(child));
        }
        ::closedir(dir);
        // A child that has vanished since the listing (ENOENT) does not stop the removal.
        for (const auto& child : names)
            if (!removeTree(folder.get(), child, depth + 1) && errno != ENOENT)
                return false;
        return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    return ::unlinkat(folderFd, name.c_str(), 0) == 0;
}

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::close() {
    if (fd_ < 0)
        return true;
    // Ownership is given up before closing, so the destructor cannot close the same number a
    // second time, even when close reports an error.
    int fd = release();
    return ::close(fd) == 0;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// O_PATH is enough for a descriptor that serves as the starting point of other calls, and it needs
// no read permission on the folder.
ConfinedTree::ConfinedTree(const fs::path& folder)
    : folder_(folder), top_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

// Works on the text alone, without looking at the disk: "/a/./b/../c" gives a, c; "/" gives an
// empty list, which stands for the top; "/a/../.." fails.
std::optional<std::vector<std::string>> ConfinedTree::components(std::string_view macPath, std::string* why) {
    auto fail = [&](const char* text) -> std::optional<std::vector<std::string>> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (macPath.empty() || macPath.front() != '/')
        return fail("not an absolute path");
    // Later calls pass the names on as C strings, which would end at the NUL and name a different
    // item.
    if (macPath.find('\0') != std::string_view::npos)
        return fail("contains a NUL character");
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= macPath.size()) {
        std::size_t next = macPath.find('/', pos);
        if (next == std::string_view::npos)
            next = macPath.size();
        std::string part(macPath.substr(pos, next - pos));
        // Advanced before the tests below, whose continue statements would otherwise repeat the
        // same part forever.
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return fail("escapes the platform root");
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The result has no leading slash, since RESOLVE_BENEATH refuses absolute paths, and is "." for an
// empty list because an empty path would not open the folder.
std::string ConfinedTree::join(const std::vector<std::string>& components) {
    std::string out;
    for (const auto& c : components) {
        if (!out.empty())
            out += '/';
        out += c;
    }
    return out.empty() ? "." : out;
}

// The unknown state counts as yes, so the first open tries openat2 and learns the answer.
bool ConfinedTree::kernelResolves() {
    return !gForceWalk.load() && gKernelState.load() >= 0;
}

void ConfinedTree::setComponentWalkForTesting(bool on) {
    gForceWalk = on;
}

FileDescriptor ConfinedTree::openWithKernel(int folderFd, const std::string& path, int flags, mode_t mode,
                                            unsigned long long resolve) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode with EINVAL when nothing is to be created, where openat would
    // ignore it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolve;
    // At most 17 calls are made: the first and 16 repeats after EAGAIN.
    for (int attempt = 0;; ++attempt) {
        long fd = ::syscall(SYS_openat2, folderFd, path.c_str(), &how, sizeof how);
        if (fd >= 0) {
            gKernelState = 1;
            return FileDescriptor(static_cast<int>(fd));
        }
        // A rename elsewhere can make the kernel unsure about ".."; it asks to try again.
        if (errno == EAGAIN && attempt < 16)
            continue;
        if (errno == ENOSYS)
            gKernelState = -1;
        return FileDescriptor();
    }
}

FileDescriptor ConfinedTree::open(const std::vector<std::string>& components, int flags, mode_t mode) const {
    if (!top_)
        return failWith(EBADF);
    flags |= O_CLOEXEC;
    if (kernelResolves()) {
        FileDescriptor fd =
            openWithKernel(top_.get(), join(components), flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        // Only ENOSYS leads on to walk(). Any other error is the final answer, so a path the
        // kernel refused is not tried a second way.
        if (fd || errno != ENOSYS)
            return fd;
    }
    return walk(components, flags, mode);
}

// Keeps a stack of open folders from the top down to the current one, and a queue of names still
// to visit. For a, l, f with l linking to "../b", the queue after l is "..", b, f; the stack goes
// from top, a back to top, then to top, b, and f is opened in b.
FileDescriptor ConfinedTree::walk(const std::vector<std::string>& components, int flags, mode_t mode) const {
    const bool followLast = !(flags & O_NOFOLLOW);
    std::vector<FileDescriptor> folders;
    // The stack starts with a duplicate, so that closing its entries leaves top_ open.
    folders.emplace_back(::fcntl(top_.get(), F_DUPFD_CLOEXEC, 0));
    if (!folders.back())
        return FileDescriptor();
    std::deque<std::string> todo(components.begin(), components.end());
    int links = 0;
    while (!todo.empty()) {
        const std::string part = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        const int here = folders.back().get();
        if (part == "..") {
            // Only the top is left on the stack, so this ".." would climb out. Going back by
            // popping, not by opening "..", returns to the folder the walk came through even if it
            // was moved meanwhile.
            if (folders.size() == 1)
                return failWith(EXDEV);
            folders.pop_back();
            // The path ends on a folder that is already open, so "." reopens it with the access
            // asked for. O_CREAT and O_EXCL are dropped because they would make opening an
            // existing folder fail.
            if (last)
                return FileDescriptor(::openat(folders.back().get(), ".", flags & ~(O_CREAT | O_EXCL), mode));
            continue;
        }
        // Holds the item itself, even a link, so the type test and the reading of the target below
        // concern the same object.
        FileDescriptor item(::openat(here, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!item) {
            // A missing name is created only in last place; a missing folder on the way stays an
            // ENOENT failure.
            if (last && errno == ENOENT && (flags & O_CREAT))
                return FileDescriptor(::openat(here, part.c_str(), flags | O_NOFOLLOW, mode));
            return FileDescriptor();
        }
        struct stat st {};
        if (::fstat(item.get(), &st) != 0)
            return FileDescriptor();
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            if (++links > kMaxLinks)
                return failWith(ELOOP);
            auto target = readLinkOf(item.get());
            if (!target)
                return FileDescriptor();
            if (target->empty() || target->front() == '/')
                return failWith(EXDEV);
            auto expanded = splitLink(*target);
            // The target's names go ahead of those still waiting. The link was never pushed on the
            // stack, so they start from the folder that holds it, as a relative target requires.
            todo.insert(todo.begin(), expanded.begin(), expanded.end());
            // A target such as "." adds no names; when nothing else waits, the link's own folder
            // is the result.
            if (todo.empty())
                return FileDescriptor(::openat(here, ".", flags & ~(O_CREAT | O_EXCL), mode));
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode))
                return failWith(ENOTDIR);
            folders.push_back(std::move(item));
            continue;
        }
        if ((flags & O_DIRECTORY) && !S_ISDIR(st.st_mode))
            return failWith(ENOTDIR);
        // The descriptor in hand was opened in just this way, so it is returned as it is, which is
        // also how a link itself gets opened.
        if ((flags & O_PATH) && (flags & O_NOFOLLOW))
            return item;
        // The last component opened again from its folder with the access asked for; a link
        // planted there meanwhile is not followed.
        return FileDescriptor(::openat(here, part.c_str(), flags | O_NOFOLLOW, mode));
    }
    // Reached only for an empty component list, which means the top itself.
    return FileDescriptor(::openat(folders.back().get(), ".", flags & ~(O_CREAT | O_EXCL), mode));
}

std::optional<ConfinedTree::Place> ConfinedTree::place(const std::vector<std::string>& components, bool createFolders,
                                                       const FolderCheck& mayCreateIn) const {
    if (components.empty()) {
        errno = EINVAL;
        return std::nullopt;
    }
    // For a, b, c the folder is a, b and the name c. The name is not looked up, so the item may be
    // missing or a link.
    std::vector<std::string> folder(components.begin(), components.end() - 1);
    FileDescriptor fd = createFolders ? makeFolders(folder, mayCreateIn) : open(folder, O_PATH | O_DIRECTORY);
    if (!fd)
        return std::nullopt;
    return Place{std::move(fd), components.back()};
}

// Opens each longer prefix from the top again (a, then a/b, then a/b/c), so links on the way are
// checked each time, while current holds the folder before it for the check and the mkdirat.
FileDescriptor ConfinedTree::makeFolders(const std::vector<std::string>& components,
                                         const FolderCheck& mayCreateIn) const {
    FileDescriptor current = open({}, O_PATH | O_DIRECTORY);
    std::vector<std::string> prefix;
    for (const auto& part : components) {
        prefix.push_back(part);
        FileDescriptor next = open(prefix, O_PATH | O_DIRECTORY);
        // Only a missing item leads to creation; a file in the way or a link leading out ends the
        // call with its own error.
        if (!next && errno == ENOENT) {
            if (mayCreateIn && !mayCreateIn(current.get()))
                return failWith(EACCES);
            // Made closed, and given its mode (0755 as the umask leaves it) once it stands.
            const bool made = ::mkdirat(current.get(), part.c_str(), 0700) == 0;
            // EEXIST means that another process made the folder first, or that a dangling link has
            // the name. The open below accepts the former and fails for the latter.
            if (!made && errno != EEXIST)
                return FileDescriptor();
            next = open(prefix, O_PATH | O_DIRECTORY);
            struct stat st {};
            // Only a folder made by this call and owned by this user has its mode changed. It goes
            // through the /proc path because fchmod refuses an O_PATH descriptor; a umask of 027
            // gives 0750.
            if (made && next && ::fstat(next.get(), &st) == 0 && st.st_uid == ::geteuid() &&
                ::chmod(descriptorPath(next.get()).c_str(), 0755 & ~currentUmask()) != 0)
                return FileDescriptor();
        }
        if (!next)
            return FileDescriptor();
        current = std::move(next);
    }
    return current;
}

bool ConfinedTree::isWithin(int folderFd, const FileIdentity& outer) const {
    auto topId = identityOf(top_.get());
    FileDescriptor current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!topId || !current)
        return false;
    for (int level = 0; level < 4096; ++level) {
        auto id = identityOf(current.get());
        if (!id)
            return false;
        // Tested before the top, so that the answer is true when outer is the top itself. Any
        // failure on the climb answers false.
        if (*id == outer)
            return true;
        if (*id == *topId)
            return false;
        FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent)
            return false;
        auto parentId = identityOf(parent.get());
        if (!parentId || *parentId == *id)
            return false; // the host's own top
        current = std::move(parent);
    }
    return false;
}

namespace {
std::atomic<bool> gFlushReplacedFiles{true};
}

void setReplacedFilesReachDisk(bool flush) {
    gFlushReplacedFiles = flush;
}

bool replaceFileAt(int folderFd, const std::string& name, const std::string& bytes, mode_t mode, std::string* why) {
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep simultaneous writers apart, and staying in the same
    // folder lets the rename swap the file in one step.
    const std::string temp =
        "." + name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    auto fail = [&](const char* step) {
        // Building the message and unlinking can change errno, so it is saved first and put back
        // for the caller.
        const int saved = errno;
        if (why)
            *why = std::string("cannot ") + step + " " + name + ": " + std::strerror(saved);
        ::unlinkat(folderFd, temp.c_str(), 0);
        errno = saved;
        return false;
    };
    FileDescriptor out(::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return fail("create a new");
    std::size_t done = 0;
    // A write may take only part: if 4 of 10 bytes go out, the next call starts at offset 4 with 6
    // left. Empty content skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = ENOSPC;
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Read once, so that the file and its folder are treated alike even if the setting changes
    // during the call.
    const bool flush = gFlushReplacedFiles;
    // Comes before the rename; otherwise a crash could leave the name on a file whose bytes never
    // reached the disk.
    if (flush && ::fsync(out.get()) != 0)
        return fail("flush");
    // fchmod is not narrowed by the umask, as the mode given to openat is. The mask drops file
    // type bits, so a whole st_mode may be passed.
    if (::fchmod(out.get(), mode & 07777) != 0)
        return fail("set the mode of");
    // Closed before the rename, so an error that shows up only here still leaves the old file in
    // place.
    if (!out.close())
        return fail("close");
    if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0)
        return fail("replace");
    // The rename itself reaches the disk with the folder.
    if (!flush)
        return true;
    // Opened again for reading because folderFd may be an O_PATH descriptor, such as place()
    // returns, and fsync refuses those.
    FileDescriptor folder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
    return true;
}

// Keeps the place reached so far in at and the names still to follow in rest. From folder a, b the
// target "../../c" empties at and ends at c, which is beneath; "../../../c" finds at already empty
// and answers false.
bool linkLeadsBeneath(int topFd, const std::vector<std::string>& folder, const std::string& target) {
    constexpr int kMaxLinks = 40;
    std::vector<std::string> at = folder;
    std::deque<std::string> rest;
    auto prepend = [&rest](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            parts.push_back(text.substr(start, slash - start));
            start = slash + 1;
        }
        rest.insert(rest.begin(), parts.begin(), parts.end());
    };
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string::npos)
        return false;
    prepend(target);
    int links = 0;
    // Once a lookup fails this stays set: later names are only added and taken back as text, and a
    // climb above the top still answers false.
    bool beyondMissing = false;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return false;
            at.pop_back();
            continue;
        }
        at.push_back(part);
        if (beyondMissing)
            continue;
        // Every component before this one is a folder reached without a link, so the walk to it
        // follows none.
        const std::string relative = ConfinedTree::join(at);
        struct stat st {};
        if (::fstatat(topFd, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            beyondMissing = true;
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        if (++links > kMaxLinks)
            return false;
        char text[4096];
        const ssize_t n = ::readlinkat(topFd, relative.c_str(), text, sizeof text);
        // A result that fills the buffer may have been cut short, so it is refused along with
        // failed reads and absolute targets.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text || text[0] == '/')
            return false;
        // The link's own name comes off again, because its target starts from the folder that
        // holds it.
        at.pop_back();
        prepend(std::string(text, static_cast<std::size_t>(n)));
    }
    return true;
}

bool removeTreeAt(int folderFd, const std::string& name) {
    return removeTree(folderFd, name, 0);
}

} // namespace mac
