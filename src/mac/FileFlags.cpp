/*
 * Stores an item's flags as decimal text in an extended attribute and reads them back. Both
 * directions first map the Mac path to an existing host item; a change also asks the world's
 * volume document whether the volume can hold the flags.
 */
#include "mac/FileFlags.h"

#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "mac/RemovableMedia.h"
#include "mac/WorldState.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace mac {

namespace {

// Together 0x18002; a flag outside this mask is refused on a FAT volume.
constexpr std::uint32_t kFATFlags = kUserImmutableFlag | kUserHiddenFlag | kSystemArchivedFlag;

std::optional<std::filesystem::path> existingHostItem(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    if (!host || !std::filesystem::exists(*host, ec))
        return std::nullopt;
    return host;
}

std::string upper(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

bool isOnFATVolume(const std::string& macPath) {
    const auto item = FileManager::makeRef(macPath);
    if (!item)
        return false;
    const Value facts = WorldState::read(kVolumesWorldDocument)[FileManager::volumeRootOf(*item)];
    const std::string format = upper(facts["FilesystemName"].asString());
    return format.find("FAT") != std::string::npos || format.find("MS-DOS") != std::string::npos;
}

int changeFileFlags(const std::string& macPath, std::uint32_t flags) {
    const auto host = existingHostItem(macPath);
    if (!host)
        return ENOENT;
    // The volume is looked up only when a flag outside the mask is present.
    if ((flags & ~kFATFlags) != 0 && isOnFATVolume(macPath))
        return EINVAL;
    // Zero is stored as no attribute, so ENODATA on removal is success too.
    if (flags == 0)
        return removexattr(host->c_str(), kFileFlagsAttribute) == 0 || errno == ENODATA ? 0 : errno;
    const std::string text = std::to_string(flags);
    return setxattr(host->c_str(), kFileFlagsAttribute, text.data(), text.size(), 0) == 0 ? 0 : errno;
}

std::optional<std::uint32_t> readFileFlags(const std::string& macPath) {
    const auto host = existingHostItem(macPath);
    if (!host)
        return std::nullopt;
    // The largest value, 4294967295, has ten digits; longer text makes getxattr fail.
    char text[16];
    const ssize_t n = getxattr(host->c_str(), kFileFlagsAttribute, text, sizeof text);
    if (n < 0)
        return errno == ENODATA ? std::optional<std::uint32_t>(0) : std::nullopt;
    std::uint32_t flags = 0;
    const auto [end, ec] = std::from_chars(text, text + n, flags);
    // The whole text must be a number: "12x" or an empty value gives none, not a partial result.
    if (ec != std::errc() || end != text + n)
        return std::nullopt;
    return flags;
}

} // namespace mac
