#pragma once
// World files describe the simulated Mac and its surroundings as a property list:
//   Host     - login user and id, full name, groups, preferred languages, OS version and build,
//              screens, the main bundle's Mac path, computer name and the platform's registry
//              properties ("Platform": model, serial number, ...)
//   Bundles  - application bundles to lay out: Path, Info (Info.plist), Resources (a folder of this
//              repository copied into Contents/Resources), Executables (name -> built program),
//              LaunchServices (helper label -> {Program, Version}) for job blessing
//   Tools    - Mac path -> built program, for stand-in system programs (/usr/libexec/smjobbless)
//   Files    - arbitrary files (update packages, firmware images), see Files.h
//   Maker    - the maker's web services (sim/maker/README.md); its host names get a server
//              certificate of the root's own authority (Tls.h)
// Built programs are named relative to the build folder given as LayoutOptions::programFolder.
// Later sections (network services, Wi-Fi, routers) are read by the stand-ins that need them; a
// wired service's "Cable" names the router it reaches, whose LAN the router simulator publishes in
// the "LANs" document (Lan.h).
// layoutRoot turns a world into a platform root folder; every root gets its certificate authority.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// A root that layoutRoot refuses to lay out a world in.
struct RefusedRoot : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lays out the platform root for the world. The root's state folder keeps a copy of the world and a
// marker that the layout writes first. Only a missing or empty folder (or one that holds ./run's lock,
// .sim/run.lock, alone), or one with that marker (or an earlier layout's copy of the world), is laid out, and
// only where no other user could change it: the folder is the user's and writable by the user alone (sticky or
// not), each folder above where the links on its path lead is the user's or root's and writable by no one else
// unless sticky, and each of those links is the user's or root's. Any other root is refused with RefusedRoot
// before anything in it is touched (other failures throw std::runtime_error). A fresh layout empties the folder
// but keeps it and ./run's lock. Nothing the layout makes is writable by group or others, whatever the umask.
void layoutRoot(const mac::Value& world, const std::filesystem::path& root, const LayoutOptions& options = {});

// A section of the world: the world file's when one is given, else the current root's world-state
// document of that name (as sim-world seeded it). Throws std::runtime_error for an unreadable file.
mac::Value worldSection(const std::filesystem::path& worldFile, const std::string& name);

// A Mac path below a root other than the current one; throws std::runtime_error when it escapes.
std::filesystem::path underRoot(const std::filesystem::path& root, const std::string& macPath);

// The maker's service host names of a world's "Maker" section ("Hosts": role -> host name), with
// the roles the section leaves out filled in: Redirect, Web, Update, Services, Download, Support,
// MainstreamSupport. Names are lower case.
mac::Value makerHosts(const mac::Value& makerSection);
// The distinct host names of makerHosts, in role order.
std::vector<std::string> makerHostNames(const mac::Value& makerSection);

} // namespace sim
