/*
 * Finds an administrator password that the router accepts, then compares the router's serial
 * number and model name with the settings or fills them in. The lower functions each make calls
 * through Zek::Device and turn the client status into a worker code; the determine functions run
 * them for the worker and keep the results in its thread dictionary and settings. The serial
 * number step logs in with the password stored by the password step, so it has to come after it.
 * The model name step uses the factory login and does not depend on that.
 */
#include "setup/worker/AdminPassword.h"

#include "engine/EngineSettings.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "hnap/object/ZekStruct.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/StringCase.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/HSMetrics.h"
#include "services/ProductIdentity.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerRouterAccess.h"
#include "text/Utf8.h"

#include <vector>

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;

Zek::Device deviceFor(std::uint32_t routerAddress, const std::string& password) {
    return Zek::Device(static_cast<unsigned long>(routerAddress), 80, kHnapAdminUserSetting, password.c_str());
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return mac::lowercaseString(a) == mac::lowercaseString(b);
}

} // namespace

VazavevAduroroErrorCode TryAdminPassword(std::uint32_t routerAddress, const std::string& password) {
    Zek::Device device = deviceFor(routerAddress, password);
    std::int32_t result = Zek_Result_ERROR;
    const std::int32_t status = device.IsDeviceReady(&result, kAdminPasswordCallTimeoutSeconds);
    // A router that answers but reports ERROR has still let the password through, so this counts
    // as accepted. As result starts out as ERROR, a CallResultNotOK that leaves it unset is
    // accepted as well.
    if (status == 0 || (status == Zek::CallResultNotOK && result == Zek_Result_ERROR))
        return kVAErrorNone;
    return WorkerCodeFromClientStatus(status);
}

VazavevAduroroErrorCode DetermineAdminPassword(std::uint32_t routerAddress, const std::string& password,
                                               const std::optional<std::string>& settingsPassword, bool noFallback,
                                               const std::optional<std::string>& wifiPassword, std::string* out) {
    if (!out)
        return kVAErrorUndefined;
    std::vector<std::string> candidates{password};
    // With noFallback only the given password is sent, even if the Wi-Fi and settings passwords
    // are passed in.
    if (!noFallback) {
        const std::string factory = kFactoryAdminPasswordSetting;
        // Compares exactly, case included, with all candidates collected so far, since each
        // repeated password would cost another call of up to 120 seconds. For example, given
        // "abc", Wi-Fi "abc" and settings "xyz", with a factory password different from both, the
        // router gets three calls: "abc", factory, "xyz".
        const auto untried = [&](const std::string& candidate) {
            for (const auto& tried : candidates)
                if (tried == candidate)
                    return false;
            return true;
        };
        if (untried(factory))
            candidates.push_back(factory);
        if (wifiPassword && untried(*wifiPassword))
            candidates.push_back(*wifiPassword);
        if (settingsPassword && untried(*settingsPassword))
            candidates.push_back(*settingsPassword);
    }
    VazavevAduroroErrorCode code = kVAErrorClientAuthentication;
    for (const auto& candidate : candidates) {
        code = TryAdminPassword(routerAddress, candidate);
        if (code == kVAErrorNone) {
            *out = candidate;
            return kVAErrorNone;
        }
        // Only a refusal says something about the password. Any other failure would not be cured
        // by the next candidate, so it ends the trial, with out left untouched.
        if (code != kVAErrorClientAuthentication)
            return code;
    }
    return code;
}

VazavevAduroroErrorCode GetHotspotSerialNumber(std::uint32_t routerAddress, const std::wstring& password,
                                               std::wstring* out) {
    if (!out)
        return kVAErrorUndefined;
    // The engine holds the password as wide text, while deviceFor takes UTF-8.
    Zek::Device device = deviceFor(routerAddress, text::wideToUtf8(password));
    Core::GetDeviceSettings2Response settings;
    const std::int32_t status = device.GetDeviceSettings2(&settings, nullptr, kAdminPasswordCallTimeoutSeconds);
    if (status != 0)
        return WorkerCodeFromClientStatus(status);
    // The pointer can be null, which std::string must not be built from. It becomes an empty
    // serial number, reported by determineHotspotSerialNumberAndConfirmMatch as
    // kVAErrorMissingSerialNumber.
    const char* serial = settings.GetSerialNumber();
    *out = text::utf8ToWide(serial ? serial : "");
    return kVAErrorNone;
}

VazavevAduroroErrorCode GetHotspotModelName(std::uint32_t routerAddress, std::wstring* out) {
    if (!out)
        return kVAErrorUndefined;
    // The factory login is used whatever password was found, so this call works from the router
    // address alone.
    Zek::Device device = deviceFor(routerAddress, kFactoryAdminPasswordSetting);
    Core::GetDeviceSettingsResponse settings;
    const std::int32_t status = device.GetDeviceSettings(&settings, nullptr, kAdminPasswordCallTimeoutSeconds);
    if (status != 0)
        return WorkerCodeFromClientStatus(status);
    const char* model = settings.GetModelName();
    const char* firmware = settings.GetFirmwareVersion();
    *out = text::utf8ToWide(model ? model : "");
    TeskLog(kTeskLogInfo, "\n---Ravozuz Info:---\nModel name: %s\nFirmware version: %s\n-------------------\n",
            model ? model : "", firmware ? firmware : "");
    HSMetrics::setStringValue(std::string(firmware ? firmware : ""), "fv", HSMetrics::kRouterSetup);
    return kVAErrorNone;
}

VazavevAduroroErrorCode determineCurrentHotspotAdminPasswordAllowUserRetry(VazavevAduroroThreadObject& worker) {
    // The trial begins with the password the worker already holds; it is put under the key that
    // the rounds below read.
    worker.setThreadObject(text::wideToUtf8(worker.hotspotCurrentAdminPassword()), WorkerKey::kWorkingAdminPassword);

    std::shared_ptr<HSSettings> fileSettings;
    // Settings of an installed tool, at the current or the old path, take precedence over the
    // sibling file. When none of the files exists there is simply no settings password to try.
    if (mac::FileManager::fileExistsAtPath(HSSettings::settingsFilePathForInstalledTool()) ||
        mac::FileManager::fileExistsAtPath(HSSettings::settingsFilePathForOldInstalledTool()))
        fileSettings = HSSettings::installedToolSettings();
    else if (mac::FileManager::fileExistsAtPath(HSSettings::settingsFilePathForSiblingSettings()))
        fileSettings = HSSettings::siblingSettings();
    const std::optional<std::string> settingsPassword = fileSettings ? fileSettings->adminPassword() : std::nullopt;

    const std::uint32_t router = worker.hotspotIPAddress();
    const auto wifiPassword = [&] { return worker.getCurrentWirelessPassword(); };
    // Reads the key at each call instead of keeping a copy, so a password stored there during a
    // question is used in the next trial.
    const auto working = [&] { return worker.stringThreadValueForKey(WorkerKey::kWorkingAdminPassword); };

    std::string accepted;
    VazavevAduroroErrorCode result =
        DetermineAdminPassword(router, working(), settingsPassword, false, wifiPassword(), &accepted);
    // The first trial has already run, so three questions allow four trials in all. Only a refusal
    // leads to a question; any other code ends the loop and is returned below.
    for (int question = 0; question < kWrongAdminPasswordQuestions && result == kVAErrorClientAuthentication;
         ++question) {
        if (!worker.ask(kHSCWrongAdminPassword))
            return kVAErrorClientAuthentication;
        // The fallbacks were refused in the first trial, so after a question only the working
        // password is sent.
        result = DetermineAdminPassword(router, working(), std::nullopt, true, wifiPassword(), &accepted);
        // When the run is cancelled during the trial, even an accepted password is not stored.
        if (!worker.flagsClear())
            return result;
    }
    if (result != kVAErrorNone)
        return result;
    // The engine's calls take the password as wide text: its one conversion.
    worker.setHotspotCurrentAdminPassword(text::utf8ToWide(accepted));
    // kWorkingAdminPassword is not updated here: if a fallback was accepted, it still holds the
    // password tried first, and this key holds the one that works.
    worker.setThreadObject(accepted, WorkerKey::kCurrentAdminPassword);
    if (auto settings = worker.settings())
        settings->setAdminPassword(accepted);
    return kVAErrorNone;
}

VazavevAduroroErrorCode determineHotspotSerialNumberAndConfirmMatch(VazavevAduroroThreadObject& worker) {
    std::wstring serial;
    const VazavevAduroroErrorCode code =
        GetHotspotSerialNumber(worker.hotspotIPAddress(), worker.hotspotCurrentAdminPassword(), &serial);
    // A cancelled run can return kVAErrorNone here without any comparison, so callers must look at
    // the flags as well.
    if (!worker.flagsClear() || code != kVAErrorNone)
        return code;
    if (serial.empty())
        return kVAErrorMissingSerialNumber;
    const std::string routerSerial = text::wideToUtf8(serial);
    std::shared_ptr<HSSettings> settings = worker.settings();
    if (!settings)
        return kVAErrorDictionaryCreationFailed;
    const std::string expected = settings->serialNumber().value_or("");
    // A serial number already in the settings has to match, ignoring case ("ab12" matches "AB12").
    // If there is none, the router's own is taken over, and later comparisons are made against it.
    if (!expected.empty()) {
        if (!sameIgnoringCase(expected, routerSerial))
            return kVAErrorWrongSerialNumber;
    } else {
        settings->setSerialNumber(routerSerial);
    }
    // Read back from the settings, so the metrics get the spelling held there when it differs from
    // the router's in case.
    const std::string recorded = settings->serialNumber().value_or("");
    HSMetrics::setStringValue(recorded, "netid", HSMetrics::kRouterSetup);
    HSMetrics::setStringValue(recorded, "sn", HSMetrics::kRouterSetup);
    return kVAErrorNone;
}

VazavevAduroroErrorCode determineHotspotModelNameAndConfirmMatch(VazavevAduroroThreadObject& worker) {
    std::wstring model;
    const VazavevAduroroErrorCode code = GetHotspotModelName(worker.hotspotIPAddress(), &model);
    if (!worker.flagsClear() || code != kVAErrorNone)
        return code;
    if (model.empty())
        return kVAErrorMissingModelName;
    const std::string routerModel = text::wideToUtf8(model);
    std::shared_ptr<HSSettings> settings = worker.settings();
    if (!settings)
        return kVAErrorDictionaryCreationFailed;
    const std::string expected = settings->modelName().value_or("");
    if (!expected.empty()) {
        // A match returns early, so the mainstream notification below is posted only when the
        // model name was missing and came from the router.
        if (sameIgnoringCase(expected, routerModel))
            return kVAErrorNone;
        const std::string detail =
            mac::format("The set-up key is for model %@; the router in range is model %@.", expected, routerModel);
        TeskLog(kTeskLogError, "Wrong model name: %@", detail);
        // The error code cannot carry the two model names, so the sentence is stored beside it.
        worker.setThreadObject(detail, WorkerKey::kFailureDetail);
        return kVAErrorWrongModelName;
    }
    settings->setModelName(routerModel);
    // The order matters: markFiredIsMainstream is called only for a mainstream model, and its
    // result decides whether the notification goes out.
    if (IsMainstreamModel(routerModel) && worker.markFiredIsMainstream())
        worker.postNotification(kHSCIsMainstream);
    return kVAErrorNone;
}
