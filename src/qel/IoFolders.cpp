// Making, listing, copying, moving and deleting files and folders.

#include "qel/Io.h"

#include "mac/FileManager.h"

namespace Qel::Io {

namespace {

constexpr mode_t kFolderMode = 0755;

std::vector<String> ListMatching(const String& folder, const String& pattern, bool recursive) {
    std::vector<String> files;
    mac::FSRef ref;
    bool isFolder = false;
    if (!PathToFSRef(folder, ref, &isFolder) || !isFolder)
        return files;
    const String anyName = String::FromAscii("*");
    // Items are named below the folder as the caller wrote it, so the pattern, which starts with
    // that text too, compares like with like; each sub-folder's pattern starts with its own text.
    // The item's text is its folder's text and its name, as CombinePath joins them, in one piece.
    String wanted;
    std::string itemText;
    std::size_t prefixLength = 0;
    std::string currentFolder = "/"; // no relative folder is "/"
    mac::FileManager::enumerateFolder(
        ref.path, recursive, [&](std::string_view relativeFolder, std::string_view name, bool itemIsFolder) {
            if (itemIsFolder)
                return;
            if (relativeFolder != currentFolder) {
                currentFolder = relativeFolder;
                const String folderText =
                    currentFolder.empty() ? folder : CombinePath(folder, String::FromCFString(currentFolder));
                wanted = CombinePath(folderText, pattern.IsEmpty() ? anyName : pattern);
                itemText = AppendPathSeparator(folderText).ToCFString();
                prefixLength = itemText.size();
            }
            itemText.replace(prefixLength, std::string::npos, name);
            String item = String::FromUtf8(itemText.data(), static_cast<std::int32_t>(itemText.size()));
            if (item.MatchesPattern(wanted))
                files.push_back(std::move(item));
        });
    return files;
}

bool Copy(const String& source, const String& destination) {
    const String parent = GetParentPath(destination);
    if (!DirectoryExists(parent))
        return false;
    return mac::FileManager::copyItem(Internal::MacPathOf(source), Internal::MacPathOf(parent),
                                      GetFileName(destination).ToCFString());
}

} // namespace

bool CreateDirectory(const String& path) {
    if (path.IsEmpty())
        return false;
    if (DirectoryExists(path))
        return true;
    const String parent = GetParentPath(path);
    if (parent == path)
        return false;
    if (!DirectoryExists(parent) && !CreateDirectory(parent))
        return false;
    // Another process may make the same folder at the same moment; it is there either way.
    return mac::FileManager::createDirectory(Internal::MacPathOf(path), kFolderMode) || DirectoryExists(path);
}

std::vector<String> ListFiles(const String& folder, const String& pattern, bool recursive) {
    return ListMatching(folder, pattern, recursive);
}

std::vector<String> ListFiles(const String& folder) {
    return ListFiles(folder, String(), false);
}

std::vector<String> ListFiles(const String& folder, bool recursive) {
    return ListFiles(folder, String(), recursive);
}

std::vector<String> ListFiles(const String& folder, const String& pattern) {
    return ListFiles(folder, pattern, false);
}

bool CopyFile(const String& source, const String& destination) {
    return !source.IsEmpty() && !destination.IsEmpty() && FileExists(source) && Copy(source, destination);
}

bool CopyDirectory(const String& source, const String& destination) {
    return !source.IsEmpty() && !destination.IsEmpty() && DirectoryExists(source) && Copy(source, destination);
}

bool MoveFile(const String& source, const String& destination) {
    return CopyFile(source, destination) && DeleteItem(source);
}

bool MoveDirectory(const String& source, const String& destination) {
    return CopyDirectory(source, destination) && DeleteItem(source);
}

bool DeleteItem(const String& path) {
    const std::string macPath = Internal::MacPathOf(path);
    return !macPath.empty() && mac::FileManager::removeItemAtPath(macPath);
}

bool DeleteFile(const String& path) {
    return !path.IsEmpty() && FileExists(path) && DeleteItem(path);
}

bool DeleteDirectory(const String& path) {
    return !path.IsEmpty() && DirectoryExists(path) && DeleteItem(path);
}

} // namespace Qel::Io
