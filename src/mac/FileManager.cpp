#include "mac/FileManager.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace mac {

bool FileManager::fileExistsAtPath(const std::string& macPath, bool* isDirectory) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    auto status = host ? std::filesystem::status(*host, ec) : std::filesystem::file_status{};
    bool exists = host && !ec && std::filesystem::exists(status);
    if (isDirectory)
        *isDirectory = exists && std::filesystem::is_directory(status);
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
    return (st.st_mode & S_IWUSR) != 0;
}

} // namespace mac
