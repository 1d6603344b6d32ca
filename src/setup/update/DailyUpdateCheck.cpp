/*
 * Runs the daily software-update check on a background thread. checkForSoftwareUpdate() leaves at
 * once if today's check is already stored; otherwise it asks the service, downloads and verifies
 * any package offered, installs it and only then stores the time. Each long step is given
 * terminated() as a callback, so setting "TERM" can end it. A step that fails or is stopped leaves
 * the stored time alone, so the check stays due.
 */
#include "setup/update/DailyUpdateCheck.h"

#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/TimeZone.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "services/HSStoredPreferences.h"
#include "setup/update/HTTPDownloadRequest.h"
#include "setup/update/SoftwareUpdate.h"
#include "setup/update/UpdateFileChecks.h"
#include "setup/update/UpdatePackage.h"

#include <any>
#include <chrono>
#include <cmath>

namespace {

std::chrono::system_clock::time_point timeOf(mac::Date date) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(date.toUnix())));
}

// Rounded down to a whole second: 1000.9 is stored as 1000.
mac::Date now() {
    const auto since = mac::Clock::wallNow().time_since_epoch();
    return mac::Date::fromUnix(std::floor(std::chrono::duration<double>(since).count()));
}

} // namespace

bool IsDateNotToday(mac::Date date) {
    // Compares calendar days, not elapsed time: a check at 23:59 is due again at 00:01. A stored
    // date in the future also differs from today, so a clock that was once wrong cannot block
    // checks for long.
    return mac::formatLocalTime("%Y-%m-%d", timeOf(date)) != mac::formatLocalTime("%Y-%m-%d", mac::Clock::wallNow());
}

bool IsSoftwareUpdateCheckDue() {
    return IsDateNotToday(HSStoredPreferences::storedPreferences()->lastUpdateCheck());
}

void SetCheckedForSoftwareUpdate() {
    TeskLog(kTeskLogInfo, "SetCheckedForSoftwareUpdate : Checked for software updates.");
    HSStoredPreferences::storedPreferences()->setLastUpdateCheck(now());
}

bool HandleSoftwareUpdateThread::terminated() const {
    const std::any value = threadObjectForKey("TERM");
    // The pointer form of any_cast gives null when the object is absent or not a bool, so both
    // mean "keep running" and nothing is thrown.
    const bool* flag = std::any_cast<bool>(&value);
    return flag && *flag;
}

bool HandleSoftwareUpdateThread::downloadFile(const std::string& url, const std::string& destination,
                                              std::uint32_t crc) {
    TeskLog(kTeskLogInfo, "downloadFile : Downloading update file from %@ to %@.", url, destination);
    auto download = HTTPDownloadRequest::start(url, destination);
    if (!download->waitForCompletion([this] { return terminated(); }))
        return false;
    // Compared over the finished file, so a truncated or altered download is refused before
    // anything tries to install it.
    if (ComputeFileCRC32ForPath(destination) != crc) {
        TeskLog(kTeskLogError, "downloadFile : crc check failed on downloaded file.");
        return false;
    }
    TeskLog(kTeskLogInfo, "downloadFile : Successfully downloaded update to %@.", destination);
    return true;
}

bool HandleSoftwareUpdateThread::extractSoftwareUpdate(const std::string& packagePath) {
    // Every result but Installed counts as failure, including an installation that was stopped.
    return InstallUpdatePackage(packagePath, [this] { return terminated(); }) == UpdatePackageResult::Installed;
}

void HandleSoftwareUpdateThread::checkForSoftwareUpdate() {
    if (!IsSoftwareUpdateCheckDue()) {
        TeskLog(kTeskLogInfo, "checkForSoftwareUpdate : Skipping software update check - not time to do it.");
        return;
    }
    std::string url;
    std::uint32_t crc = 0;
    // False means there is no usable answer, as opposed to an answer without an update, which
    // leaves url empty and goes on to store the day.
    if (!CheckForSoftwareUpdate(lcid_, modelName_, &url, &crc, 0.0, [this] { return terminated(); }))
        return;
    if (!url.empty()) {
        const std::string destination = std::string(kTempFolderPath) + "update";
        ensurePathExists(kTempFolderPath);
        bool failed = false;
        if (downloadFile(url, destination, crc)) {
            TeskLog(kTeskLogInfo, "checkForSoftwareUpdate : Downloaded the software update.");
            if (!extractSoftwareUpdate(destination)) {
                TeskLog(kTeskLogError, "checkForSoftwareUpdate : Failed to extract downloaded software update.");
                failed = true;
            }
        } else {
            TeskLog(kTeskLogError, "checkForSoftwareUpdate : Failed to download software update to %@", destination);
            failed = true;
        }
        // Removed whether or not the steps above worked, so it has to come before the early
        // return.
        mac::FileManager::removeItemAtPath(destination);
        if (failed)
            return;
    }
    // Reached when no update was offered or the offered one was installed.
    SetCheckedForSoftwareUpdate();
}
