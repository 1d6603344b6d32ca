/*
 * Packs the path and kind of an existing item into a small byte record and reads such records
 * back. Writing checks that the item exists; reading judges only the bytes, so the path it returns
 * may no longer lead anywhere.
 */
#include "mac/AliasRecord.h"

#include "mac/PlatformRoot.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace mac {

namespace {

constexpr char kMagic[4] = {'r', 's', 'A', 'L'};
// 4 bytes of magic, 2 of version, 2 of kind and 4 of path length.
constexpr std::size_t kHeaderSize = 12;

void put(Data& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check; aliasTarget tests the record's size before the first call.
std::uint32_t get(const Data& in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | in[at + static_cast<std::size_t>(i)];
    return value;
}

} // namespace

std::optional<Data> newMinimalAlias(const FileReference& item) {
    // Looks the path up afresh, so a reference whose item has since gone gives no record.
    auto current = item.isValid() ? FileReference::forPath(item.path()) : std::nullopt;
    if (!current)
        return std::nullopt;
    std::error_code ec;
    // The file system is asked about the mapped path, while the record keeps the Mac path. A
    // failed query counts as a file.
    const bool folder = std::filesystem::is_directory(PlatformRoot::map(current->path()), ec);
    Data record(kMagic, kMagic + 4);
    put(record, 1, 2);
    put(record, folder ? 1 : 0, 2);
    put(record, static_cast<std::uint32_t>(current->path().size()), 4);
    record.insert(record.end(), current->path().begin(), current->path().end());
    return record;
}

std::optional<AliasTarget> aliasTarget(const Data& record) {
    if (record.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, record.begin()) || get(record, 4, 2) != 1)
        return std::nullopt;
    const std::uint32_t kind = get(record, 6, 2);
    const std::uint32_t length = get(record, 8, 4);
    // The length must match exactly: a folder "/a" makes 12 + 2 = 14 bytes, and a record with more
    // or fewer is refused.
    if (kind > 1 || record.size() - kHeaderSize != length)
        return std::nullopt;
    AliasTarget target;
    target.path.assign(record.begin() + kHeaderSize, record.end());
    target.isFolder = kind == 1;
    return target;
}

} // namespace mac
