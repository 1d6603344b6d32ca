#pragma once
// Mounts a server volume (a file-sharing URL: afp, smb, nfs or ftp) asynchronously with a user name
// and password, and announces the outcome with one VolumeMountingCompleteNotification on the default
// notification center, object: the mounter. Its user info holds the URL under VolumeMountURLKey and
// either the volume's reference number (int) under VolumeMountRefNumKey or, on failure, an error of
// the OSStatus domain (mac::StatusError) under VolumeMountErrorKey. The mount runs on the run loop of the
// thread that calls mountVolume, in its default mode; that loop must run for it to finish, and the
// mounter must live until the notification has come. A request the platform refuses at once is
// announced before mountVolume returns. The password is handed to the platform only; nothing is
// logged.

#include "mac/MacErrors.h"
#include "mac/NotificationCenter.h"
#include "mac/ServerVolumes.h"

#include <memory>
#include <string>

inline constexpr const char* VolumeMountingCompleteNotification = "VolumeMountingCompleteNotification";
inline constexpr const char* VolumeMountURLKey = "VolumeMountURLKey";
inline constexpr const char* VolumeMountRefNumKey = "VolumeMountRefNumKey";
inline constexpr const char* VolumeMountErrorKey = "VolumeMountErrorKey";

class VolumeMounter {
public:
    // Copies the three values and makes the mount's resources; null when they cannot be made.
    static std::unique_ptr<VolumeMounter> initWithURL(const std::string& url, const std::string& username,
                                                      const std::string& password);
    ~VolumeMounter();
    VolumeMounter(const VolumeMounter&) = delete;
    VolumeMounter& operator=(const VolumeMounter&) = delete;

    // Starts the mount, once.
    void mountVolume();

    const std::string& remoteURL() const { return remoteURL_; }

private:
    VolumeMounter(const std::string& url, const std::string& username, const std::string& password);

    bool createVolumeMountResources();
    void disposeVolumeMountResources();
    bool createVolumeOperation();
    void disposeVolumeOperation();
    bool createVolumeMountUPP();
    void disposeVolumeMountUPP();
    void volumeMountSucceeded(mac::VolumeRefNum refNum);
    void volumeMountFailed(mac::OSStatus status);
    void notifyMountFinished(mac::NotificationUserInfo userInfo);

    std::string remoteURL_;
    std::string username_;
    std::string password_;
    std::shared_ptr<mac::VolumeOperation> volumeOp_;
    mac::VolumeMountCallback volumeMountUPP_;
};
