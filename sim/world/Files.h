#pragma once
// The world's "Files" section: arbitrary files the simulated world holds (update packages, firmware
// images, packages beside a bundle), laid out below the root's state folder and listed in the
// "Files" world-state document, where the simulators that serve them look them up by name.
//
//   Files = {
//     "<name>" = {                      a relative name such as "updates/Rurarud-2.0.zip"
//       Text = "..." | Data = <data> | Source = "path below the source folder" |
//       Zip = { "<entry path>" = "text" | <data> | { Text | Data | Source; Mode = 493 } |
//                                { Link = "target" };   a symbolic link
//               "<folder>/" = "" };     a stored (uncompressed) zip, built at layout
//       MacPath = "/Volumes/Key/Setup.app.zip";   optional: also placed at this Mac path
//     };
//   }
//
// World-state document "Files": "<name>" -> { Path = "files/<name>" (below the state folder);
// Length = bytes; MacPath = as given }.

#include <filesystem>
#include <optional>
#include <string>

#include "mac/Value.h"

namespace sim {

struct LayoutOptions;

// Lays out the section below root (whose state folder is root/.sim) and returns the document
// describing it. Throws std::runtime_error for a bad name or entry.
mac::Value layoutFiles(const mac::Value& section, const std::filesystem::path& root, const LayoutOptions& options);

// A stored zip archive of the entries (the Zip form above). Throws std::runtime_error for a bad entry.
std::string makeStoredZip(const mac::Value& entries, const std::filesystem::path& sourceFolder = {});

// Writes the entries (the Zip form above) below a host folder the caller owns: folders, files with their
// modes, links as links. Throws std::runtime_error for a bad entry.
void writeZipEntries(const mac::Value& entries, const std::filesystem::path& folder,
                     const std::filesystem::path& sourceFolder = {});

namespace files {

// The host path of a world file of the current root, or nothing when the world has no such file.
std::optional<std::filesystem::path> path(const std::string& name);
// Its bytes, or nothing.
std::optional<std::string> read(const std::string& name);
// Adds or replaces a file in the current root and its "Files" entry (tests, and simulators that make
// files while the world runs).
void put(const std::string& name, const std::string& bytes);
// The CRC-32 (IEEE 802.3, as zip and the update service use it) of bytes.
unsigned long crc32(const std::string& bytes);

} // namespace files

} // namespace sim
