/*
 * Makes references by mapping a path to the host, checking that the item exists and storing the
 * path mapped back, so differently written paths can compare equal.
 */
#include "mac/FileReference.h"

#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"

#include <filesystem>
#include <system_error>

namespace mac {

std::optional<FileReference> FileReference::forPath(const std::string& macPath) {
    auto host = PlatformRoot::tryMap(macPath);
    std::error_code ec;
    if (!host || !std::filesystem::exists(*host, ec))
        return std::nullopt;
    return FileReference(PlatformRoot::macPathOf(*host));
}

std::optional<FileReference> FileReference::forURL(const std::string& fileURL) {
    auto path = pathForFileURL(fileURL);
    return path ? forPath(*path) : std::nullopt;
}

std::optional<std::string> FileReference::pathWithin(std::size_t maxBytes) const {
    // The terminator needs one byte more: a path of 10 bytes fits 11 but not 10.
    if (!isValid() || path_.size() + 1 > maxBytes)
        return std::nullopt;
    return path_;
}

} // namespace mac
