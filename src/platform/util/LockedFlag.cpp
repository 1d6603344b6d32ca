#include "platform/util/LockedFlag.h"

#include "mac/PlatformRoot.h"

#include <sys/xattr.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> existingItem(const std::string &macPath) {
    auto host = mac::PlatformRoot::tryMap(macPath);
    std::error_code ec;
    if (!host || !fs::exists(*host, ec))
        return std::nullopt;
    return host;
}

std::optional<uint16_t> readFlags(const fs::path &host) {
    char text[16];
    ssize_t n = getxattr(host.c_str(), kNodeFlagsAttribute, text, sizeof text);
    if (n < 0)
        return errno == ENODATA ? std::optional<uint16_t>(0) : std::nullopt;
    uint16_t flags = 0;
    auto [end, ec] = std::from_chars(text, text + n, flags);
    if (ec != std::errc() || end != text + n)
        return std::nullopt;
    return flags;
}

bool writeFlags(const fs::path &host, uint16_t flags) {
    if (flags == 0)
        return removexattr(host.c_str(), kNodeFlagsAttribute) == 0 || errno == ENODATA;
    std::string text = std::to_string(flags);
    return setxattr(host.c_str(), kNodeFlagsAttribute, text.data(), text.size(), 0) == 0;
}

} // namespace

std::optional<uint16_t> ReadNodeFlags(const std::string &path) {
    auto host = existingItem(path);
    return host ? readFlags(*host) : std::nullopt;
}

bool SetLockedFlag(const std::string &path, bool lock) {
    auto host = existingItem(path);
    if (!host)
        return false;
    auto flags = readFlags(*host);
    if (!flags)
        return false;
    uint16_t updated =
        lock ? static_cast<uint16_t>(*flags | kNodeLockedMask) : static_cast<uint16_t>(*flags & ~kNodeLockedMask);
    return writeFlags(*host, updated);
}

bool SetLockedFlagRecursively(const std::string &path, bool lock) {
    if (!SetLockedFlag(path, lock))
        return false;
    auto host = existingItem(path);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec))
        return true;
    fs::recursive_directory_iterator it(*host, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        std::string relative = it->path().lexically_relative(*host).generic_string();
        if (!SetLockedFlag(mac::appendPathComponent(path, relative), lock))
            return false;
    }
    return !ec;
}
