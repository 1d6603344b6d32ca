#include "updater/UpdaterCommandLine.h"

#include "mac/PlatformRoot.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Why a folder is not the user's alone, in the words ./run refuses a world folder with; none when it is.
// systemsToo: a folder above the root, which may be the system's (owned by root).
std::optional<std::string> unfitFolder(const fs::path& folder, bool systemsToo) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return folder.string() + " cannot be looked at";
    if (!S_ISDIR(info.st_mode))
        return folder.string() + " is not a folder";
    if (info.st_uid != ::geteuid() && !(systemsToo && info.st_uid == 0))
        return folder.string() + " belongs to another user; the simulated world goes only in a folder of your own";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return folder.string() +
               " may be written by other users (and is not sticky); the simulated world goes only in a folder that "
               "only you may write to";
    return std::nullopt;
}

bool isThere(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

bool UpdaterHelpAsked(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "--help" || arguments[i] == "-h")
            return true;
    return false;
}

std::optional<std::string> UpdaterRootRefusal(const fs::path& root) {
    fs::path world = fs::absolute(root).lexically_normal();
    if (world.filename().empty() && world != world.root_path())
        world = world.parent_path();
    // What is there already is looked at before anything is made: the root itself, then every folder above.
    std::vector<fs::path> made;
    fs::path folder = world;
    while (!isThere(folder) && folder != folder.parent_path()) {
        made.push_back(folder);
        folder = folder.parent_path();
    }
    if (made.empty())
        if (auto why = unfitFolder(world, false))
            return why;
    for (fs::path above = made.empty() ? world.parent_path() : folder;; above = above.parent_path()) {
        if (auto why = unfitFolder(above, true))
            return why;
        if (above == above.parent_path())
            break;
    }
    if (made.empty())
        return std::nullopt;
    if (!mac::PlatformRoot::makePrivateFolders(world))
        return "cannot make " + world.string() + " for the simulated world";
    // Another user who made one of them first owns it.
    for (const fs::path& madeHere : made)
        if (auto why = unfitFolder(madeHere, false))
            return why;
    return std::nullopt;
}
