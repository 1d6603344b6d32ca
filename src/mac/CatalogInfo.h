#pragma once
// The catalog node flags of a file-system item (FSGetCatalogInfo / FSSetCatalogInfo stand-in). On the
// simulated Mac the 16-bit flags live in the extended attribute "user.mac.nodeflags" (decimal text;
// absent means 0) of the item inside the platform root, so they move with the item. Bit 0 is the
// Finder's locked flag. Paths are Mac paths; nothing outside the root is ever touched.

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

inline constexpr const char* kNodeFlagsAttribute = "user.mac.nodeflags";
inline constexpr uint16_t kNodeLockedMask = 0x0001;

// The node flags of an item; none when it does not exist or they cannot be read.
std::optional<uint16_t> readNodeFlags(const std::string& macPath);

// Replaces the node flags of an existing item; true on success.
bool writeNodeFlags(const std::string& macPath, uint16_t flags);

} // namespace mac
