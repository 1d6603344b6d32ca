// What Qel::Io asks of the disk about one path, and the special folders.

#include "qel/Io.h"

#include "qel/System.h"

#include "mac/CatalogInfo.h"
#include "mac/FileManager.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"

namespace Qel::Io {

std::string Internal::MacPathOf(const String& path) {
    if (path.IsEmpty())
        return {};
    if (IsAbsolutePath(path))
        return path.ToCFString();
    const std::string folder = mac::FileManager::currentDirectoryPath();
    return folder.empty() ? std::string() : mac::appendPathComponent(folder, path.ToCFString());
}

namespace {

// The existing item a path names, and whether it is a folder.
bool Exists(const String& path, bool* isFolder) {
    const std::string macPath = Internal::MacPathOf(path);
    return !macPath.empty() && mac::FileManager::fileExistsAtPath(macPath, isFolder);
}

Time TimeOf(const std::optional<double>& absoluteTime) {
    return absoluteTime ? Time::FromAbsoluteTime(*absoluteTime) : Time();
}

} // namespace

bool PathToFSRef(const String& path, mac::FSRef& ref, bool* isFolder) {
    const std::string macPath = Internal::MacPathOf(path);
    auto found = macPath.empty() ? std::nullopt : mac::FileManager::makeRef(macPath, isFolder);
    if (!found)
        return false;
    ref = std::move(*found);
    return true;
}

String PathFromFSRef(const mac::FSRef& ref) {
    return String::FromCFString(ref.path);
}

bool DirectoryExists(const String& path) {
    bool isFolder = false;
    return Exists(path, &isFolder) && isFolder;
}

std::int32_t GetFileAttributes(const String& path) {
    bool isFolder = false;
    if (!Exists(path, &isFolder) || isFolder)
        return kNoSuchFileAttributes;
    auto flags = mac::readNodeFlags(Internal::MacPathOf(path));
    return flags ? (*flags & mac::kNodeLockedMask) : 0;
}

bool FileExists(const String& path) {
    return GetFileAttributes(path) != kNoSuchFileAttributes;
}

String GetVolumePath(const String& path) {
    String reached = path;
    while (!reached.IsEmpty()) {
        mac::FSRef ref;
        if (PathToFSRef(reached, ref))
            return String::FromCFString(mac::FileManager::volumeRootOf(ref));
        const String parent = GetParentPath(reached);
        if (parent == reached)
            break;
        reached = parent;
    }
    return reached;
}

Time GetFileModificationTime(const String& path) {
    if (!FileExists(path))
        return Time();
    auto dates = mac::FileManager::itemDates(Internal::MacPathOf(path));
    return dates ? TimeOf(dates->modification) : Time();
}

Time GetFileCreationTime(const String& path) {
    if (!FileExists(path))
        return Time();
    auto dates = mac::FileManager::itemDates(Internal::MacPathOf(path));
    return dates ? TimeOf(dates->creation) : Time();
}

bool SetFileLocked(const String& path, bool locked) {
    return FileExists(path) && mac::setNodeLocked(Internal::MacPathOf(path), locked);
}

String GetCurrentDirectory() {
    return String::FromCFString(mac::FileManager::currentDirectoryPath());
}

String GetExecutablePath() {
    return RemoveTrailingSeparator(System::GetProcessPath(System::GetCurrentProcessId()));
}

String GetExecutableFolder() {
    return GetParentPath(GetExecutablePath());
}

// ---- Special folders ----

String GetSpecialFolder(mac::FolderDomain domain, std::uint32_t folderType) {
    auto folder = mac::FileManager::findFolder(domain, folderType, true);
    mac::FSRef ref;
    if (!folder || !PathToFSRef(String::FromCFString(*folder), ref))
        return String();
    return ExpandTilde(RemoveTrailingSeparator(PathFromFSRef(ref)));
}

namespace {

String UserFolder(std::uint32_t type) {
    return GetSpecialFolder(mac::FolderDomain::User, type);
}

String LocalFolder(std::uint32_t type) {
    return GetSpecialFolder(mac::FolderDomain::Local, type);
}

String SharedFolder(const char* name) {
    const String shared = GetSpecialFolder(mac::FolderDomain::OnAppropriateDisk, mac::kSharedUserDataFolderType);
    return shared.IsEmpty() ? shared : CombinePath(shared, String::FromAscii(name));
}

} // namespace

String GetLogsFolder() {
    return mac::Host::runsAsRoot() ? LocalFolder(mac::kLogsFolderType) : UserFolder(mac::kLogsFolderType);
}

String GetUserApplicationsFolder() {
    return UserFolder(mac::kApplicationsFolderType);
}

String GetLocalApplicationsFolder() {
    return LocalFolder(mac::kApplicationsFolderType);
}

String GetDocumentsFolder() {
    return UserFolder(mac::kDocumentsFolderType);
}

String GetMoviesFolder() {
    return UserFolder(mac::kMovieDocumentsFolderType);
}

String GetPicturesFolder() {
    return UserFolder(mac::kPictureDocumentsFolderType);
}

String GetMusicFolder() {
    return UserFolder(mac::kMusicDocumentsFolderType);
}

String GetApplicationSupportFolder() {
    return UserFolder(mac::kApplicationSupportFolderType);
}

String GetLocalApplicationSupportFolder() {
    return LocalFolder(mac::kApplicationSupportFolderType);
}

String GetCachesFolder() {
    return UserFolder(mac::kCachedDataFolderType);
}

String GetLocalCachesFolder() {
    return LocalFolder(mac::kCachedDataFolderType);
}

String GetTemporaryFolder() {
    return UserFolder(mac::kTemporaryFolderType);
}

String GetDesktopFolder() {
    return UserFolder(mac::kDesktopFolderType);
}

String GetSharedDocumentsFolder() {
    return SharedFolder("Documents");
}

String GetSharedMoviesFolder() {
    return SharedFolder("Movies");
}

String GetSharedPicturesFolder() {
    return SharedFolder("Pictures");
}

String GetSharedMusicFolder() {
    return SharedFolder("Music");
}

String GetHomeFolder() {
    return ExpandTilde(String::FromAscii("~"));
}

String GetDownloadsFolder() {
    const String home = GetHomeFolder();
    return home.IsEmpty() ? home : CombinePath(home, String::FromAscii("Downloads"));
}

} // namespace Qel::Io
