/*
 * Tests the Internet a last time and makes the Mac remember the run's network, two steps that
 * share only the worker. The first leaves its finding in a metric; the second compares the
 * helper's saved profiles with the settings' SSID and adds a profile only when none matches.
 */
#include "setup/worker/SetupCompletion.h"

#include "mac/Clock.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/HSMetrics.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

namespace {

constexpr const char* kInternetMetricKey = "swi";

// An entry may be a dictionary with an "SSID" or a plain string. Names must match exactly, and
// anything but an array counts as no profiles.
bool holdsProfile(const mac::Value& profiles, const std::string& ssid) {
    if (!profiles.isArray())
        return false;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const mac::Value& profile = profiles.at(i);
        const std::string name = profile.isDictionary() ? profile["SSID"].asString() : profile.asString();
        if (name == ssid)
            return true;
    }
    return false;
}

} // namespace

void performFinalSetupInternetCheck(VazavevAduroroThreadObject& worker) {
    bool found = false;
    if (worker.boolThreadValueForKey(WorkerKey::kUseAirport) || !worker.wanTypeIsPPPAndWanIPIsValid()) {
        found = worker.hasInternet();
    } else {
        TeskLog(kTeskLogInfo, "peformFinalSetupInternetCheck - polling for an internet connection");
        const std::uint64_t start = mac::Clock::monotonicMs();
        for (;;) {
            found = worker.hasInternet();
            // The window is checked after each failed test and before the pause. With quick tests
            // they start at about 0, 5, 10 and so on up to 30 s, where 30000 exceeds 29999 and the
            // loop ends.
            if (found || mac::Clock::monotonicMs() - start > kFinalInternetPollWindowMs ||
                worker.boolThreadValueForKey(WorkerKey::kTerm))
                break;
            mac::Clock::sleepMs(kFinalInternetPollPauseMs);
        }
    }
    HSMetrics::setStringValue(std::string(found ? "true" : "false"), kInternetMetricKey, HSMetrics::kRouterSetup);
}

VazavevAduroroErrorCode ensureSavedProfile(VazavevAduroroThreadObject& worker) {
    if (!worker.boolThreadValueForKey(WorkerKey::kUseAirport))
        return kVAErrorNone;
    std::shared_ptr<HSSettings> settings = worker.settings();
    if (!settings || !settings->wirelessSSID())
        return kVAErrorNone;
    const std::string ssid = *settings->wirelessSSID();
    auto helper = SMJobBlessAppController::helperAppController();
    mac::Value profiles;
    helper->wvt_getArrayOfSavedProfiles(&profiles);
    if (holdsProfile(profiles, ssid))
        return kVAErrorNone;
    if (helper->wvt_saveProfileWithSSID(ssid, std::string(kSavedProfileSecurityType), settings->wirelessPassword(),
                                        0)) {
        // Both marks are set only after a successful save, so a profile that was there before the
        // run is never recorded as added by it.
        worker.setBoolThreadValue(true, WorkerKey::kDontCleanupCachedSSID);
        worker.setThreadObject(ssid, WorkerKey::kAddedSavedProfileSSID);
    }
    return kVAErrorNone;
}
