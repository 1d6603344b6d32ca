#pragma once
// Alias records (the Alias Manager stand-in, as far as the system uses it), in a format of our own:
// the four bytes "rsAL", a version (2 bytes, 1), the item's kind (2 bytes: 0 file, 1 folder), the
// length of its Mac path (4 bytes) and the path in UTF-8; numbers big-endian.

#include "mac/FileReference.h"
#include "mac/Value.h"

#include <optional>
#include <string>

namespace mac {

// FSNewAliasMinimal: a minimal record of an existing item; none when the reference names none.
std::optional<Data> newMinimalAlias(const FileReference& item);

// The Mac path a record names, and whether the item was a folder; none for bytes that are not a record.
struct AliasTarget {
    std::string path;
    bool isFolder = false;
};
std::optional<AliasTarget> aliasTarget(const Data& record);

} // namespace mac
