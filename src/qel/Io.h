#pragma once
// Qel::Io: the library's file-system layer. Paths are POSIX paths held in Strings ("/" separates;
// never URLs or the colon syntax); they are the simulated Mac's paths, so every item is reached
// through the platform root's mapper, and a path that would leave the root (lexically or through a
// link) is answered like a missing item. A relative path is taken from the working folder, which
// counts only when it lies inside the root. Nothing here throws or logs: failures show as false, 0,
// an empty String or vector, or the null time.
//
// Volume roots are "/" and every volume mounted in "/Volumes" ('/Volumes/Backup', with or without its
// final "/"). The path rules below touch the disk only to ask whether a path is a volume root.

#include "mac/FileManager.h"
#include "qel/String.h"
#include "qel/Time.h"

#include <cstdint>
#include <vector>

namespace Qel::Io {

// ---- Path rules ----
// Path + "/" unless empty or already ending with "/".
String AppendPathSeparator(const String& path);
// Exactly one "/" between a and b; b when a is empty, a when b is empty.
String CombinePath(const String& a, const String& b);
bool IsAbsolutePath(const String& path);
bool IsVolumeRoot(const String& path);
String RemoveTrailingSeparator(const String& path);
// "/usr" gives "/", '/a/b/' gives "/a", a name without "/" itself; a volume root is its own parent.
String GetParentPath(const String& path);
String GetFileName(const String& path);
// The text after the last "." of the file name ('.profile' gives "profile").
String GetExtension(const String& path);
// Without the file name's extension; a name that only begins with "." keeps it.
String RemoveExtension(const String& path);
String AppendExtension(const String& path, const String& extension);
String ChangeExtension(const String& path, const String& extension);
// The components from the root down, the volume root first ("/" or '/Volumes/Backup').
std::vector<String> SplitPath(const String& path);
String CombinePathParts(const std::vector<String>& parts);
// "~", "~/..." and "~user/..." become the user's home folder; other paths are unchanged.
String ExpandTilde(const String& path);

// ---- Queries ----
// The sentinel of GetFileAttributes: no such file (or a folder).
inline constexpr std::int32_t kNoSuchFileAttributes = 0x8000000;

bool PathToFSRef(const String& path, mac::FSRef& ref, bool* isFolder = nullptr);
String PathFromFSRef(const mac::FSRef& ref);
bool DirectoryExists(const String& path);
// Bit 0 is the file's locked flag; kNoSuchFileAttributes for an empty path, a missing item or a folder.
std::int32_t GetFileAttributes(const String& path);
// An existing item that is not a folder.
bool FileExists(const String& path);
// The root folder of the volume holding the path or its nearest existing ancestor.
String GetVolumePath(const String& path);
Time GetFileModificationTime(const String& path);
Time GetFileCreationTime(const String& path);
bool SetFileLocked(const String& path, bool locked);
// The working folder; empty when it lies outside the simulated Mac.
String GetCurrentDirectory();
String GetExecutablePath();
String GetExecutableFolder();

// ---- Special folders (made when missing; empty when the folder manager fails) ----
String GetSpecialFolder(mac::FolderDomain domain, std::uint32_t folderType);
// The local Logs folder for a process running as root (user and group 0), else the user's.
String GetLogsFolder();
String GetUserApplicationsFolder();
String GetLocalApplicationsFolder();
String GetDocumentsFolder();
String GetMoviesFolder();
String GetPicturesFolder();
String GetMusicFolder();
String GetApplicationSupportFolder();
String GetLocalApplicationSupportFolder();
String GetCachesFolder();
String GetLocalCachesFolder();
String GetTemporaryFolder();
String GetDesktopFolder();
String GetSharedDocumentsFolder();
String GetSharedMoviesFolder();
String GetSharedPicturesFolder();
String GetSharedMusicFolder();
String GetHomeFolder();
String GetDownloadsFolder();

// ---- Folders, copying and deleting ----
// Makes the folder and its missing ancestors (access bits 0755); true when it exists afterwards.
bool CreateDirectory(const String& path);
// The full paths of the files (never folders) whose path matches CombinePath (folder, pattern) by
// String::MatchesPattern ("*" when the pattern is empty); with recursion the sub-folders' files
// follow, each listed with the pattern as given. One pass over each folder; links are never followed.
std::vector<String> ListFiles(const String& folder, const String& pattern, bool recursive);
std::vector<String> ListFiles(const String& folder);
std::vector<String> ListFiles(const String& folder, bool recursive);
std::vector<String> ListFiles(const String& folder, const String& pattern);
// Copies never replace an existing item; a folder is never copied into itself or its own subtree.
bool CopyFile(const String& source, const String& destination);
bool CopyDirectory(const String& source, const String& destination);
// The copy, then the source is deleted; nothing is deleted when the copy fails.
bool MoveFile(const String& source, const String& destination);
bool MoveDirectory(const String& source, const String& destination);
bool DeleteItem(const String& path);
bool DeleteFile(const String& path);
bool DeleteDirectory(const String& path);

namespace Internal {
// The absolute Mac path of a path (a relative one taken from the working folder); empty when there is
// none.
std::string MacPathOf(const String& path);
// The path itself or its nearest ancestor (by GetParentPath) that ends in ".app"; empty when the path
// holds no ".app" or the walk reaches an empty path or goes no higher first.
String EnclosingApplicationBundle(const String& path);
} // namespace Internal

} // namespace Qel::Io
