/*
 * Writes the chosen set-up into the router: the wireless network first, then the device name, then
 * time zone and locale, and last, on some models, web protection. The steps share one device
 * object and the worker's stored values. The wireless step must come first because it changes the
 * administrator password and stores the network name that later steps read. Several steps return
 * kVAErrorNone when the user cancels or goes back, so a caller has to look at the worker's flags
 * as well as the code.
 */
#include "setup/worker/RouterConfiguration.h"

#include "engine/EngineSettings.h"
#include "engine/HotSpotClient.h"
#include "engine/HotspotLocale.h"
#include "engine/HotspotTextRules.h"
#include "engine/HotspotWireless.h"
#include "engine/UsageMetrics.h"
#include "engine/VazavevAduroroShared.h"
#include "engine/WanConfiguration.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "hnap/object/ZekStruct.h"
#include "mac/Clock.h"
#include "mac/TimeZone.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "services/ProductIdentity.h"
#include "services/ResourceLoader.h"
#include "setup/worker/EngineResultCode.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerRouterAccess.h"
#include "text/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;
namespace Vadrel = Zek::Zorva_Vadrel;

// The end of a write: its failure, or the rejoin after REBOOT, or 0.
VazavevAduroroErrorCode afterWrite(VazavevAduroroThreadObject& worker, std::int32_t status, std::int32_t result) {
    // A failed call is reported before the router's own result is looked at. A REBOOT result means
    // the write was accepted, but the work is done only once the worker has rejoined the router.
    if (status != 0)
        return WorkerCodeFromClientStatus(status);
    return result == Zek_Result_REBOOT ? worker.reconnectToHotspotAfterReboot() : kVAErrorNone;
}

// The first `count` characters of a UTF-8 text (a character is not cut in two).
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. For "aéb" (four
        // bytes) and a count of 2, 'a' and the first byte of 'é' are counted, the second is
        // skipped, and 'b' at index 3 stops the loop, giving "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

VazavevAduroroErrorCode configureHotspotWANDidezezion(VazavevAduroroThreadObject& worker) {
    // With kConfigured set, the WAN set-up is not run and the answer depends only on whether there
    // is Internet.
    if (!worker.boolThreadValueForKey(WorkerKey::kConfigured))
        return WorkerCodeFromEngineResult(ConfigureWANDidezezion(worker.shared()));
    return worker.hasInternet() ? kVAErrorNone : kVAErrorNoInternet;
}

VazavevAduroroErrorCode configureHotspotSettings(VazavevAduroroThreadObject& worker) {
    Zek::Device device = WorkerHotspotDevice(worker, worker.stringThreadValueForKey(WorkerKey::kCurrentAdminPassword));

    VazavevAduroroErrorCode result = pushWirelessSettingsIntoHotspot(
        worker, device, worker.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID),
        worker.stringThreadValueForKey(WorkerKey::kWorkingWirelessPassword), SupportsGuestNetwork(worker.shared()));
    // The flags are tested besides the result because a cancelled step also returns kVAErrorNone;
    // the result alone would let the next write start.
    if (worker.flagsClear() && result == kVAErrorNone)
        result = setHotspotDeviceNameFromWirelessSSID(worker, device);
    if (worker.flagsClear() && result == kVAErrorNone)
        result = configureTimeZoneAndLocale(worker, device);

    std::shared_ptr<HSSettings> settings = worker.settings();
    const std::string model = settings ? settings->modelName().value_or(std::string()) : std::string();
    int status = 0;
    // The local tests stand before the question to the router, so it is asked only when its answer
    // matters. The flags are tested again afterwards, since the user may have cancelled meanwhile.
    if (worker.flagsClear() && result == kVAErrorNone && IsMainstreamModel(model) &&
        HotSpotClient::IsActionSupported(device, &status, Vadrel::SOAPAction_SetTMSSSSettings()) &&
        worker.flagsClear()) {
        const std::any lcid = worker.threadObjectForKey(WorkerKey::kCurrentLCID);
        // Null when the value is missing or is not a 64-bit integer; the router is then given 0.
        const auto* lcidValue = std::any_cast<std::int64_t>(&lcid);
        status = 0;
        int routerResult = 0;
        // The outcome of this call does not touch the returned result: a failure is logged and the
        // configuration still counts as done.
        HotSpotClient::ActivateTMSSSProtection(device, &status, &routerResult, true,
                                               lcidValue ? static_cast<unsigned>(*lcidValue) : 0u);
        if (worker.flagsClear()) {
            // Only a router that took the settings has safe surfing on; one that answered with a failing
            // Result has not.
            if (status == 0)
                SetMetricBool(kMetricsAppLantrove, kMetricKeyOs4, true);
            else
                TeskLog(kTeskLogError, "Zek client error (%d) while configuring safe web surfing.", status);
        }
    }
    return result;
}

VazavevAduroroErrorCode pushWirelessSettingsIntoHotspot(VazavevAduroroThreadObject& worker, Zek::Device& device,
                                                        const std::string& ssid, const std::string& password,
                                                        bool supportsGuestNetwork) {
    std::string guestSSID, guestPassword;
    std::int32_t maxGuests = 0;
    // Without guest support, the names stay empty and the guest count stays 0, and they are passed
    // on in that form below.
    if (supportsGuestNetwork) {
        HotSpot::GetGuestNetworkResponse guest;
        const std::int32_t status = device.GetGuestNetwork(&guest, nullptr, kRouterConfigurationCallTimeoutSeconds);
        // Tested before the status, so that a call that failed while the user was cancelling is
        // not reported as an error.
        if (worker.cancelOrBack())
            return kVAErrorNone;
        if (status != 0)
            return WorkerCodeFromClientStatus(status);
        // Without a loader, the guest name and password stay empty, while the guest limit is still
        // taken from the router's answer.
        if (std::shared_ptr<ResourceLoader> loader = WorkerResourceLoader(worker)) {
            guestSSID = loader->generateGuestSSIDFromSSID(ssid);
            guestPassword = firstCharacters(loader->generatePassword(), kMaxGuestPasswordLength);
        }
        maxGuests = guest.GetMaxGuestsAllowed();
    }

    // Set before the write, not after it: the router may already have taken the settings when the
    // call is cancelled or fails.
    worker.setRestoreIfCancelled(true);
    TeskLog(kTeskLogInfo, "VazavevAduroroThreadObject : pushWirelessSettingsIntoHotspot() - Configuring...");
    std::int32_t routerResult = 0;
    const std::int32_t status =
        SetHotspotDefaultWireless(device, ssid.c_str(), password.c_str(), true, guestSSID.c_str(),
                                  guestPassword.c_str(), maxGuests, &routerResult);
    if (worker.cancelOrBack())
        return kVAErrorNone;
    if (status != 0)
        return WorkerCodeFromClientStatus(status);

    // The router's administrator password is now the wireless password.
    worker.setThreadObject(ssid, WorkerKey::kCurrentWirelessSSID);
    worker.setThreadObject(password, WorkerKey::kCurrentWirelessPassword);
    worker.setThreadObject(password, WorkerKey::kCurrentAdminPassword);
    // The device object still carries the old password, and configureHotspotSettings goes on to
    // use it for the name and time zone calls.
    device.SetPassword(password.c_str());
    worker.setHotspotCurrentAdminPassword(text::utf8ToWide(password));
    if (std::shared_ptr<HSSettings> settings = worker.settings()) {
        settings->setWirelessSSID(ssid);
        settings->setWirelessPassword(password);
        settings->setAdminPassword(password);
        settings->save();
    }

    // The saved profile is removed only when the helper is available, but kDontCleanupCachedSSID
    // is set in either case.
    if (worker.boolThreadValueForKey(WorkerKey::kUseAirport)) {
        if (auto helper = SMJobBlessAppController::helperAppController())
            helper->wvt_removeSavedProfileWithSSID(worker.stringThreadValueForKey(WorkerKey::kOriginalSSID));
        worker.setBoolThreadValue(true, WorkerKey::kDontCleanupCachedSSID);
    }
    // The rejoin comes last, so the new name and password are already on the worker and in the
    // saved settings when it starts. This is why afterWrite is not used here.
    return routerResult == Zek_Result_REBOOT ? worker.reconnectToHotspotAfterReboot() : kVAErrorNone;
}

VazavevAduroroErrorCode setHotspotDeviceNameFromWirelessSSID(VazavevAduroroThreadObject& worker, Zek::Device& device) {
    // Reads the name that pushWirelessSettingsIntoHotspot stores on success, so it has to run
    // after that step.
    const std::string ssid = worker.stringThreadValueForKey(WorkerKey::kCurrentWirelessSSID);
    std::wstring name;
    MakeDeviceNameFromSSID(text::utf8ToWide(ssid).c_str(), &name);
    // Not an error: returning kVAErrorNone lets configureHotspotSettings go on to the time zone.
    if (name.empty()) {
        TeskLog(kTeskLogWarning,
                "VazavevAduroroThreadObject : setHotspotDeviceNameFromWirelessSSID() - Failed to create a device name "
                "from SSID '%@'; leaving device name unchanged.",
                ssid);
        return kVAErrorNone;
    }
    Core::SetDeviceSettings request;
    request.SetDeviceNameW(name.c_str());
    // The request carries the administrator password along with the name, so it is filled with the
    // one now in force.
    request.SetAdminPassword(worker.stringThreadValueForKey(WorkerKey::kCurrentAdminPassword).c_str());
    TeskLog(kTeskLogInfo, "VazavevAduroroThreadObject : setHotspotDeviceNameFromWirelessSSID() - Configuring...");
    worker.setRestoreIfCancelled(true);
    std::int32_t routerResult = 0;
    const std::int32_t status =
        device.SetDeviceSettings(request, &routerResult, kRouterConfigurationCallTimeoutSeconds);
    return afterWrite(worker, status, routerResult);
}

VazavevAduroroErrorCode configureTimeZoneAndLocale(VazavevAduroroThreadObject& worker, Zek::Device& device) {
    Core::GetDeviceSettings2Response current;
    // The current settings are read first because the write sends the SSL choice back unchanged
    // and the locale is picked with the help of this answer.
    std::int32_t status = device.GetDeviceSettings2(&current, nullptr, kRouterConfigurationCallTimeoutSeconds);
    if (worker.cancelOrBack())
        return kVAErrorNone;
    if (status != 0)
        return WorkerCodeFromClientStatus(status);

    std::string locale;
    GetHotspotLocaleForLCID(current, GetCurrentLCID(worker.shared()), &locale);
    int standardOffset = 0;
    const bool observesDST = LocalTimeZoneObservesDST(&standardOffset);
    Core::SetDeviceSettings2 request;
    request.SetUsername(kHnapAdminUserSetting);
    request.SetLocale(locale.c_str());
    request.SetSSL(current.GetSSL());
    request.SetAutoAdjustDST(observesDST);
    request.SetTimeZone(HotspotTimeZoneText(standardOffset).c_str());

    TeskLog(kTeskLogInfo, "VazavevAduroroThreadObject : configureTimeZoneAndLocale() - Configuring...");
    worker.setRestoreIfCancelled(true);
    std::int32_t routerResult = 0;
    status = device.SetDeviceSettings2(request, &routerResult, kRouterConfigurationCallTimeoutSeconds);
    if (worker.cancelOrBack())
        return kVAErrorNone;
    // Only this exact refusal leads to a second try; other failures go to afterWrite as they are.
    if (status == Zek::CallResultNotOK && routerResult == Zek_Result_ERROR_TIMEZONE_NOT_SUPPORTED) {
        // The router does not adjust for daylight saving: the same settings without it.
        request.SetAutoAdjustDST(false);
        worker.setRestoreIfCancelled(true);
        // Cleared so that the refusal from the first try cannot be taken for the second one's
        // result.
        routerResult = 0;
        status = device.SetDeviceSettings2(request, &routerResult, kRouterConfigurationCallTimeoutSeconds);
        if (worker.cancelOrBack())
            return kVAErrorNone;
    }
    return afterWrite(worker, status, routerResult);
}

// Samples local time at fixed steps from now and answers true as soon as both a daylight-saving
// and a standard sample have been seen. A zone that stays in one of the two for all probes gives
// false.
bool LocalTimeZoneObservesDST(int* standardOffset) {
    const auto now = mac::Clock::wallNow();
    // A fallback: the current offset stays only when no probe falls in standard time.
    if (standardOffset)
        *standardOffset = mac::TimeZone::localTime(now).utcOffsetSeconds;
    bool sawDaylightSaving = false, sawStandard = false;
    for (int probe = 0; probe < kDaylightSavingProbes; ++probe) {
        const mac::LocalTime local =
            mac::TimeZone::localTime(now + std::chrono::seconds(probe * kDaylightSavingProbeSeconds));
        if (local.daylightSaving) {
            if (sawStandard)
                return true;
            sawDaylightSaving = true;
        } else {
            // Takes the offset of the first standard sample, and does so before the return below.
            // Started in summer, the loop ends at the first winter sample, which must still supply
            // the offset.
            if (!sawStandard && standardOffset)
                *standardOffset = local.utcOffsetSeconds;
            if (sawDaylightSaving)
                return true;
            sawStandard = true;
        }
    }
    return false;
}

std::string HotspotTimeZoneText(int standardOffsetSeconds) {
    int hours = standardOffsetSeconds / 3600;
    // Division and remainder truncate toward zero, so hours and minutes share the sign: -12600
    // seconds give -3 and -30, printed as "UTC-03:30".
    int minutes = (standardOffsetSeconds / 60) % 60;
    int wrapped = hours;
    // 46799 seconds is one second short of 13 hours, so +12:59 is kept and +13:00 is moved back a
    // day: 13 becomes -11, and the text is "UTC-11:00".
    if (standardOffsetSeconds > 46799)
        while (wrapped > 12)
            wrapped -= 24;
    // Offsets of -12 hours and below move to the positive side: -12 becomes 12 - 0 = 12, so -12:00
    // is printed as "UTC+12:00".
    if (wrapped < -11)
        wrapped = 12 - ((-12 - wrapped) % 24);
    if (wrapped != hours) {
        // Whole days moved: hours and minutes of the moved offset keep one sign ("+13:30" is "-10:30").
        const int total = (wrapped - hours) * 60 + hours * 60 + minutes;
        hours = total / 60;
        minutes = total % 60;
    }
    if (hours == 0 && minutes == 0)
        return "UTC";
    char text[16];
    // The minutes have to be tested too, because zero hours carry no sign: -1800 seconds give 0
    // and -30, printed as "UTC-00:30".
    if (hours < 0 || (hours == 0 && minutes < 0))
        std::snprintf(text, sizeof text, "UTC-%02d:%02d", std::abs(hours), std::abs(minutes));
    else
        std::snprintf(text, sizeof text, "UTC+%02d:%02d", hours, minutes);
    return text;
}
