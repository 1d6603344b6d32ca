#pragma once
// The BSD file flags of an item (chflags stand-in), kept like the Finder's locked flag in an extended
// attribute of the item inside the platform root ("user.mac.fileflags", decimal text; absent means 0),
// so that they move with the item.
//
// A volume that the world formats FAT (its "FilesystemName" in the "Volumes" world document names FAT
// or MS-DOS) keeps only what its directory entries can hold: the hidden flag (the DOS hidden
// attribute), the immutable flag (read-only) and the archive flag; any other flag is refused there.
// Paths are Mac paths; nothing outside the root is ever touched.

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kFileFlagsAttribute = "user.mac.fileflags";
inline constexpr std::uint32_t kUserImmutableFlag = 0x00000002;  // UF_IMMUTABLE
inline constexpr std::uint32_t kUserHiddenFlag = 0x00008000;     // UF_HIDDEN
inline constexpr std::uint32_t kSystemArchivedFlag = 0x00010000; // SF_ARCHIVED

// Replaces the flags of an existing item (links followed, inside the root): 0 on success, else the
// system error number: ENOENT for a missing item or a path the root refuses, EINVAL for flags the
// item's volume cannot keep, or what the file system answered.
int changeFileFlags(const std::string& macPath, std::uint32_t flags);
// The flags of an item; none when it does not exist or they cannot be read.
std::optional<std::uint32_t> readFileFlags(const std::string& macPath);
// Whether the volume holding the existing item is formatted FAT in the world.
bool isOnFATVolume(const std::string& macPath);

} // namespace mac
