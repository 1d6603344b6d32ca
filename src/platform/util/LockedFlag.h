#pragma once
// The Finder "locked" flag: bit 0 of an item's 16-bit catalog node flags (mac/CatalogInfo.h), the other
// bits kept. Paths are Mac paths; nothing outside the platform root is ever touched.

#include <string>

// Sets (lock) or clears the locked flag of one item; true on success.
bool SetLockedFlag(const std::string& path, bool lock);

// The item itself, then every item below it, stopping at the first failure; true when all succeeded.
bool SetLockedFlagRecursively(const std::string& path, bool lock);
