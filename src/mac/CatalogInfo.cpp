/*
 * Keeps an item's node flags and Finder information in extended attributes of its host file. The
 * path-based readers and writers first resolve the Mac path to an existing host item, and a zero
 * value is stored by removing the attribute, so absent and zero read alike. Creating a file works
 * through descriptors instead, so that the new file, its attribute and any clean-up all concern
 * the folder that was opened.
 */
#include "mac/CatalogInfo.h"

#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

namespace mac {

namespace {

namespace fs = std::filesystem;

// exists follows links, so a dangling link counts as missing.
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
    // getxattr adds no terminator, so the parsing below is bounded by n. A text over 16 bytes
    // makes the call fail, which gives none.
    ssize_t n = getxattr(host->c_str(), kNodeFlagsAttribute, text, sizeof text);
    // Only a missing attribute means 0; other errors give none, so that unreadable flags are not
    // taken for cleared ones.
    if (n < 0)
        return errno == ENODATA ? std::optional<uint16_t>(0) : std::nullopt;
    uint16_t flags = 0;
    auto [end, ec] = std::from_chars(text, text + n, flags);
    // The whole text must be a number that fits 16 bits: "12x", "70000" and an empty text all give
    // none.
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

namespace {

// Fills from the last byte backwards, taking the lowest 8 bits each time: 0x0400 in 2 bytes
// becomes 04 00.
void putBigEndian(uint8_t* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = static_cast<uint8_t>(value);
}

uint32_t getBigEndian(const uint8_t* in, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | in[i];
    return value;
}

// The size limit counts bytes, not characters. An embedded NUL is refused because the system call
// would stop there and create a shorter name.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

std::array<uint8_t, 32> FinderInfo::bytes() const {
    std::array<uint8_t, 32> out{};
    putBigEndian(&out[0], fileType, 4);
    putBigEndian(&out[4], fileCreator, 4);
    putBigEndian(&out[8], finderFlags, 2);
    // A negative location keeps its bit pattern: -1 is stored as FF FF, and fromBytes casts it
    // back to -1.
    putBigEndian(&out[10], static_cast<uint16_t>(locationV), 2);
    putBigEndian(&out[12], static_cast<uint16_t>(locationH), 2);
    putBigEndian(&out[14], reserved, 2);
    std::copy(extended.begin(), extended.end(), out.begin() + 16);
    return out;
}

// Mirrors bytes(); the offsets in both must change together, or stored information reads back
// wrong.
FinderInfo FinderInfo::fromBytes(const std::array<uint8_t, 32>& in) {
    FinderInfo info;
    info.fileType = getBigEndian(&in[0], 4);
    info.fileCreator = getBigEndian(&in[4], 4);
    info.finderFlags = static_cast<uint16_t>(getBigEndian(&in[8], 2));
    info.locationV = static_cast<int16_t>(getBigEndian(&in[10], 2));
    info.locationH = static_cast<int16_t>(getBigEndian(&in[12], 2));
    info.reserved = static_cast<uint16_t>(getBigEndian(&in[14], 2));
    std::copy(in.begin() + 16, in.end(), info.extended.begin());
    return info;
}

std::optional<FinderInfo> readFinderInfo(const std::string& macPath) {
    auto host = existingItem(macPath);
    if (!host)
        return std::nullopt;
    std::array<uint8_t, 32> bytes{};
    ssize_t n = getxattr(host->c_str(), kFinderInfoAttribute, bytes.data(), bytes.size());
    if (n < 0)
        return errno == ENODATA ? std::optional<FinderInfo>(FinderInfo{}) : std::nullopt;
    // Catches a shorter attribute; a longer one has already failed in getxattr, as it does not fit
    // the buffer.
    if (n != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return FinderInfo::fromBytes(bytes);
}

bool writeFinderInfo(const std::string& macPath, const FinderInfo& info) {
    auto host = existingItem(macPath);
    if (!host)
        return false;
    if (info == FinderInfo{})
        return removexattr(host->c_str(), kFinderInfoAttribute) == 0 || errno == ENODATA;
    const auto bytes = info.bytes();
    return setxattr(host->c_str(), kFinderInfoAttribute, bytes.data(), bytes.size(), 0) == 0;
}

OSStatus createFile(const std::string& folderMacPath, const std::string& name, const FinderInfo& info,
                    std::string* madePath) {
    if (!isPlainName(name))
        return kBadNameErr;
    // The folder is reached beneath the root, so no link on the way can lead out of it.
    auto components = ConfinedTree::components(folderMacPath, nullptr);
    ConfinedTree tree(PlatformRoot::path());
    // A folder path that cannot be split, an invalid root and a folder that will not open all
    // leave an empty descriptor, hence the same error.
    FileDescriptor folder =
        components && tree.valid() ? tree.open(*components, O_RDONLY | O_DIRECTORY) : FileDescriptor();
    if (!folder)
        return kDirNotFoundErr;
    const int folderFd = folder.get();
    // O_EXCL with O_NOFOLLOW: an item of that name, a dangling link included, is never taken over.
    const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Copied at once, since later calls may change errno.
    const int openError = errno;
    OSStatus status = kNoErr;
    if (fd < 0) {
        status = openError == EEXIST ? kDuplicateNameErr : openError == ENAMETOOLONG ? kBadNameErr : kIoErr;
    } else {
        const auto bytes = info.bytes();
        // All-zero information needs no attribute, just as in writeFinderInfo.
        const bool described =
            info == FinderInfo{} || fsetxattr(fd, kFinderInfoAttribute, bytes.data(), bytes.size(), XATTR_CREATE) == 0;
        const bool closed = ::close(fd) == 0;
        // A failed close counts as a failed creation too. The file is removed relative to the open
        // folder, so a folder renamed meanwhile does not matter.
        if (!described || !closed) {
            ::unlinkat(folderFd, name.c_str(), 0);
            status = kIoErr;
        }
    }
    // Directly in the root there are no components to join, so the name follows the first slash.
    if (status == kNoErr && madePath)
        *madePath = "/" + (components->empty() ? name : ConfinedTree::join(*components) + "/" + name);
    return status;
}

bool setNodeLocked(const std::string& macPath, bool locked) {
    auto flags = readNodeFlags(macPath);
    // Stops when the flags cannot be read, since writing then would lose the other bits.
    if (!flags)
        return false;
    // With flags 0x0005, unlocking writes 0x0004; with 0x0001 it writes 0, which removes the
    // attribute.
    return writeNodeFlags(macPath, locked ? static_cast<uint16_t>(*flags | kNodeLockedMask)
                                          : static_cast<uint16_t>(*flags & ~kNodeLockedMask));
}

} // namespace mac
