// sim-diskutil info -plist <mount point>: the stand-in for "/usr/sbin/diskutil", installed by a world's
// "Tools" section. It answers what the disk utility says of a mounted volume, from the "Volumes"
// world-state document (mount path -> { Removable; BusProtocol; FilesystemName; OpticalDeviceType }),
// as an XML property list on standard output. The start-up volume "/" and a folder of "/Volumes"
// without an entry are fixed internal disks. Anything else is not a disk: a message on standard
// error and exit status 1. Other verbs are refused with status 64.

#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "mac/WorldState.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool isMountPoint(const std::string& path) {
    if (path == "/")
        return true;
    if (path.rfind("/Volumes/", 0) != 0)
        return false;
    const std::string name = path.substr(9);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    auto host = mac::PlatformRoot::tryMap(path);
    std::error_code ec;
    return host && std::filesystem::is_directory(std::filesystem::symlink_status(*host, ec));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "info" || std::string(argv[2]) != "-plist") {
        std::fprintf(stderr, "usage: diskutil info -plist <mount point>\n");
        return 64;
    }
    const std::string path = argv[3];
    if (!isMountPoint(path)) {
        std::fprintf(stderr, "Could not find disk: %s\n", path.c_str());
        return 1;
    }
    const mac::Value volumes = mac::WorldState::read("Volumes");
    const mac::Value* facts = volumes.isDictionary() ? volumes.find(path) : nullptr;
    mac::Value info =
        mac::Value::dictionary({{"MountPoint", path},
                                {"VolumeName", path == "/" ? std::string("Macintosh HD") : path.substr(9)},
                                {"BusProtocol", "SATA"},
                                {"FilesystemName", "Journaled HFS+"},
                                {"Internal", true},
                                {"Removable", false}});
    if (facts && facts->isDictionary()) {
        info.set("Internal", false);
        info.set("Removable", (*facts)["Removable"].asBool(false));
        for (const char* key : {"BusProtocol", "FilesystemName", "OpticalDeviceType"}) {
            if ((*facts)[key].isString())
                info.set(key, (*facts)[key]);
            else
                info.erase(key);
        }
    }
    const std::string text = mac::serializePlist(info);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
