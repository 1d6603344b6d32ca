/*
 * Chooses between Wi-Fi and Ethernet for the run and brings the chosen adapters up through the
 * helper application. prepAdapter looks for adapters, stores the choice under kUseAirport, then
 * hands over to prepareWiFi or enables the Ethernet adapters; Wi-Fi wins when both kinds exist.
 * kVAErrorNone is also returned when the user gives up, so the code alone does not prove that an
 * adapter is ready.
 */
#include "setup/worker/AdapterPreparation.h"

#include "mac/Clock.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

namespace {

// active and powered start as false: where a failed query leaves them untouched, prepareWiFi tries
// to enable and power the adapter instead of skipping it.
struct WiFiStatus {
    bool exists = true;
    bool active = false;
    bool powered = false;
};

bool queryStatus(SMJobBlessAppController& helper, WiFiStatus* status) {
    std::optional<std::string> adapterIP, routerIP;
    return helper.wvt_getStatusOfExists(&status->exists, &status->active, &status->powered, &adapterIP, &routerIP);
}

void switchJoinModeOff(VazavevAduroroThreadObject& worker, SMJobBlessAppController& helper) {
    std::optional<std::string> mode;
    if (!helper.wvt_getJoinModeFallback(&mode) || !mode || *mode == kJoinModeDoNothing)
        return;
    // Stored before the change and cleared again if the change fails, so this function leaves an
    // old mode behind only when it really replaced one.
    worker.setThreadObject(*mode, WorkerKey::kOldJoinModeFallback);
    if (helper.wvt_setJoinModeFallback(kJoinModeDoNothing)) {
        TeskLog(kTeskLogInfo, "Changing join mode temporarily to prevent being prompted to join open networks");
    } else {
        TeskLog(kTeskLogError, "Could not change join mode to prevent being prompted to join open networks...!");
        worker.setThreadObject(std::any(), WorkerKey::kOldJoinModeFallback);
    }
}

// The Wi-Fi adapter enabled and powered; 0, 2005 or 2032 (or 0 when the user gave up).
VazavevAduroroErrorCode prepareWiFi(VazavevAduroroThreadObject& worker, SMJobBlessAppController& helper) {
    switchJoinModeOff(worker, helper);
    WiFiStatus status;
    queryStatus(helper, &status);
    VazavevAduroroErrorCode result = kVAErrorNone;
    if (!status.active) {
        if (!helper.enableAiportAdapters(true)) {
            // The failure is kept, not returned at once: power is still attempted, and the code
            // goes back at the end.
            result = kVAErrorEnableAdapterFailed;
        } else if (!queryStatus(helper, &status)) {
            TeskLog(kTeskLogError, "wvt_getStatus failed");
            status.active = true;
            // Counting the radio as unpowered makes the wvt_setPower call below run.
            status.powered = false;
        }
    }
    if (!status.powered && !helper.wvt_setPower(true)) {
        TeskLog(kTeskLogError, "Failed to power on airport");
        // The user powers the radio; the worker only looks again.
        while (!status.powered) {
            // The indefinite retry only sleeps and asks nothing, so this check is what lets a
            // cancelled run leave the loop.
            if (!worker.flagsClear())
                return kVAErrorNone;
            if (worker.boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely)) {
                mac::Clock::sleepMs(kPowerRetryIndefinitelyMs);
            } else {
                TeskLog(kTeskLogError, "Need airport power to continue");
                if (!worker.ask(kHSCAirportNeedsPower))
                    return kVAErrorNone;
            }
            if (!queryStatus(helper, &status)) {
                TeskLog(kTeskLogError, "Couldn't get airport power status");
                return kVAErrorWifiToolFailed;
            }
        }
    }
    worker.postNotification(kHSCWiFiOn);
    return result;
}

} // namespace

VazavevAduroroErrorCode prepAdapter(VazavevAduroroThreadObject& worker) {
    bool useWiFi = false;
    bool hasWired = false;
    for (int questions = 0;; ++questions) {
        useWiFi = !TeskLibAdapterInfo::enumerateWirelessAdapters().empty();
        hasWired = !TeskLibAdapterInfo::enumerateWiredAdapters().empty();
        // The limit is tested after the look, so the last answer is still followed by one: three
        // questions, four looks.
        if (useWiFi || hasWired || questions >= kNoAdapterQuestions)
            break;
        if (!worker.ask(kHSCNoAdaptersFound))
            return kVAErrorNone;
    }
    worker.setBoolThreadValue(useWiFi, WorkerKey::kUseAirport);
    if (useWiFi)
        worker.postNotification(kHSCWiFiAdapterFound);
    if (hasWired)
        worker.postNotification(kHSCWiredAdapterFound);

    const std::shared_ptr<SMJobBlessAppController> helper = SMJobBlessAppController::helperAppController();
    VazavevAduroroErrorCode result = kVAErrorNone;
    if (useWiFi) {
        result = prepareWiFi(worker, *helper);
        // prepareWiFi gives kVAErrorNone when the user gives up, so the flags decide here; an
        // error code is dropped too once a flag is set.
        if (!worker.flagsClear())
            return kVAErrorNone;
    } else if (hasWired) {
        if (helper->enableEthernetAdapters(true)) {
            TeskLog(kTeskLogInfo, "Waiting for adapters to obtain IPs");
            // A fixed wait of 15 seconds, not a poll: it runs in full even if an address arrives
            // earlier.
            mac::Clock::sleepMs(kWiredAddressSettleMs);
        } else {
            result = kVAErrorEnableAdapterFailed;
        }
    }
    mac::Clock::sleepMs(kAfterAdapterPreparationMs);
    // With neither kind of adapter, result is still kVAErrorNone, so the missing-adapter code has
    // to be chosen here.
    return useWiFi || hasWired ? result : kVAErrorNoAdapters;
}
