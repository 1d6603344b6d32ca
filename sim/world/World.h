#pragma once
// World files describe the simulated Mac and its surroundings as a property list:
//   Host     - login user and id, groups, preferred languages, OS version and build, screens,
//              the main bundle's Mac path and computer name
//   Bundles  - application bundles to lay out: Path, Info (Info.plist), Resources (a folder of this
//              repository copied into Contents/Resources), Executables (name -> built program),
//              LaunchServices (helper label -> {Program, Version}) for job blessing
//   Tools    - Mac path -> built program, for stand-in system programs (/usr/libexec/smjobbless)
// Built programs are named relative to the build folder given as LayoutOptions::programFolder.
// Later sections (network services, Wi-Fi, routers, the maker's services) are read by the
// stand-ins that need them. layoutRoot turns a world into a platform root folder.

#include <filesystem>
#include <optional>
#include <string>

#include "mac/Value.h"

namespace sim {

// Reads a world file; throws std::runtime_error with the reason when it cannot be used.
mac::Value loadWorld(const std::filesystem::path& file);

struct LayoutOptions {
    // Folder that bundle "Resources" entries are relative to (the repository).
    std::filesystem::path sourceFolder;
    // Folder holding built stand-in programs that bundle "Executables" entries name.
    std::filesystem::path programFolder;
    // Start from an empty root (everything below it is removed first).
    bool fresh = true;
};

// Lays out the platform root for the world. The root's state folder keeps a copy of the world.
void layoutRoot(const mac::Value& world, const std::filesystem::path& root, const LayoutOptions& options = {});

} // namespace sim
