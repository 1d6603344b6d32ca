#pragma once
// The Finder "locked" flag: bit 0 of an item's 16-bit node flags. On the simulated Mac the node flags
// live in the extended attribute "user.mac.nodeflags" (decimal text; absent means 0) of the item inside
// the platform root, so the flag moves with the item. Paths are Mac paths; nothing outside the root is
// ever touched.

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char *kNodeFlagsAttribute = "user.mac.nodeflags";
inline constexpr uint16_t kNodeLockedMask = 0x0001;

// Sets (lock) or clears the locked flag of one item; true on success. The other bits are kept.
bool SetLockedFlag(const std::string &path, bool lock);

// The item itself, then every item below it, stopping at the first failure; true when all succeeded.
bool SetLockedFlagRecursively(const std::string &path, bool lock);

// The node flags of an item; none when it does not exist or they cannot be read.
std::optional<uint16_t> ReadNodeFlags(const std::string &path);
