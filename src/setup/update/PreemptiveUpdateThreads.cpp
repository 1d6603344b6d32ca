/*
 * Runs the two steps of the pre-set-up update, each on its own thread. The check yields a URL and
 * CRC, which are handed to the download thread's constructor; that thread fetches the package,
 * compares its CRC-32, installs it and reports the path in extractedPath_. Both treat a missing
 * input as a failure.
 */
#include "setup/update/PreemptiveUpdateThreads.h"

#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/MainLoop.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "setup/update/HTTPDownloadRequest.h"
#include "setup/update/SoftwareUpdate.h"
#include "setup/update/UpdateFileChecks.h"
#include "setup/update/UpdatePackage.h"

void CheckPreemptiveUpdateBackgroundThread::run() {
    if (!modelName_) {
        succeeded_ = false;
        return;
    }
    std::string url;
    std::uint32_t crc = 0;
    succeeded_ = CheckForSoftwareUpdate(lcid_, *modelName_, &url, &crc, kTimeoutSeconds, {});
    // Without an offer updateURL_ stays unset, while succeeded_ may still be true: the check
    // worked but found nothing.
    if (!url.empty()) {
        updateURL_ = url;
        updateCRC_ = crc;
    }
}

// The package is only a temporary file and is removed on success and failure alike. extractedPath_
// is set only when the installation succeeded.
bool DownloadPreemptiveUpdateBackgroundThread::downloadAndInstall() {
    const std::string destination = std::string(kTempFolderPath) + "update";
    ensurePathExists(kTempFolderPath);
    auto download = HTTPDownloadRequest::start(*url_, destination);
    if (!download->waitForCompletion()) {
        TeskLog(kTeskLogError, "DownloadPreemptiveUpdateBackgroundThread : downloaded failed.");
        mac::FileManager::removeItemAtPath(destination);
        return false;
    }
    bool succeeded = true;
    // The CRC is compared before the package is handed on, so a damaged download is never
    // unpacked.
    if (ComputeFileCRC32ForPath(destination) != crc_) {
        TeskLog(kTeskLogError, "DownloadPreemptiveUpdateBackgroundThread : crc check failed on downloaded file.");
        succeeded = false;
    } else if (InstallUpdatePackage(destination) == UpdatePackageResult::Installed) {
        extractedPath_ = kUpdateFolderPath;
    } else {
        succeeded = false;
    }
    mac::FileManager::removeItemAtPath(destination);
    return succeeded;
}

void DownloadPreemptiveUpdateBackgroundThread::run() {
    if (!url_) {
        succeeded_ = false;
        return;
    }
    const std::uint64_t start = mac::Clock::monotonicMs();
    succeeded_ = downloadAndInstall();
    // Pads a quick run to the minimum length. Started at 10000 ms and done at 10600, the thread
    // turns its loop until 12000; done at 13000, it ends at once. The early return for a missing
    // URL is not padded.
    const std::uint64_t end = start + kMinimumRunMs;
    if (mac::Clock::monotonicMs() < end)
        mac::MainLoop::current().runUntil(end);
}
