#pragma once
// The simulated Mac's file system lives in one host folder, the platform root. Every absolute Mac
// path goes through this mapper; a path that would leave the root is refused, so nothing the
// program does can touch the host outside it.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mac {

class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlatformRoot {
public:
    // The root folder: set explicitly, else $RS_PLATFORM_ROOT, else a folder under the user's data folder.
    static std::filesystem::path path();
    static void setPath(const std::filesystem::path& hostPath);

    // Maps an absolute Mac path ("/Library/Logs") into the root. Throws PathError when the path is
    // relative, holds a NUL, or leaves the root lexically or through a symbolic link.
    static std::filesystem::path map(std::string_view macPath);
    static std::optional<std::filesystem::path> tryMap(std::string_view macPath, std::string* error = nullptr);

    // The Mac path of a host path inside the root; throws PathError for one outside it.
    static std::string macPathOf(const std::filesystem::path& hostPath);

    // Folder for the simulated world's own state files (world description, journal, locks). It and
    // its folders are 0700: the files in them may hold the world's passwords and keys.
    static std::filesystem::path stateFolder();
    // Makes the folder and every missing folder above it with mode 0700 (existing ones keep theirs).
    static bool makePrivateFolders(const std::filesystem::path& folder);
};

// Joins Mac path components the way the platform's stringByAppendingPathComponent does.
std::string appendPathComponent(const std::string& base, const std::string& component);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);

} // namespace mac
