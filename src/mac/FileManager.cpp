/*
 * Answers questions about files and changes them, on Mac paths that PlatformRoot::tryMap first
 * turns into host paths; a path it refuses is treated as a missing item. Results travel the other
 * way through macPathOfHostItem, which resolves links and strips the resolved root, so a reference
 * made here holds a link-free path. copyItem and createFileAtPath go on through ConfinedTree and
 * work from a folder and a name instead of a whole path. The calls need no set order and share no
 * state beyond the counter that keeps temporary names apart.
 */
#include "mac/FileManager.h"

#include "mac/Calendar.h"
#include "mac/CatalogInfo.h"
#include "mac/ClosedCopy.h"
#include "mac/ConfinedTree.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

namespace mac {

namespace {

namespace fs = std::filesystem;

// The root folder with its own links resolved; none when it does not exist.
std::optional<fs::path> realRoot() {
    std::error_code ec;
    fs::path root = fs::canonical(PlatformRoot::path(), ec);
    if (ec)
        return std::nullopt;
    return root;
}

// The Mac path of a host path with its links resolved, when it lies in the resolved root.
std::optional<std::string> macPathBelow(const fs::path& real, const fs::path& root) {
    const fs::path relative = real.lexically_relative(root);
    const std::string text = relative.generic_string();
    // The comparison is on text, so both paths must be resolved already. With the root "/srv/r",
    // "/srv/r/Users/a" gives "Users/a" and is accepted, while "/srv/x" gives "../x" and is
    // refused. Testing for "../" rather than ".." lets an item named "..data" pass.
    if (text.empty() || text == ".." || text.starts_with("../"))
        return std::nullopt;
    return text == "." ? std::string("/") : "/" + text;
}

// Whether the resolved path inner is outer or lies beneath it.
bool isSameOrBeneath(const std::string& inner, const std::string& outer) {
    if (outer == "/" || inner == outer)
        return true;
    // The slash test keeps "/a/bc" from counting as beneath "/a/b".
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

// The name is joined to a folder later, so it must stay one component: a slash or ".." would lead
// elsewhere, and a zero byte would cut the name short in a system call.
bool isPlainItemName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

double absoluteTimeOf(std::int64_t seconds, std::uint32_t nanoseconds) {
    // Moves Unix seconds to the 2001 epoch, so earlier moments come out negative; 500000000
    // nanoseconds add 0.5.
    return static_cast<double>(seconds) - kAbsoluteTimeIntervalSince1970 + nanoseconds / 1e9;
}

// Makes every missing folder of an absolute path, one below the other.
bool makeFolders(const std::string& macPath) {
    if (!realRoot())
        return false;
    // partial grows by one component a turn and empty components are passed over: "/a//b" is tried
    // as "/a", then as "/a/b".
    std::string partial;
    std::size_t pos = 1;
    while (pos <= macPath.size()) {
        std::size_t next = macPath.find('/', pos);
        if (next == std::string::npos)
            next = macPath.size();
        if (next > pos) {
            partial += '/';
            partial.append(macPath, pos, next - pos);
            bool isDirectory = false;
            // When createDirectory fails the folder is looked for once more, because another
            // process may have made it in between; that counts as success. Folders made before a
            // later failure stay.
            if (FileManager::fileExistsAtPath(partial, &isDirectory)) {
                if (!isDirectory)
                    return false;
            } else if (!FileManager::createDirectory(partial, 0755) &&
                       !(FileManager::fileExistsAtPath(partial, &isDirectory) && isDirectory)) {
                return false;
            }
        }
        pos = next + 1;
    }
    return true;
}

struct FolderEntry {
    FolderDomain domain;
    std::uint32_t type;
    const char* path; // below the home folder when it does not start with "/"
};

// The folders the program asks the folder manager for.
constexpr FolderEntry kFolders[] = {
    {FolderDomain::User, kLogsFolderType, "Library/Logs"},
    {FolderDomain::User, kApplicationsFolderType, "Applications"},
    {FolderDomain::User, kDocumentsFolderType, "Documents"},
    {FolderDomain::User, kMovieDocumentsFolderType, "Movies"},
    {FolderDomain::User, kPictureDocumentsFolderType, "Pictures"},
    {FolderDomain::User, kMusicDocumentsFolderType, "Music"},
    {FolderDomain::User, kApplicationSupportFolderType, "Library/Application Support"},
    {FolderDomain::User, kCachedDataFolderType, "Library/Caches"},
    {FolderDomain::User, kDesktopFolderType, "Desktop"},
    {FolderDomain::Local, kLogsFolderType, "/Library/Logs"},
    {FolderDomain::Local, kApplicationsFolderType, "/Applications"},
    {FolderDomain::Local, kApplicationSupportFolderType, "/Library/Application Support"},
    {FolderDomain::Local, kCachedDataFolderType, "/Library/Caches"},
    {FolderDomain::OnAppropriateDisk, kSharedUserDataFolderType, "/Users/Shared"},
};

// Reports the items of the open folder (taking over its descriptor), then walks into its sub-folders.
void enumerateOpenFolder(int fd, std::string& relative, bool recursive, const FileManager::FolderItem& item) {
    // On success the stream owns fd, which fstatat and openat below go on using until closedir
    // closes it. One descriptor therefore stays open for each level of depth.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not give the type with the entry, so it is asked for separately; an
        // item that cannot be examined is reported as no folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        // Both names are views into buffers that change afterwards, so the callback must copy what
        // it wants to keep.
        item(relative, name, isFolder);
        if (isFolder && recursive)
            subfolders.emplace_back(name);
    }
    for (const std::string& name : subfolders) {
        // A sub-folder that has vanished, cannot be read or has been swapped for a link since it
        // was listed fails to open here and is skipped, without ending the walk.
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        // One string serves the whole walk: "a" becomes "a/b" for the child and is cut back to its
        // length of 1 for the next sibling.
        const std::size_t length = relative.size();
        if (!relative.empty())
            relative += '/';
        relative += name;
        enumerateOpenFolder(child, relative, true, item);
        relative.resize(length);
    }
    ::closedir(folder);
}

} // namespace

// A link whose target is missing counts as missing. isDirectory, when given, is written on every
// path and is false for a missing item.
bool FileManager::fileExistsAtPath(const std::string& macPath, bool* isDirectory) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    auto status = host ? fs::status(*host, ec) : fs::file_status{};
    bool exists = host && !ec && fs::exists(status);
    if (isDirectory)
        *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool FileManager::isWritableFileAtPath(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0)
        return false;
    // The real process's rights; for root this still refuses a read-only medium.
    if (::access(host->c_str(), W_OK) != 0)
        return false;
    if (::geteuid() != 0 || Host::runsAsRoot())
        return true;
    // Root passes the access check whatever the mode says, so here the owner's bit decides: 0644
    // is writable, 0444 is not.
    return (st.st_mode & S_IWUSR) != 0;
}

std::optional<FSRef> FileManager::makeRef(const std::string& macPath, bool* isDirectory) {
    if (isDirectory)
        *isDirectory = false;
    auto host = PlatformRoot::tryMap(macPath);
    // The path goes to the host and back, so the reference names a link's target rather than the
    // link. A missing item fails here, since it cannot be resolved.
    auto path = host ? macPathOfHostItem(*host) : std::nullopt;
    if (!path)
        return std::nullopt;
    std::error_code ec;
    if (isDirectory)
        *isDirectory = fs::is_directory(*host, ec);
    return FSRef{*path};
}

std::vector<std::string> FileManager::mountedVolumePaths() {
    std::vector<std::string> volumes;
    if (auto folder = PlatformRoot::tryMap("/Volumes")) {
        std::error_code ec;
        for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->symlink_status(ec).type() == fs::file_type::directory)
                volumes.push_back("/Volumes/" + it->path().filename().string());
    }
    // The directory gives its entries in no set order. "/" is added after the sort, so it stands
    // first and is there even when "/Volumes" cannot be read.
    std::sort(volumes.begin(), volumes.end());
    volumes.insert(volumes.begin(), "/");
    return volumes;
}

std::string FileManager::volumeRootOf(const FSRef& item) {
    const std::string& path = item.path;
    static constexpr std::string_view kVolumes = "/Volumes/";
    if (path.size() > kVolumes.size() && path.starts_with(kVolumes)) {
        // For "/Volumes/Disk/a" the slash is found at 13 and the volume is "/Volumes/Disk";
        // without a further slash the whole path is taken.
        const std::size_t end = path.find('/', kVolumes.size());
        const std::string volume = path.substr(0, end);
        bool isDirectory = false;
        // A plain file directly inside "/Volumes" is no volume and belongs to the start-up one.
        if (fileExistsAtPath(volume, &isDirectory) && isDirectory)
            return volume;
    }
    return "/";
}

std::optional<ItemDates> FileManager::itemDates(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    if (!host)
        return std::nullopt;
    struct statx info {};
    if (::statx(AT_FDCWD, host->c_str(), AT_STATX_SYNC_AS_STAT, STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    ItemDates dates;
    dates.modification = absoluteTimeOf(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    // statx succeeds even where no creation time is kept and says so only in the mask; without
    // this test the zeros would pass for a real date.
    if (info.stx_mask & STATX_BTIME)
        dates.creation = absoluteTimeOf(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
    return dates;
}

std::string FileManager::currentDirectoryPath() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string() : macPathOfHostItem(cwd).value_or(std::string());
}

std::optional<std::string> FileManager::macPathOfHostItem(const fs::path& hostPath) {
    auto root = realRoot();
    std::error_code ec;
    // Item and root are both resolved before they are compared; otherwise a root reached through a
    // link would not match the items inside it.
    const fs::path real = fs::canonical(hostPath, ec);
    if (!root || ec)
        return std::nullopt;
    return macPathBelow(real, *root);
}

std::optional<std::string> FileManager::findFolder(FolderDomain domain, std::uint32_t folderType, bool create) {
    // The type alone does not decide: the logs type gives "Library/Logs" below the home folder for
    // User, but "/Library/Logs" for Local.
    const FolderEntry* entry = std::find_if(std::begin(kFolders), std::end(kFolders), [&](const FolderEntry& e) {
        return e.domain == domain && e.type == folderType;
    });
    std::string path;
    if (entry != std::end(kFolders))
        path = entry->path[0] == '/' ? std::string(entry->path) : Host::homeDirectory() + "/" + entry->path;
    else if (folderType == kTemporaryFolderType && domain == FolderDomain::User)
        path = "/private/var/folders/" + Host::currentUserName() + "/T/TemporaryItems";
    else
        return std::nullopt;
    bool isDirectory = false;
    // A file standing where the folder belongs gives none, even with create set, and is left
    // alone.
    if (fileExistsAtPath(path, &isDirectory))
        return isDirectory ? std::optional<std::string>(path) : std::nullopt;
    if (!create || !makeFolders(path))
        return std::nullopt;
    return path;
}

// An item already at the path makes mkdir fail, so false does not mean the folder is absent;
// makeFolders checks again for that reason.
bool FileManager::createDirectory(const std::string& macPath, mode_t mode) {
    auto host = PlatformRoot::tryMap(macPath);
    // The root folder is the world's to make, never the program's.
    if (!host || *host == PlatformRoot::path())
        return false;
    // Closed while it is made; its mode once it stands.
    if (::mkdir(host->c_str(), kCreatedFolderMode) != 0)
        return false;
    ::chmod(host->c_str(), mode);
    return true;
}

bool FileManager::enumerateFolder(const std::string& macPath, bool recursive, const FolderItem& item) {
    auto host = PlatformRoot::tryMap(macPath);
    if (!host)
        return false;
    // A link given as the path itself is followed here, unlike the links met during the walk.
    const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string relative;
    enumerateOpenFolder(fd, relative, recursive, item);
    return true;
}

bool FileManager::copyItem(const std::string& sourceMacPath, const std::string& destinationFolder,
                           const std::string& name, CopiedModes modes) {
    bool sourceIsFolder = false;
    bool destinationIsFolder = false;
    // Resolving both ends first makes the subtree test below reliable, since a link could
    // otherwise hide that the destination lies inside the source. The source "/" always fails that
    // test when it is a folder.
    auto source = makeRef(sourceMacPath, &sourceIsFolder);
    auto folder = makeRef(destinationFolder, &destinationIsFolder);
    if (!source || !folder || !destinationIsFolder || !isPlainItemName(name))
        return false;
    // A folder copied into itself would go on copying its own copy.
    if (sourceIsFolder && isSameOrBeneath(folder->path, source->path))
        return false;
    // Both ends as reached beneath the root; the references have their links resolved already.
    auto from = ConfinedTree::components(source->path, nullptr);
    auto to = ConfinedTree::components(folder->path, nullptr);
    if (!from || from->empty() || !to)
        return false;
    ConfinedTree tree(PlatformRoot::path());
    auto sourcePlace = tree.valid() ? tree.place(*from, false) : std::nullopt;
    // O_PATH needs no read permission on the folder; the descriptor serves only as the place the
    // new name is relative to.
    FileDescriptor target = tree.valid() ? tree.open(*to, O_PATH | O_DIRECTORY | O_NOFOLLOW) : FileDescriptor();
    if (!sourcePlace || !target)
        return false;
    return copyClosedAt(sourcePlace->folder.get(), sourcePlace->name, target.get(), name, modes);
}

bool FileManager::removeItemAtPath(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    if (!host || *host == PlatformRoot::path())
        return false;
    std::error_code ec;
    const auto removed = fs::remove_all(*host, ec);
    // remove_all reports a missing item as 0 removed without an error, which counts as failure
    // here. An error midway can leave a folder partly emptied.
    return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

bool FileManager::replaceFileContents(const std::string& macPath, const void* data, std::size_t length, bool flush) {
    auto host = PlatformRoot::tryMap(macPath);
    if (!host || *host == PlatformRoot::path())
        return false;
    std::error_code ec;
    fs::path target = *host;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        // The final rename would put a plain file in place of a folder, device or pipe, so only
        // regular files are replaced.
        if (!S_ISREG(old.st_mode))
            return false;
        // Without this the rename would replace the link and leave the file it names unchanged.
        target = fs::canonical(target, ec); // the file a link names; the mapper kept it inside the root
        if (ec)
            return false;
    }
    // The process number separates processes and the counter separates calls within one: "a.txt"
    // gives ".a.txt.new.42.0", then ".a.txt.new.42.1". The file sits in the target's own folder
    // because rename cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".new." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    const fs::path temporary = target.parent_path() / name;
    // Closed until the bytes are whole; then the old file's mode, or for a new file the one the umask
    // leaves.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCreatedFileMode);
    if (fd < 0)
        return false;
    bool ok = true;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped and
    // repeats an interrupted call. With length 0 data is never read and the file is left empty.
    while (ok && written < length) {
        const ssize_t n = ::write(fd, bytes + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    // Flushing has to come before the rename, or a crash could leave the new name on bytes that
    // never reached the disk.
    if (ok && flush)
        ok = ::fsync(fd) == 0;
    // The mode is set after the writing, since a write can clear the set-user and set-group bits.
    // A new file under umask 022 gets 0666 & ~022 = 0644.
    if (ok)
        ok = ::fchmod(fd, replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask())) == 0;
    // close stands first so that it runs even after a failure; it can also report a late write
    // error.
    ok = ::close(fd) == 0 && ok;
    if (ok && replacing) {
        char flags[16];
        // A file without the attribute gives -1 here, which leaves ok as it is. Flags are copied
        // before the rename so they appear together with the new contents.
        const ssize_t n = ::getxattr(target.c_str(), kNodeFlagsAttribute, flags, sizeof flags);
        if (n > 0)
            ok = ::setxattr(temporary.c_str(), kNodeFlagsAttribute, flags, static_cast<std::size_t>(n), 0) == 0;
    }
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

bool FileManager::createFileAtPath(const std::string& macPath, const std::string& contents) {
    auto parts = ConfinedTree::components(macPath, nullptr);
    // tryMap is asked only whether it accepts the path; the file itself is reached through the
    // tree.
    if (!parts || !PlatformRoot::tryMap(macPath))
        return false;
    ConfinedTree tree(PlatformRoot::path());
    auto place = tree.valid() ? tree.place(*parts, false) : std::nullopt;
    return place && replaceFileAt(place->folder.get(), place->name, contents, 0644);
}

std::optional<std::uint64_t> FileManager::fileSystemFreeSize(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    struct statvfs info {};
    if (!host || ::statvfs(host->c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. Both are widened first so the product does not overflow 32 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

} // namespace mac
