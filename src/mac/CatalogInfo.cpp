#include "mac/CatalogInfo.h"

#include "mac/PlatformRoot.h"

#include <sys/xattr.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace mac {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> existingItem(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    if (!host || !fs::exists(*host, ec))
        return std::nullopt;
    return host;
}

} // namespace

std::optional<uint16_t> readNodeFlags(const std::string& macPath) {
    auto host = existingItem(macPath);
    if (!host)
        return std::nullopt;
    char text[16];
    ssize_t n = getxattr(host->c_str(), kNodeFlagsAttribute, text, sizeof text);
    if (n < 0)
        return errno == ENODATA ? std::optional<uint16_t>(0) : std::nullopt;
    uint16_t flags = 0;
    auto [end, ec] = std::from_chars(text, text + n, flags);
    if (ec != std::errc() || end != text + n)
        return std::nullopt;
    return flags;
}

bool writeNodeFlags(const std::string& macPath, uint16_t flags) {
    auto host = existingItem(macPath);
    if (!host)
        return false;
    if (flags == 0)
        return removexattr(host->c_str(), kNodeFlagsAttribute) == 0 || errno == ENODATA;
    std::string text = std::to_string(flags);
    return setxattr(host->c_str(), kNodeFlagsAttribute, text.data(), text.size(), 0) == 0;
}

} // namespace mac
