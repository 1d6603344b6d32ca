#include "platform/util/VolumeMounter.h"

#include "mac/MainLoop.h"

#include <openssl/crypto.h>

std::unique_ptr<VolumeMounter> VolumeMounter::initWithURL(const std::string& url, const std::string& username,
                                                          const std::string& password) {
    std::unique_ptr<VolumeMounter> mounter(new VolumeMounter(url, username, password));
    if (!mounter->createVolumeMountResources())
        return nullptr;
    return mounter;
}

VolumeMounter::VolumeMounter(const std::string& url, const std::string& username, const std::string& password)
    : remoteURL_(url), username_(username), password_(password) {}

VolumeMounter::~VolumeMounter() {
    disposeVolumeMountResources();
    OPENSSL_cleanse(password_.data(), password_.size());
}

void VolumeMounter::mountVolume() {
    mac::MainLoop& loop = mac::MainLoop::current();
    const mac::OSStatus status = mac::mountServerVolumeAsync(remoteURL_, username_, password_, volumeOp_, this,
                                                             volumeMountUPP_, loop, mac::kDefaultRunLoopMode);
    if (status != mac::kNoErr)
        volumeMountFailed(status);
}

bool VolumeMounter::createVolumeMountResources() {
    return createVolumeOperation() && createVolumeMountUPP();
}

void VolumeMounter::disposeVolumeMountResources() {
    disposeVolumeOperation();
    disposeVolumeMountUPP();
}

bool VolumeMounter::createVolumeOperation() {
    volumeOp_ = mac::VolumeOperation::create();
    return volumeOp_ != nullptr;
}

void VolumeMounter::disposeVolumeOperation() {
    if (volumeOp_)
        volumeOp_->dispose();
    volumeOp_.reset();
}

bool VolumeMounter::createVolumeMountUPP() {
    volumeMountUPP_ = [](mac::VolumeOperation&, void* context, mac::OSStatus status, mac::VolumeRefNum refNum) {
        auto* self = static_cast<VolumeMounter*>(context);
        if (status == mac::kNoErr)
            self->volumeMountSucceeded(refNum);
        else
            self->volumeMountFailed(status);
    };
    return true;
}

void VolumeMounter::disposeVolumeMountUPP() {
    volumeMountUPP_ = nullptr;
}

void VolumeMounter::volumeMountSucceeded(mac::VolumeRefNum refNum) {
    notifyMountFinished({{VolumeMountURLKey, remoteURL_}, {VolumeMountRefNumKey, int(refNum)}});
}

void VolumeMounter::volumeMountFailed(mac::OSStatus status) {
    notifyMountFinished(
        {{VolumeMountURLKey, remoteURL_}, {VolumeMountErrorKey, mac::StatusError{mac::kOSStatusErrorDomain, status}}});
}

void VolumeMounter::notifyMountFinished(mac::NotificationUserInfo userInfo) {
    mac::NotificationCenter::defaultCenter().post(VolumeMountingCompleteNotification, this, std::move(userInfo));
}
