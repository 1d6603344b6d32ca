#pragma once
// The running system's version as the set-up worker reads it.

#include <optional>
#include <string>

// "ProductVersion" of /System/Library/CoreServices/SystemVersion.plist; nothing when the file or the
// member is missing or empty.
std::optional<std::string> GetSystemProductVersion();
