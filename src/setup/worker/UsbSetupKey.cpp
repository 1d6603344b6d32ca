// The set-up key's rules of MountedDriveHelper.

#include "setup/worker/MountedDriveHelper.h"

#include "mac/FileManager.h"
#include "platform/log/TeskLog.h"

bool MountedDriveHelper::canUSBKeyBeUpdatedWithSerialNumber(const std::optional<std::string>& keySerialNumber,
                                                            const std::optional<std::string>& keyModelName,
                                                            const std::optional<std::string>& routerSerialNumber,
                                                            const std::optional<std::string>& routerModelName) {
    // All three are required, even when the serial numbers alone would decide. The key's serial
    // number may be missing.
    if (!keyModelName || !routerSerialNumber || !routerModelName)
        return false;
    // A key with a serial number belongs to that one router, and an equal model name does not
    // help. A missing or empty serial number leaves the model name to decide.
    if (keySerialNumber && !keySerialNumber->empty()) {
        if (*keySerialNumber == *routerSerialNumber)
            return true;
        TeskLog(kTeskLogInfo, "canUSBKeyBeUpdatedWithSerialNumber: usb key not allowed - serial number mismatch");
        return false;
    }
    if (*keyModelName == *routerModelName)
        return true;
    TeskLog(kTeskLogInfo,
            "canUSBKeyBeUpdatedWithSerialNumber: usb key not allowed - blank serial number but model name mismatch");
    return false;
}

std::uint64_t MountedDriveHelper::freeSpaceForFileSystemAtPath(const std::string& path) {
    // An unreadable size counts as no free space, so a caller sees a full drive and not an error.
    return mac::FileManager::fileSystemFreeSize(path).value_or(0);
}

// The answer is always no. Entries absent from the dictionary, such as "ToPath" after a failed
// removal, are logged as null.
bool MountedDriveHelper::fileManagerShouldProceedAfterError(const mac::Value& errorInfo) {
    TeskLog(kTeskLogError,
            "File manager reported error: %@, Path: %@, ToPath: %@ (not always reported on error - may be (null))",
            errorInfo.find("Error"), errorInfo.find("Path"), errorInfo.find("ToPath"));
    return false;
}
