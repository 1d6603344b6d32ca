#pragma once
// File work confined beneath one folder (the platform root): every item is reached through a
// descriptor of the folder, and a symbolic link is followed only while it stays beneath it. The
// check and the use are one operation, so swapping a folder for a link between them gains nothing.
// With openat2 the kernel does the walk (RESOLVE_BENEATH); without it each component is opened
// with O_NOFOLLOW from its folder's descriptor and links are expanded by hand under the same rule.
// Absolute link targets and ".." above the top fail with EXDEV, link loops with ELOOP.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// An owned descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and says whether close succeeded (a write's last error can show up here).
    bool close();

private:
    int fd_ = -1;
};

// The path of a descriptor as this process's other calls can name it ("/proc/self/fd/N").
std::string descriptorPath(int fd);

// An item's identity: device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(int fd);

class ConfinedTree {
public:
    // Opens the folder; valid() is false when it cannot be opened (errno says why).
    explicit ConfinedTree(const std::filesystem::path& folder);
    bool valid() const { return static_cast<bool>(top_); }
    int descriptor() const { return top_.get(); }
    const std::filesystem::path& folder() const { return folder_; }

    // The components of an absolute Mac path, normalised as text ("." and empty ones dropped, ".."
    // taking one back); nothing, with the reason, for a relative path, a NUL or a climb above the top.
    static std::optional<std::vector<std::string>> components(std::string_view macPath, std::string* why);
    static std::string join(const std::vector<std::string>& components);

    // Opens the item at the components beneath the top (the top itself for none). Links on the way
    // are followed while they stay beneath; the last one too unless flags hold O_NOFOLLOW (then
    // O_PATH opens the link itself, other access fails with ELOOP). O_CLOEXEC is always added.
    // An invalid descriptor with errno set on failure.
    FileDescriptor open(const std::vector<std::string>& components, int flags, mode_t mode = 0) const;

    // Asked before a folder is made inside the folder of the descriptor; false stops with EACCES.
    using FolderCheck = std::function<bool(int folderFd)>;

    // The folder an item lives in, opened beneath the top, and the item's name. With
    // createFolders, missing folders are made one by one (0700, then 0755 as the umask leaves it),
    // each beneath the top. Nothing
    // for the top itself (no components) or when a folder cannot be reached; errno says why.
    struct Place {
        FileDescriptor folder;
        std::string name;
    };
    std::optional<Place> place(const std::vector<std::string>& components, bool createFolders,
                               const FolderCheck& mayCreateIn = {}) const;

    // Makes every missing folder of the components (as place does) and opens the last one.
    FileDescriptor makeFolders(const std::vector<std::string>& components, const FolderCheck& mayCreateIn = {}) const;

    // True when the folder of the descriptor is the item with that identity or lies beneath it,
    // judged by climbing ".." from the descriptor up to the top.
    bool isWithin(int folderFd, const FileIdentity& outer) const;

    // Whether openat2 does the walks (false where the kernel lacks it, or when a test asks).
    static bool kernelResolves();
    // openat2 from the folder of `folderFd` (AT_FDCWD: the current folder) under the resolve rules given
    // (RESOLVE_*); O_CLOEXEC is added. An invalid descriptor with errno set on failure (ENOSYS where the kernel
    // lacks openat2, remembered for kernelResolves).
    static FileDescriptor openWithKernel(int folderFd, const std::string& path, int flags, mode_t mode,
                                         unsigned long long resolve);
    // Tests: walk component by component even where openat2 exists.
    static void setComponentWalkForTesting(bool on);

private:
    FileDescriptor walk(const std::vector<std::string>& components, int flags, mode_t mode) const;

    std::filesystem::path folder_;
    FileDescriptor top_;
};

// Replaces the named file of the folder with the bytes: written to a new file beside it (mode 0600
// while it is written), flushed to the disk, given the mode, closed and renamed over the old one.
// Every step is checked; on any failure the old file stays as it was, the new one is removed, and
// *why says which step failed.
bool replaceFileAt(int folderFd, const std::string& name, const std::string& bytes, mode_t mode,
                   std::string* why = nullptr);
// Whether replaceFileAt flushes the new file and its folder to the disk (it does unless told otherwise). A
// program that writes a tree it makes afresh each time (the world tool) needs no flush, which costs most
// of its time on a busy disk; it turns it off for the whole process.
void setReplacedFilesReachDisk(bool flush);

// Whether a link whose target is `target`, standing in the folder at `folder` (components beneath
// the top folder's descriptor), leads somewhere beneath the top. Links met on the way are read and
// followed by hand, never opened through; below an item that does not exist the rest is taken as
// written. An absolute target, a climb above the top or a chain of more than 40 links answers false.
bool linkLeadsBeneath(int topFd, const std::vector<std::string>& folder, const std::string& target);

// Removes the named item of the folder and, for a folder, everything in it, through descriptors:
// links are removed, never followed. False with errno on the first failure.
bool removeTreeAt(int folderFd, const std::string& name);

} // namespace mac
