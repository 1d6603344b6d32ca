#pragma once
// The facts of one mounted drive: its bus protocol, file-system name and optical device type as the
// disk utility ("/usr/sbin/diskutil info -plist") reports them, whether the set-up application can
// be written at the path, and the version of the set-up application found there. Immutable.

#include "platform/setup/HSSettings.h"

#include <memory>
#include <optional>
#include <string>

class MountedDriveInfo {
public:
    static constexpr const char* kDiskUtilityPath = "/usr/sbin/diskutil";

    // The facts of the drive that holds the path (a folder's volume root is asked of the disk utility);
    // null for no path.
    static std::shared_ptr<MountedDriveInfo> driveInfoWithMountPath(const std::optional<std::string>& path);
    static std::shared_ptr<MountedDriveInfo> driveInfoWithProtocol(std::optional<std::string> protocol,
                                                                   std::optional<std::string> path, bool readWrite,
                                                                   std::optional<std::string> driveType,
                                                                   std::optional<std::string> hotspotVersion,
                                                                   std::optional<std::string> format);

    MountedDriveInfo(std::optional<std::string> protocol, std::optional<std::string> path, bool readWrite,
                     std::optional<std::string> driveType, std::optional<std::string> hotspotVersion,
                     std::optional<std::string> format);

    const std::optional<std::string>& driveProtocol() const { return protocol_; }
    const std::optional<std::string>& driveMountPath() const { return path_; }
    const std::optional<std::string>& driveFormat() const { return format_; }
    const std::optional<std::string>& driveType() const { return driveType_; }
    const std::optional<std::string>& hotspotVersionOnDriveRoot() const { return hotspotVersion_; }
    bool driveHasReadWritePermissions() const { return isReadWrite_; }

    // The format contains "FAT" (any case).
    bool isFAT() const;
    // The protocol is exactly "USB".
    bool isUSB() const;
    // The optical device type contains "CD-ROM" (any case).
    bool isOpticalDrive() const;
    // The settings in "Settings/Settings.xml" below the mount path, when that file exists.
    std::shared_ptr<HSSettings> hotspotSettingsOnDriveRoot() const;
    std::string description() const;

private:
    std::optional<std::string> hotspotVersion_;
    bool isReadWrite_;
    std::optional<std::string> protocol_;
    std::optional<std::string> path_;
    std::optional<std::string> format_;
    std::optional<std::string> driveType_;
};

using MountedDriveInfoRef = std::shared_ptr<MountedDriveInfo>;
