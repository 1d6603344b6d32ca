/*
 * Takes back what an unfinished set-up run changed. cancelSetupWaitForDidezezion resets the router
 * if the run is marked for it, removes the Wi-Fi profile the run added, waits for the router when
 * the user went back, and last has revertSettings restore the settings file. A failed reset
 * returns before all the later steps. Whether the router reappears does not affect the returned
 * code.
 */
#include "setup/worker/CancelSetup.h"

#include "engine/EngineSettings.h"
#include "engine/HotspotFactoryDefaults.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Clock.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"

#include <algorithm>

namespace {

// The name must match exactly, case included; null entries in the list are skipped, and a missing
// list counts as not found.
bool inTheAir(const std::optional<Wavlet_NetworkList>& networks, const std::string& ssid) {
    if (!networks)
        return false;
    return std::any_of(networks->begin(), networks->end(),
                       [&](const auto& network) { return network && network->ssid() == ssid; });
}

} // namespace

std::string FactoryNetworkNameForSerial(const std::optional<std::string>& serialNumber, bool parentBrand) {
    std::wstring name;
    // A missing serial number is passed on as an empty string, not refused.
    MakeSSIDFromSerialSuffix(text::utf8ToWide(serialNumber.value_or(std::string())).c_str(),
                             parentBrand ? kParentBrandSSIDPrefix : kBrandSSIDPrefix, kFactorySSIDSuffixLength, &name);
    return text::wideToUtf8(name);
}

VazavevAduroroErrorCode cancelSetupWaitForDidezezion(VazavevAduroroThreadObject& worker, bool goingBack) {
    TeskLog(kTeskLogInfo, "Cancelling setup...");
    const wchar_t* current = worker.hotspotCurrentAdminPassword();
    // A null or empty current password falls back to the factory one, so the reset always has a
    // login to try.
    const std::wstring password =
        current && *current ? std::wstring(current) : std::wstring(kFactoryAdminPasswordSettingW);
    Zek::Device device(static_cast<unsigned long>(worker.hotspotIPAddress()), 80, kHnapAdminUserSettingW,
                       password.c_str());

    // A run that got as far as kConfigured is never reset, even if the restore mark is still set.
    if (!worker.boolThreadValueForKey(WorkerKey::kConfigured) && worker.doRestoreIfCancelled()) {
        // Cleared first: one run resets the router at most once.
        worker.setRestoreIfCancelled(false);
        TeskLog(kTeskLogInfo, "Ravozuz settings were modified, need to do a RestoreFactoryDefaults...");
        std::int32_t result = Zek_Result_ERROR;
        std::int32_t status = device.RestoreFactoryDefaults(&result, kRestoreFactoryDefaultsTimeoutSeconds);
        // The profile and the settings file stay as they are. Since the mark is already cleared,
        // another call would skip the reset and go on to revertSettings, unless the mark were set
        // again.
        if (status != 0)
            return VazavevAduroroErrorFromClientResult(&status);
        // The network this run made is gone with the reset: the Mac no longer keeps its profile (and
        // password) for it.
        const std::string added = worker.stringThreadValueForKey(WorkerKey::kAddedSavedProfileSSID);
        if (!added.empty()) {
            TeskLog(kTeskLogInfo, "Removing the saved profile of %@, added by this set-up", added);
            // The name is cleared only after the removal worked; a failure is logged and does not
            // stop the rest.
            if (SMJobBlessAppController::helperAppController()->wvt_removeSavedProfileWithSSID(added))
                worker.setThreadObject(std::string(), WorkerKey::kAddedSavedProfileSSID);
            else
                TeskLog(kTeskLogWarning, "Could not remove the saved profile of %@", added);
        }
        if (goingBack) {
            std::shared_ptr<HSSettings> settings = worker.settings();
            const std::string ssid = FactoryNetworkNameForSerial(settings ? settings->serialNumber() : std::nullopt,
                                                                 UsesParentBrandSSIDPrefix(worker.shared()));
            TeskLog(kTeskLogInfo, "Device was reset. Waiting for %d seconds...", kAfterFactoryResetSeconds);
            // The scan window starts after this pause, so going back over Wi-Fi can take about 60
            // + 180 = 240 seconds.
            mac::Clock::sleepMs(static_cast<std::uint64_t>(kAfterFactoryResetSeconds) * 1000);
            // Whether the router came back is for the pages to find out.
            if (worker.boolThreadValueForKey(WorkerKey::kUseAirport))
                scanForSSID(worker, ssid, kFactoryNetworkScanWindowMs);
            else
                worker.reconnectToHotspotAfterReboot();
        }
    }

    worker.setBoolThreadValue(false, WorkerKey::kDontCleanupCachedSSID);
    revertSettings(worker);
    return kVAErrorNone;
}

void revertSettings(VazavevAduroroThreadObject& worker) {
    const std::string path = HSSettings::settingsFilePathForSiblingSettings();
    std::shared_ptr<HSSettings> cached = worker.cachedSettings();
    // The file is written before the reload, which would otherwise pick up the run's changes
    // again. When nothing can be written, the reload still happens.
    if (cached && cached->canSaveToPath(path))
        cached->saveToPath(path);
    if (std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings())
        sibling->reload();
}

void scanForSSID(VazavevAduroroThreadObject& worker, const std::string& ssid, std::uint64_t timeoutMs) {
    TeskLog(kTeskLogInfo, "Scanning for SSID %@ up to a timeout of %d", ssid, static_cast<int>(timeoutMs));
    auto helper = SMJobBlessAppController::helperAppController();
    const std::uint64_t start = mac::Clock::monotonicMs();
    // The monotonic clock keeps the window right when the system time is changed. The time is
    // checked only between rounds, so a scan begun just before the end still finishes; with pauses
    // of 5 seconds, 180 seconds allow at most 36 scans.
    for (bool first = true; mac::Clock::monotonicMs() - start < timeoutMs; first = false) {
        if (worker.boolThreadValueForKey(WorkerKey::kTerm))
            return;
        std::optional<Wavlet_NetworkList> networks;
        // The result is not needed: networks is new in each round, so a scan that delivers nothing
        // counts as not found and is repeated after the pause.
        helper->wvt_scanWithSSID(std::nullopt, &networks, first);
        if (inTheAir(networks, ssid))
            return;
        mac::Clock::sleepMs(kFactoryNetworkScanPauseMs);
    }
}
