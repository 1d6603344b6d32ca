/*
 * Settles which network name and passwords a run works with, handing them from step to step
 * through the worker's thread dictionary. reconcileHotspotSettings sets the Configured flag and,
 * over a cable, replaces the current values by those the router reports.
 * configureHotspotSettingsIfNecessary starts from these, copies them to the working values and
 * writes only where something disagrees. It calls generateHotspotSettingsIfNecessary itself when
 * the wireless password is not valid, so that step must not assume a new router. The full write is
 * left to configureHotspotSettings.
 */
#include "setup/worker/SettingsReconciliation.h"

#include "engine/HotspotFactoryDefaults.h"
#include "engine/HotspotTextRules.h"
#include "engine/HotspotWireless.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "hnap/object/ZekStruct.h"
#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "services/GeneratedIdentifiers.h"
#include "setup/worker/RouterConfiguration.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerRouterAccess.h"
#include "text/Utf8.h"

namespace {

std::string threadText(VazavevAduroroThreadObject& worker, const char* key) {
    return worker.stringThreadValueForKey(key);
}

} // namespace

// Asks the router with the administrator password the worker holds now. Missing settings or a
// missing serial number reach the engine as an empty string, not as a null pointer.
bool isHotspotFactoryReset(VazavevAduroroThreadObject& worker) {
    Zek::Device device = WorkerHotspotDevice(worker, text::wideToUtf8(worker.hotspotCurrentAdminPassword()));
    std::shared_ptr<HSSettings> settings = worker.settings();
    const std::wstring serial =
        text::utf8ToWide(settings ? settings->serialNumber().value_or(std::string()) : std::string());
    bool factory = false;
    const std::int32_t status = IsHotspotInFactoryDefaultState(device, serial.c_str(), &factory);
    // Both parts are needed: after a failed call the flag says nothing about the router, and the
    // caller then marks it as configured.
    return status == 0 && factory;
}

VazavevAduroroErrorCode reconcileHotspotSettings(VazavevAduroroThreadObject& worker) {
    // Comes before the Wi-Fi return because the flag is wanted on both paths; the rest of the
    // function is for a cable only.
    worker.setBoolThreadValue(!isHotspotFactoryReset(worker), WorkerKey::kConfigured);
    if (worker.boolThreadValueForKey(WorkerKey::kUseAirport))
        return kVAErrorNone;

    const std::string currentSSID = threadText(worker, WorkerKey::kCurrentWirelessSSID);
    const std::string currentPassword = threadText(worker, WorkerKey::kCurrentWirelessPassword);
    const std::wstring adminPassword = text::utf8ToWide(threadText(worker, WorkerKey::kCurrentAdminPassword));
    const std::wstring desiredSSID = text::utf8ToWide(currentSSID);
    const std::wstring desiredPassword = text::utf8ToWide(currentPassword);
    Zek::Device device = WorkerHotspotDevice(worker, text::wideToUtf8(worker.hotspotCurrentAdminPassword()));
    std::wstring ssid, password;
    bool passwordIsAdminPassword = false, radioEnabled = false, ssidBroadcast = false;
    const std::int32_t status =
        CheckHotspotWirelessSettingsInSync(device, adminPassword.c_str(), desiredSSID.c_str(), desiredPassword.c_str(),
                                           &ssid, &password, &passwordIsAdminPassword, &radioEnabled, &ssidBroadcast);
    // A failure leaves the SSID, password and radio values in the dictionary as they were; only
    // the Configured flag has been set by then.
    if (status != 0) {
        TeskLog(kTeskLogError, "ConfirmSettings: CheckHotspotWirelessSettingsInSync failed with error %d", status);
        return VazavevAduroroErrorFromClientResult(&status);
    }

    worker.setBoolThreadValue(radioEnabled, WorkerKey::kRadioEnabled);
    worker.setBoolThreadValue(ssidBroadcast, WorkerKey::kSSIDBroadcast);
    // The mismatch is only logged here. configureHotspotSettingsIfNecessary compares the two
    // passwords itself and asks the user before changing anything.
    if (!passwordIsAdminPassword)
        TeskLog(kTeskLogInfo, "reconcileHotspotSettings: wireless password does not match admin password");

    const std::string routerSSID = text::wideToUtf8(ssid);
    const std::string routerPassword = text::wideToUtf8(password);
    if (routerSSID != currentSSID)
        TeskLog(kTeskLogInfo, "reconcileHotspotSettings: the hotspot's wireless SSID is out of sync with the settings "
                              "file. Settings will be updated with the new value");
    if (routerPassword != currentPassword)
        TeskLog(kTeskLogInfo, "reconcileHotspotSettings: the hotspot's wireless password is out of sync with the "
                              "settings file. Settings will be updated with the new value");

    // The router's values win without a question. The dictionary and the settings object are
    // changed together so that later steps and the saved settings name the same network.
    worker.setThreadObject(routerSSID, WorkerKey::kCurrentWirelessSSID);
    worker.setThreadObject(routerPassword, WorkerKey::kCurrentWirelessPassword);
    if (std::shared_ptr<HSSettings> settings = worker.settings()) {
        settings->setWirelessSSID(routerSSID);
        settings->setWirelessPassword(routerPassword);
    }
    return kVAErrorNone;
}

VazavevAduroroErrorCode generateHotspotSettingsIfNecessary(VazavevAduroroThreadObject& worker) {
    std::string ssid, wirelessPassword, adminPassword;
    // Reads the cached settings, not worker.settings(). An absent value becomes empty, which the
    // tests below treat as missing; without cached settings all three are made up or derived.
    if (std::shared_ptr<HSSettings> cached = worker.cachedSettings()) {
        ssid = cached->wirelessSSID().value_or(std::string());
        wirelessPassword = cached->wirelessPassword().value_or(std::string());
        adminPassword = cached->adminPassword().value_or(std::string());
    }

    // Without a resource loader the SSID stays empty and goes to the page that way.
    if (ssid.empty()) {
        if (std::shared_ptr<ResourceLoader> loader = WorkerResourceLoader(worker))
            ssid = loader->generateSSID();
        TeskLog(kTeskLogInfo, "Generated random hotspot SSID: %@", ssid);
    }
    // Only the wireless password has to be filled here. With wireless empty and administrator
    // "abc", wireless becomes "abc"; with wireless "xyz" and administrator empty, nothing is
    // assigned, since the working administrator password is derived from the wireless one after
    // the question. If both are set and differ, the wireless one wins.
    if (wirelessPassword.empty() && adminPassword.empty()) {
        wirelessPassword = MakeRandomWirelessPassword();
        TeskLog(kTeskLogInfo, "Generated random hotspot password");
    } else if (wirelessPassword.empty()) {
        TeskLog(kTeskLogInfo, "No wireless password is set. Setting wireless password to match admin password.");
        wirelessPassword = adminPassword;
    } else if (adminPassword.empty()) {
        TeskLog(kTeskLogInfo, "No admin password is set. Setting admin password to match wireless password.");
    }

    worker.setThreadObject(ssid, WorkerKey::kWorkingWirelessSSID);
    worker.setThreadObject(wirelessPassword, WorkerKey::kWorkingWirelessPassword);
    // The page shows both values and writes the user's (trimmed) answers back under the same keys. A
    // cancel or back at the question is the chain's to see.
    worker.ask(kHSCEditGeneratedSettings);
    // Must follow the question and read the dictionary again: the local variable still holds the
    // password from before the user's edit.
    worker.setThreadObject(threadText(worker, WorkerKey::kWorkingWirelessPassword), WorkerKey::kWorkingAdminPassword);
    return kVAErrorNone;
}

// Brings a configured router into line with the least writing. The current passwords are read once
// at the start, so later comparisons use what the router had, even after the working values were
// generated or edited.
VazavevAduroroErrorCode configureHotspotSettingsIfNecessary(VazavevAduroroThreadObject& worker) {
    const std::string currentAdminPassword = threadText(worker, WorkerKey::kCurrentAdminPassword);
    const std::string currentWirelessPassword = threadText(worker, WorkerKey::kCurrentWirelessPassword);
    worker.setThreadObject(threadText(worker, WorkerKey::kCurrentWirelessSSID), WorkerKey::kWorkingWirelessSSID);
    worker.setThreadObject(currentWirelessPassword, WorkerKey::kWorkingWirelessPassword);
    worker.setThreadObject(currentAdminPassword, WorkerKey::kWorkingAdminPassword);

    bool generated = false;
    // An invalid wireless password cannot be kept, so a new one is made up and shown to the user.
    // The generated flag then forces the full write at the end, even when the radio is up.
    if (!IsValidWirelessPassword(text::utf8ToWide(threadText(worker, WorkerKey::kWorkingWirelessPassword)).c_str())) {
        const VazavevAduroroErrorCode code = generateHotspotSettingsIfNecessary(worker);
        generated = true;
        if (!worker.flagsClear() || code != kVAErrorNone)
            return code;
    }

    // Reads the working password again because the generating step may have replaced it; the
    // administrator password is the one from before that step.
    const bool passwordsEqual = threadText(worker, WorkerKey::kWorkingWirelessPassword) == currentAdminPassword;
    const bool radioUp = worker.boolThreadValueForKey(WorkerKey::kRadioEnabled) &&
                         worker.boolThreadValueForKey(WorkerKey::kSSIDBroadcast);
    VazavevAduroroErrorCode result = kVAErrorNone;
    if (!(radioUp && passwordsEqual)) {
        // A refusal is not an error: the step answers 0 with the router unwritten. The same return
        // serves a cancel, which the chain finds in the flags.
        if (!worker.ask(kHSCUpdateSettings) || !worker.flagsClear())
            return kVAErrorNone;
        // Changes the administrator password alone, to the existing wireless password. A generated
        // password skips this, as the full write below takes care of it.
        if (!generated && !passwordsEqual) {
            Zek::Device device = WorkerHotspotDevice(worker, currentAdminPassword);
            mac::Clock::sleepMs(kBeforeAdminPasswordChangeMs);
            const std::wstring newPassword = text::utf8ToWide(currentWirelessPassword);
            std::int32_t routerResult = 0;
            // Set before the call, not after its success, because a call that reports a failure
            // may still have reached the router.
            worker.setRestoreIfCancelled(true);
            const std::int32_t status = SetHotspotAdminPassword(device, newPassword.c_str(), &routerResult);
            if (status == 0) {
                // The dictionary, the settings object and the worker's own copy all take the new
                // password before the rejoin, so that nothing signs in to the rebooted router with
                // the old one.
                worker.setThreadObject(currentWirelessPassword, WorkerKey::kCurrentAdminPassword);
                if (std::shared_ptr<HSSettings> settings = worker.settings())
                    settings->setAdminPassword(currentWirelessPassword);
                worker.setHotspotCurrentAdminPassword(newPassword);
                if (routerResult == Zek_Result_REBOOT)
                    result = worker.reconnectToHotspotAfterReboot();
            } else {
                result = VazavevAduroroErrorFromClientResult(&status);
            }
        }
    }
    // With the radio up and broadcasting and nothing generated, the password change was all there
    // was to do, or there was nothing at all. A silent radio or a generated password needs the
    // full write.
    if (!generated && radioUp)
        return result;
    return configureHotspotSettings(worker);
}
