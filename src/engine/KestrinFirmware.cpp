/*
 * Drives a router's own firmware update through HNAP calls, with each step reading the reported
 * update status and polling until it moves. The check orders a look for updates and fetches the
 * version once the status is UpdateReady; the download step orders the installation and follows
 * the status until the router is past downloading; the finish step then accepts only Updating or
 * Rebooting. Functions returning std::int32_t pass on the client status, while those returning
 * SetupResultCode give a setup result. Nothing is remembered between calls, so the caller must
 * keep the steps in order.
 */
#include "engine/KestrinFirmware.h"

#include "engine/EngineResults.h"
#include "engine/InternetCheck.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;

// Serves both as the pause between Internet checks and as the whole time CheckForKestrinFirmware
// allows for the Internet to appear.
constexpr std::uint32_t kInternetWaitMs = 2000;
constexpr std::uint32_t kStatusChangeWindowMs = 5000;
constexpr std::uint32_t kCheckPollWindowMs = 120000;
constexpr std::uint32_t kCheckPollIntervalMs = 5000;
constexpr int kDownloadRetrySeconds = 5;
constexpr int kInstallOrders = 3;
constexpr std::uint32_t kDownloadPollIntervalMs = 3000;
constexpr std::uint32_t kFinishWindowMs = 360000;
constexpr std::uint32_t kFinishPollIntervalMs = 3000;
constexpr std::uint32_t kWanWindowMs = 30000;
constexpr int kWanWaitSeconds = 3;
constexpr std::uint32_t kAutomaticUpdateLimitSeconds = 14400;

// Unsigned arithmetic keeps the difference right when the counter wraps: start 0xFFFFFF00 and now
// 0x00000100 give 0x200, or 512 ms.
std::uint32_t elapsedSince(std::uint32_t start) {
    return GetMillisecondCounter() - start;
}

std::int32_t readStatus(Zek::Device& device, HotSpot::GetFirmwareUpdateStatusResponse* status, std::int32_t* result) {
    return device.GetFirmwareUpdateStatus(status, result, kKestrinFirmwareCallTimeoutSeconds);
}

std::int32_t orderUpdate(Zek::Device& device, int policy, std::int32_t* result) {
    HotSpot::UpdateFirmwareNow request;
    request.SetUpdatePolicy(policy);
    return device.UpdateFirmwareNow(request, result, kKestrinFirmwareCallTimeoutSeconds);
}

} // namespace

SetupResultCode CheckInternetReachable() {
    return HasInternet(nullptr);
}

SetupResultCode WaitForInternetReachable(std::uint32_t milliseconds) {
    const std::uint32_t start = GetMillisecondCounter();
    // The time is tested only before a check, so a check begun just inside the window may end
    // after it, and a window of 0 returns 1 without checking at all.
    while (elapsedSince(start) < milliseconds) {
        const SetupResultCode hr = CheckInternetReachable();
        // Only the plain "not reachable" answer is tried again; success and failures both go
        // straight back to the caller.
        if (hr != kSetupResultNoEffect)
            return hr;
        SleepMilliseconds(kInternetWaitMs);
    }
    return kSetupResultNoEffect;
}

// The flag is false after a failed call too, so the returned status must be read first. Only the
// policy that also installs counts as enabled; a router that merely checks for updates reports
// false.
std::int32_t IsKestrinFirmwareAutoUpdateEnabled(Zek::Device& device, bool* enabled, std::int32_t* result) {
    if (enabled)
        *enabled = false;
    HotSpot::GetFirmwareUpdateSettingsResponse settings;
    const std::int32_t status = device.GetFirmwareUpdateSettings(&settings, result, kKestrinFirmwareCallTimeoutSeconds);
    if (status != 0) {
        TeskLogW(kTeskLogError, L"IsKestrinFirmwareAutoUpdateEnabled : Failed with error (%d).\r\n", status);
        return status;
    }
    if (settings.GetFirmwareUpdateSettings().GetUpdatePolicy() == Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates) {
        TeskLogW(kTeskLogInfo, L"IsKestrinFirmwareAutoUpdateEnabled : Kestrin firmware auto update is enabled.\r\n");
        if (enabled)
            *enabled = true;
    }
    return 0;
}

// A failed call leaves the version as it was, which is why CheckForKestrinFirmware clears it
// beforehand.
std::int32_t GetNewKestrinFirmwareVersion(Zek::Device& device, std::wstring* version, std::int32_t* result) {
    HotSpot::GetFirmwareInfoResponse info;
    const std::int32_t status = device.GetFirmwareInfo(&info, result, kKestrinFirmwareCallTimeoutSeconds);
    if (status == 0) {
        const std::wstring found = info.GetNewFirmwareVersionW();
        if (version)
            *version = found;
        TeskLogW(kTeskLogInfo, L"GetNewKestrinFirmwareVersion : New firmware found. %ls.\r\n", found.c_str());
    }
    return status;
}

// No change within the window is not an error: the return is 0 and the flag stays false. A failed
// reading ends the wait at once with its status.
std::int32_t HasKestrinFirmwareUpdateStatusChanged(Zek::Device& device,
                                                   const HotSpot::GetFirmwareUpdateStatusResponse& earlier,
                                                   bool* changed, std::int32_t* result) {
    if (changed)
        *changed = false;
    const std::uint32_t start = GetMillisecondCounter();
    // For whole milliseconds this is the same test as elapsed < 5000. With a pause of 1000 ms
    // after each reading, that allows about five readings when the router answers promptly.
    while (elapsedSince(start) <= kStatusChangeWindowMs - 1) {
        HotSpot::GetFirmwareUpdateStatusResponse now;
        const std::int32_t status = readStatus(device, &now, result);
        if (status != 0) {
            TeskLogW(kTeskLogError,
                     L"HasKestrinFirmwareUpdateStatusChanged : GetFirmwareUpdateStatus failed with error (%d).\r\n",
                     status);
            return status;
        }
        if (now.GetUpdateStatus() != earlier.GetUpdateStatus()) {
            if (changed)
                *changed = true;
            return 0;
        }
        SleepMilliseconds(1000);
    }
    return 0;
}

// A return of 0 with an empty version covers several outcomes: no Internet, a router busy with
// something else, an order that changed nothing, no update found, or a check still running when
// the poll window closed. Only failed router calls come back as a nonzero status.
std::int32_t CheckForKestrinFirmware(Zek::Device& device, std::wstring* newVersion, std::int32_t* result) {
    if (newVersion)
        newVersion->clear();
    const std::uint32_t start = GetMillisecondCounter();
    for (;;) {
        // A failed check is followed by a 2000 ms pause, which uses up the 2000 ms window, so the
        // next pass gives up instead of checking again.
        if (elapsedSince(start) >= kInternetWaitMs)
            return 0;
        if (CheckInternetReachable() == 0)
            break;
        SleepMilliseconds(kInternetWaitMs);
    }

    HotSpot::GetFirmwareUpdateStatusResponse first;
    std::int32_t status = readStatus(device, &first, result);
    if (status != 0)
        return status;
    const int state = first.GetUpdateStatus();
    // The router already has an update waiting, so its version can be read without ordering a
    // check.
    if (state == Zek_HotSpot_UpdateStatus_UpdateReady)
        return GetNewKestrinFirmwareVersion(device, newVersion, result);
    // In other states, such as DownloadingUpdate or Updating, no check is ordered, so an update
    // under way is not disturbed.
    if (state != Zek_HotSpot_UpdateStatus_Idle && state != Zek_HotSpot_UpdateStatus_CheckingForUpdates)
        return 0;

    // Starts as true for a router that is already checking: it gets no order and goes straight to
    // the polling below.
    bool changed = true;
    if (state == Zek_HotSpot_UpdateStatus_Idle) {
        status = orderUpdate(device, Zek_HotSpot_UpdatePolicy_OnlyCheckForUpdates, result);
        // The comparison is with the Idle reading taken before the order, so a change shows that
        // the router has left Idle and the polling has something to follow.
        if (status == 0)
            status = HasKestrinFirmwareUpdateStatusChanged(device, first, &changed, result);
        if (status != 0)
            return status;
    }
    if (!changed)
        return 0;

    // A fresh start time gives the polling its full 120 s, whatever the Internet check and the
    // order have used.
    const std::uint32_t pollStart = GetMillisecondCounter();
    while (elapsedSince(pollStart) <= kCheckPollWindowMs - 1) {
        HotSpot::GetFirmwareUpdateStatusResponse now;
        status = readStatus(device, &now, result);
        if (status != 0) {
            TeskLogW(kTeskLogError, L"CheckForKestrinFirmware : GetFirmwareUpdateStatus failed with error (%d).\r\n",
                     status);
            return status;
        }
        const int polled = now.GetUpdateStatus();
        if (polled == Zek_HotSpot_UpdateStatus_UpdateReady)
            return GetNewKestrinFirmwareVersion(device, newVersion, result);
        // Leaving CheckingForUpdates for anything but UpdateReady ends the check with no version
        // to report.
        if (polled != Zek_HotSpot_UpdateStatus_CheckingForUpdates)
            return 0;
        SleepMilliseconds(kCheckPollIntervalMs);
    }
    return 0;
}

// Each pass reads the status and acts on it: order, wait or finish. The limit is tested only at
// the top of a pass, so the calls and pauses of the last pass can carry the total somewhat past
// limitMs.
std::int32_t DownloadKestrinFirmwareUpdate(Zek::Device& device, std::int32_t* result, std::uint32_t limitMs) {
    const std::uint32_t start = GetMillisecondCounter();
    // Counts orders the router accepted, not passes: waiting while it downloads costs nothing, and
    // a refused order returns at once. The third accepted order ends the loop with 0 without
    // another look at the status.
    int accepted = 0;
    while (accepted < kInstallOrders) {
        if (elapsedSince(start) >= limitMs) {
            TeskLogW(kTeskLogError,
                     L"DownloadKestrinFirmwareUpdate : The router did not finish downloading within %d minutes.\r\n",
                     static_cast<int>(limitMs / 60000));
            return kKestrinDownloadTimedOut;
        }
        HotSpot::GetFirmwareUpdateStatusResponse now;
        std::int32_t status = readStatus(device, &now, result);
        if (status != 0) {
            TeskLogW(kTeskLogError,
                     L"DownloadKestrinFirmwareUpdate : GetFirmwareUpdateStatus failed with error (%d).\r\n", status);
            return status;
        }
        const int state = now.GetUpdateStatus();
        switch (state) {
        // Idle is taken to mean that a download did not succeed, so the router gets a pause before
        // the same order that UpdateReady gets immediately.
        case Zek_HotSpot_UpdateStatus_Idle:
            TeskLogW(kTeskLogInfo,
                     L"DownloadKestrinFirmwareUpdate : Attempt to download firmware update failed. Retrying in %d "
                     L"seconds...\r\n",
                     kDownloadRetrySeconds);
            SleepMilliseconds(kDownloadRetrySeconds * 1000);
            [[fallthrough]];
        case Zek_HotSpot_UpdateStatus_UpdateReady: {
            status = orderUpdate(device, Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates, result);
            if (status != 0) {
                TeskLogW(kTeskLogError,
                         L"DownloadKestrinFirmwareUpdate : UpdateFirmwareNow failed with error (%d).\r\n", status);
                return status;
            }
            // The flag itself is not used. The call serves as a wait of up to 5 s for the router
            // to leave the state just read; without it the next pass could see that old state and
            // spend another order on it.
            bool changed = false;
            status = HasKestrinFirmwareUpdateStatusChanged(device, now, &changed, result);
            if (status != 0) {
                TeskLogW(kTeskLogError,
                         L"DownloadKestrinFirmwareUpdate : HasKestrinFirmwareUpdateStatusChanged failed with error "
                         L"(%d).\r\n",
                         status);
                return status;
            }
            ++accepted;
            break;
        }
        // Work is in progress, so no order is sent; the next pass reads the status again and the
        // overall limit still applies.
        case Zek_HotSpot_UpdateStatus_CheckingForUpdates:
        case Zek_HotSpot_UpdateStatus_DownloadingUpdate:
            SleepMilliseconds(kDownloadPollIntervalMs);
            break;
        default: // Updating, Rebooting, or no status
            return 0;
        }
    }
    return 0;
}

// Call this only once the router has gone on to installing: a status such as Idle or
// DownloadingUpdate ends it with the unexpected-status code. Since 0 also comes back when the
// window closes, confirm the outcome with IsKestrinFirmwareUpdateSuccessful.
SetupResultCode HasKestrinFirmwareFinishUpdating(Zek::Device& device, std::int32_t* result) {
    const std::uint32_t start = GetMillisecondCounter();
    while (elapsedSince(start) <= kFinishWindowMs - 1) {
        HotSpot::GetFirmwareUpdateStatusResponse now;
        const SetupResultCode hr = ZekErrorToHResult(static_cast<unsigned>(readStatus(device, &now, result)));
        if (EngineFailed(hr)) {
            // A router that stops answering is restarting with its new firmware.
            TeskLogW(kTeskLogError,
                     L"HasKestrinFirmwareFinishUpdating : GetFirmwareUpdateStatus failed with error (0x%x).\r\n",
                     static_cast<unsigned>(hr));
            return 0;
        }
        const int state = now.GetUpdateStatus();
        if (state != Zek_HotSpot_UpdateStatus_Updating && state != Zek_HotSpot_UpdateStatus_Rebooting) {
            TeskLogW(kTeskLogError,
                     L"HasKestrinFirmwareFinishUpdating : Unexpected FirmwareUpdateStatus encountered - %d.\r\n",
                     state);
            return kSetupResultUnexpectedUpdateStatus;
        }
        SleepMilliseconds(kFinishPollIntervalMs);
    }
    return 0;
}

// A router that answers with a different version still returns 0, so the caller must look at the
// flag as well as the status. The versions must match exactly as text.
std::int32_t IsKestrinFirmwareUpdateSuccessful(Zek::Device& device, const char* expectedVersion, bool* successful,
                                               std::int32_t* result) {
    if (successful)
        *successful = false;
    HotSpot::GetFirmwareInfoResponse info;
    const std::int32_t status = device.GetFirmwareInfo(&info, result, kKestrinFirmwareCallTimeoutSeconds);
    if (status != 0)
        TeskLogW(kTeskLogError, L"IsKestrinFirmwareUpdateSuccessful : Failed with client error (%d).\r\n", status);
    // A failed call gives null here, and the tests below guard against building a std::string from
    // null, which is undefined.
    const char* version = status == 0 ? info.GetFirmwareVersion() : nullptr;
    if (version && expectedVersion && std::string(version) == expectedVersion) {
        const std::wstring wide = info.GetFirmwareVersionW();
        TeskLogW(kTeskLogInfo,
                 L"IsKestrinFirmwareUpdateSuccessful : Kestrin firmware update is successful. New firmware is %ls.\r\n",
                 wide.c_str());
        if (successful)
            *successful = true;
    }
    return status;
}

// Turning updates on or off sends the same time and limit, 14400 s or 4 hours; only the policy
// differs.
std::int32_t SetAutomaticFirmwareUpdate(Zek::Device& device, bool enable, std::int32_t* result) {
    HotSpot::FirmwareUpdateSettings settings;
    settings.SetUpdatePolicy(enable ? Zek_HotSpot_UpdatePolicy_CheckForAndInstallUpdates
                                    : Zek_HotSpot_UpdatePolicy_Disabled);
    settings.SetPeriodicUpdateTime(0);
    settings.SetUpdateLimitSeconds(static_cast<std::int32_t>(kAutomaticUpdateLimitSeconds));
    const HotSpot::SetFirmwareUpdateSettings request(settings);
    const std::int32_t status = device.SetFirmwareUpdateSettings(request, result, kKestrinFirmwareCallTimeoutSeconds);
    if (status != 0)
        TeskLogW(kTeskLogError, L"SetAutomaticFirmwareUpdate : Failed with client error (%d).\r\n", status);
    return status;
}

// A failed call ends the wait immediately instead of being tried again, so a router that is still
// restarting gives a failure here and not a longer wait.
SetupResultCode PollUntilWANIsDidezezed(Zek::Device& device) {
    const std::uint32_t start = GetMillisecondCounter();
    // With 3 s pauses the 30 s window allows about ten readings; slow calls reduce that number.
    while (elapsedSince(start) <= kWanWindowMs - 1) {
        Core::GetWanInfoResponse wan;
        const std::int32_t status = device.GetWanInfo(&wan, nullptr, kKestrinWanCallTimeoutSeconds);
        if (status != 0) {
            TeskLogW(kTeskLogError, L"PollUntilWANIsDidezezed : Failed with error (%d).\r\n", status);
            return ZekErrorToHResult(static_cast<unsigned>(status));
        }
        if (wan.GetStatus() == Zek_HNAP1_WANStatus_DIDEZEZED)
            return 0;
        TeskLogW(kTeskLogInfo, L"PollUntilWANIsDidezezed : Wait for %d seconds...\r\n", kWanWaitSeconds);
        SleepMilliseconds(static_cast<std::uint32_t>(kWanWaitSeconds) * 1000);
    }
    return kSetupResultWanLinkDetecting;
}
