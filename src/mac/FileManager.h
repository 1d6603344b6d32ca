#pragma once
// What the program asks of the file system (NSFileManager and the Core Services file manager), on Mac
// paths mapped into the platform root. A path the mapper refuses (one that leaves the root, lexically or
// through a link) is answered like a missing item, and nothing outside the root is ever touched; with no
// root folder nothing is created.
//
// The program stands for the world's login user. Where the program really runs as root (a container),
// the access check alone would let it write anywhere; the owner's write bit then decides, since the
// login user owns what the program creates.
//
// Volumes: "/" is the start-up volume; every folder directly inside "/Volumes" (not a link) is a
// mounted volume of its own.

#include "mac/ClosedCopy.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

// A reference to an existing item (FSRef stand-in): its Mac path with every link on the way resolved.
struct FSRef {
    std::string path;
};

// The domains of the folder manager.
enum class FolderDomain { User, Local, OnAppropriateDisk };

// Four-character folder types of the folder manager.
inline constexpr std::uint32_t kLogsFolderType = 0x6C6F6773;               // 'logs'
inline constexpr std::uint32_t kApplicationsFolderType = 0x61707073;       // 'apps'
inline constexpr std::uint32_t kDocumentsFolderType = 0x646F6373;          // 'docs'
inline constexpr std::uint32_t kMovieDocumentsFolderType = 0x6D646F63;     // 'mdoc'
inline constexpr std::uint32_t kPictureDocumentsFolderType = 0x70646F63;   // 'pdoc'
inline constexpr std::uint32_t kMusicDocumentsFolderType = 0xB5646F63;     // 'µdoc'
inline constexpr std::uint32_t kApplicationSupportFolderType = 0x61737570; // 'asup'
inline constexpr std::uint32_t kCachedDataFolderType = 0x63616368;         // 'cach'
inline constexpr std::uint32_t kTemporaryFolderType = 0x74656D70;          // 'temp'
inline constexpr std::uint32_t kDesktopFolderType = 0x6465736B;            // 'desk'
inline constexpr std::uint32_t kSharedUserDataFolderType = 0x73646174;     // 'sdat'

// Dates of an item as absolute times (seconds since 2001-01-01 UTC).
struct ItemDates {
    double modification = 0;
    // None where the file system keeps no creation date.
    std::optional<double> creation;
};

class FileManager {
public:
    // Follows links (inside the root); false for a path that cannot be mapped.
    static bool fileExistsAtPath(const std::string& macPath, bool* isDirectory = nullptr);
    // Whether the login user may write to the item: false when it is missing, on a read-only medium
    // or without write permission for the user.
    static bool isWritableFileAtPath(const std::string& macPath);

    // FSPathMakeRef: the existing item an absolute path names, links followed; none otherwise.
    static std::optional<FSRef> makeRef(const std::string& macPath, bool* isDirectory = nullptr);
    // "/" and the folders directly inside "/Volumes", in name order.
    static std::vector<std::string> mountedVolumePaths();
    // The root folder of the volume holding a resolved item (FSRef::path).
    static std::string volumeRootOf(const FSRef& item);
    // The content modification and creation dates of an existing item (links followed).
    static std::optional<ItemDates> itemDates(const std::string& macPath);
    // The working folder as a Mac path; empty when it lies outside the root.
    static std::string currentDirectoryPath();
    // The Mac path of an existing host item, its links resolved; none when it lies outside the root.
    static std::optional<std::string> macPathOfHostItem(const std::filesystem::path& hostPath);

    // FSFindFolder: the folder of the type in the domain, made (mode 0755, with its missing ancestors)
    // when create is set and it is missing; none for a type the domain does not have or a folder that
    // cannot be made.
    static std::optional<std::string> findFolder(FolderDomain domain, std::uint32_t folderType, bool create);

    // mkdir of one folder whose parent exists (closed, 0700), then chmod to mode, which the umask does not
    // narrow.
    static bool createDirectory(const std::string& macPath, mode_t mode);
    // The items of a folder in one pass (FSOpenIterator / FSGetCatalogInfoBulk): each name, the folder
    // it is in relative to this one ("" for this one, "a/b" below it) and whether it is a folder; a
    // link is an item of its own and never a folder. With recursive, the items of each sub-folder
    // follow those of its folder, sub-folder by sub-folder in the order found; sub-folders are opened
    // from their folder without following links. False when the path is not a folder that can be read.
    using FolderItem = std::function<void(std::string_view relativeFolder, std::string_view name, bool isFolder)>;
    static bool enumerateFolder(const std::string& macPath, bool recursive, const FolderItem& item);
    // FSCopyObjectSync: copies the item the source names (links followed; a folder with everything in
    // it, links inside copied as links) into an existing folder under the new name. Never replaces or
    // writes into an existing item, refuses to copy a folder into itself or its own subtree, and leaves
    // nothing of a failed copy behind. The copy is made closed (ClosedCopy.h): nobody else reaches an item
    // before it is whole; it then takes the source's modes, or with OwnerOnly only their owner's bits (for a
    // caller that gives the items their modes afterwards).
    static bool copyItem(const std::string& sourceMacPath, const std::string& destinationFolder,
                         const std::string& name, CopiedModes modes = CopiedModes::Source);
    // removeItemAtPath: the item (a folder with everything in it; a link itself, never what it
    // names). The root folder itself is never removed.
    static bool removeItemAtPath(const std::string& macPath);
    // Replaces the file's contents as one step: the bytes go to a new file beside it (0600 while they are
    // written), which takes the old file's mode (a new one the mode the umask leaves) and catalog node
    // flags and is renamed over it; with flush they reach the disk first. A link is followed to the file
    // it names. On failure the old file stays as it was.
    static bool replaceFileContents(const std::string& macPath, const void* data, std::size_t length, bool flush);
    // createFileAtPath:contents:attributes: the file holds exactly the bytes afterwards, made or
    // replaced as one step (a new file renamed over the old one; mode 0644); the folder must exist.
    static bool createFileAtPath(const std::string& macPath, const std::string& contents);
    // NSFileSystemFreeSize: the bytes free to the user on the file system holding the existing item;
    // none when it cannot be read.
    static std::optional<std::uint64_t> fileSystemFreeSize(const std::string& macPath);
};

} // namespace mac
