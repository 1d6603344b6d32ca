#pragma once
// Reading the toolkit's files (markup and resource files) by their location: a Mac path, or a "file://" URL of
// one, always mapped beneath the platform root.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zinq {

// The Mac path of a location: a path as it is, a "file://" URL (optionally "file://localhost") with its percent
// escapes decoded.
std::string macPathOf(const std::string& location);

// The host path of a location, or none (error filled) when it cannot be mapped into the root.
std::optional<std::filesystem::path> hostPathOf(const std::string& location, std::string* error = nullptr);

// Whether a name names a file by itself, so that joined to a folder it stays in that folder: not empty, no "/",
// no "..", no NUL.
bool isPlainFileName(std::string_view name);

// The whole file at a location, or none with error filled.
std::optional<std::string> readFile(const std::string& location, std::string& error);
// The whole file at a host path already mapped into the root.
std::optional<std::string> readHostFile(const std::filesystem::path& path, std::string& error);

} // namespace zinq
