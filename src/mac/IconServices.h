#pragma once
// Icon Services, as far as the system uses it: the icon family ('icns' data) the Finder shows for an
// item. That is the item's custom icon (the 'icns' resource of ID kCustomIconResourceID in its
// resource fork, when its Finder flags say it has one), else for a bundle the icon file its
// Info.plist names (CFBundleIconFile, in Contents/Resources, ".icns" added when it has no
// extension), else the generic icon: an empty icon family.

#include "mac/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mac {

inline constexpr std::int16_t kCustomIconResourceID = -16455;

// None when there is no such item.
std::optional<Data> iconFamilyForItem(const std::string& macPath);

} // namespace mac
