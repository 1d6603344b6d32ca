/*
 * Gathers what is known about a mounted drive and keeps it in one object. The factory resolves the
 * path to its volume root, asks the disk utility about that root, and reads selected strings from
 * the property list it answers. The application lookup, the write test and the stored mount path
 * use the caller's path instead. Facts that could not be learned stay empty rather than failing
 * the whole, and the later tests treat an empty fact as "no".
 */
#include "setup/worker/MountedDriveInfo.h"

#include "mac/Exception.h"
#include "mac/FileManager.h"
#include "mac/PlatformRoot.h"
#include "mac/Task.h"
#include "mac/Value.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/Versioning.h"
#include "setup/worker/MountedDriveHelper.h"

#include <algorithm>
#include <cctype>

namespace {

// Output beyond this is not a disk utility's answer.
constexpr std::size_t kDiskUtilityOutputLimit = 1 << 20;

// The lambda takes an unsigned char because std::toupper is undefined for negative values other
// than EOF, which a plain char above 0x7F could produce.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::optional<std::string> stringMember(const mac::Value& dictionary, const char* key) {
    const mac::Value* value = dictionary.find(key);
    if (value && value->isString())
        return value->string();
    return std::nullopt;
}

// The disk utility's answer for a volume root, empty when it could not be run.
std::string diskUtilityInfo(const std::string& volumeRoot) {
    std::string output;
    try {
        mac::Task task;
        task.setLaunchPath(MountedDriveInfo::kDiskUtilityPath);
        task.setArguments({"info", "-plist", volumeRoot});
        // With no input to read, the tool cannot sit waiting on this process's standard input.
        task.setStandardInputNull();
        task.setCaptureOutput(true);
        task.setOutputLimit(kDiskUtilityOutputLimit);
        task.launch();
        // The output is read to its end before waiting for the exit. In the other order, a tool
        // that filled the pipe would block on writing while this thread blocked on waiting.
        task.readToEnd(&output, nullptr);
        task.waitUntilExit();
    } catch (const std::exception& e) {
        TeskLog(kTeskLogError, "diskutil NSTask exception:\n%@", std::string(e.what()));
        // An empty answer leaves protocol, format and drive type unset in driveInfoWithMountPath,
        // so the drive is still described but does not count as USB.
        return {};
    }
    // Decoded as ASCII text: anything else is not a property list we read.
    if (std::any_of(output.begin(), output.end(), [](unsigned char c) { return c > 0x7F; }))
        return {};
    return output;
}

} // namespace

std::shared_ptr<MountedDriveInfo> MountedDriveInfo::driveInfoWithMountPath(const std::optional<std::string>& path) {
    if (!path)
        return nullptr;
    const std::string& p = *path;
    std::string volumeRoot = p;
    bool isDirectory = false;
    // The given path is kept as the root unless it resolves to a directory whose volume root is
    // known. For a folder deep inside a drive, the disk utility is thus asked about the drive and
    // not the folder.
    if (auto ref = mac::FileManager::makeRef(p, &isDirectory); ref && isDirectory) {
        std::string root = mac::FileManager::volumeRootOf(*ref);
        if (!root.empty())
            volumeRoot = root;
    }

    const std::optional<std::string> app = MountedDriveHelper::hotspotAppAtDrivePath(p);
    const bool readWrite = MountedDriveHelper::drivePathCanSupportHotSpot(p);

    std::optional<std::string> protocol, format, driveType;
    const std::string output = diskUtilityInfo(volumeRoot);
    // A cheap test that skips the parser for empty or plainly unrelated output. A text that passes
    // it can still fail to parse or hold no dictionary, and then the three facts stay empty as
    // well.
    if (output.find("plist") != std::string::npos) {
        std::optional<mac::Value> info = mac::tryParsePlist(output);
        if (info && info->isDictionary()) {
            protocol = stringMember(*info, "BusProtocol");
            format = stringMember(*info, "FilesystemName");
            driveType = stringMember(*info, "OpticalDeviceType");
        }
    }

    // Stays empty when no known application lies at the path, which description() shows as "DNE".
    std::optional<std::string> version;
    if (app)
        version = Versioning::versionForBundleAtPath(mac::appendPathComponent(p, *app));
    return driveInfoWithProtocol(protocol, p, readWrite, driveType, version, format);
}

std::shared_ptr<MountedDriveInfo>
MountedDriveInfo::driveInfoWithProtocol(std::optional<std::string> protocol, std::optional<std::string> path,
                                        bool readWrite, std::optional<std::string> driveType,
                                        std::optional<std::string> hotspotVersion, std::optional<std::string> format) {
    return std::make_shared<MountedDriveInfo>(std::move(protocol), std::move(path), readWrite, std::move(driveType),
                                              std::move(hotspotVersion), std::move(format));
}

MountedDriveInfo::MountedDriveInfo(std::optional<std::string> protocol, std::optional<std::string> path, bool readWrite,
                                   std::optional<std::string> driveType, std::optional<std::string> hotspotVersion,
                                   std::optional<std::string> format)
    : hotspotVersion_(std::move(hotspotVersion)), isReadWrite_(readWrite), protocol_(std::move(protocol)),
      path_(std::move(path)), format_(std::move(format)), driveType_(std::move(driveType)) {}

// A substring test, so "MS-DOS FAT32" matches and so does "ExFAT", which becomes "EXFAT". An
// unknown format is not FAT.
bool MountedDriveInfo::isFAT() const {
    return format_ && upper(*format_).find("FAT") != std::string::npos;
}

// The comparison is case-sensitive, and an unknown protocol gives false. MountedDriveHelper relies
// on this both to announce a drive and to agree to eject it.
bool MountedDriveInfo::isUSB() const {
    return protocol_ && *protocol_ == "USB";
}

bool MountedDriveInfo::isOpticalDrive() const {
    return driveType_ && upper(*driveType_).find("CD-ROM") != std::string::npos;
}

std::shared_ptr<HSSettings> MountedDriveInfo::hotspotSettingsOnDriveRoot() const {
    if (!path_)
        return nullptr;
    const std::string file = mac::appendPathComponent(*path_, "Settings/Settings.xml");
    if (!mac::FileManager::fileExistsAtPath(file))
        return nullptr;
    return HSSettings::settingsFromFile(file);
}

std::string MountedDriveInfo::description() const {
    // Absent facts get a placeholder text, so every key is present in the output.
    mac::Value dictionary = mac::Value::dictionary({
        {"Drive Mount Path", path_.value_or("UNKNOWN")},
        {"Ravozuz Version (if exists)", hotspotVersion_.value_or("DNE")},
        {"Drive Protocol", protocol_.value_or("UNKNOWN")},
        {"Can Read/Write", isReadWrite_ ? "true" : "false"},
        {"Drive Format", format_.value_or("UNKNOWN")},
    });
    return dictionary.description();
}
