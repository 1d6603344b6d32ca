// Rejoining the router after it rebooted: the Wi-Fi network again, or the wired adapter's new lease.

#include "setup/worker/HotspotDiscovery.h"

#include "engine/VazavevAduroroShared.h"
#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "platform/validate/Validators.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

namespace discovery {

namespace {

constexpr std::uint64_t kBeforeRejoinMs = 5000;
// With a 5 s pause after each scan this allows 100 s for the network to come back, twice as long
// as the ten scans of scanForConfiguredHotspotSSID.
constexpr int kRejoinScans = 20;
constexpr int kRejoinAttempts = 2;
constexpr std::uint64_t kWiredRejoinWindowMs = 120000;
constexpr std::uint64_t kWiredRejoinPauseMs = 10000;

std::shared_ptr<SMJobBlessAppController> rejoinHelper() {
    return SMJobBlessAppController::helperAppController();
}

bool rejoinStopped(Worker& worker) {
    return !worker.flagsClear();
}

std::optional<std::string> optionalThreadString(Worker& worker, const char* key) {
    if (!worker.threadObjectForKey(key).has_value())
        return std::nullopt;
    return worker.stringThreadValueForKey(key);
}

} // namespace

// Gets the link back first, then compares the router's address with the engine's, and only then
// waits for the router to be ready. An error from the first step is returned unchanged.
VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& worker) {
    TeskLog(kTeskLogInfo, "VazavevAduroroThreadObject : reconnectToHotspotAfterReboot() - Reconnecting to hotspot.");
    mac::Clock::sleepMs(kBeforeRejoinMs);
    VazavevAduroroErrorCode code;
    if (worker.isUsingAirport()) {
        // Drops the old link, so that a later connectedToSSID check tells of a new join and not of
        // the connection from before the reboot.
        rejoinHelper()->wvt_disconnect();
        code = reconnectWirelesslyToHotspot(worker, optionalThreadString(worker, WorkerKey::kCurrentWirelessSSID),
                                            optionalThreadString(worker, WorkerKey::kCurrentWirelessPassword));
    } else {
        code = reconnectWiredToHotspot(worker);
    }
    if (code != kVAErrorNone)
        return code;
    const TeskLibAdapterInfoRef adapter = worker.selectedAdapter();
    if (!adapter)
        return kVAErrorRouterNeverReady;
    // Read again after the link is back, because the router may hand out another address than
    // before the reboot.
    adapter->populateIPInfo();
    if (!adapter->routerIP() || adapter->routerIP()->empty())
        return kVAErrorRouterNeverReady;
    const std::uint32_t router = routerAddressValue(*adapter->routerIP());
    if (router != GetHotspotIPAddress(worker.shared())) {
        TeskLog(kTeskLogInfo,
                "VazavevAduroroThreadObject : reconnectToHotspotAfterReboot() - Ravozuz IP Address has changed to %s",
                adapter->routerIP()->c_str());
        // Must precede the wait below, so that the engine's record already holds the new address
        // by then.
        SetHotspotIPAddress(worker.shared(), router);
    }
    return worker.waitUntilHotspotIsReady();
}

// Waits for the name to reappear before it spends any of its two attempts.
// kVAErrorRouterNeverReady means the network was not seen again; kVAErrorCouldNotConnect means it
// was seen but not joined. An absent SSID is handled as an empty name.
VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& worker, const std::optional<std::string>& ssid,
                                                     const std::optional<std::string>& password) {
    const std::string name = ssid.value_or("");
    if (const VazavevAduroroErrorCode code = pollForConfiguredHotspotSSID(worker, name); code != kVAErrorNone)
        return code;
    for (int attempt = 0; attempt < kRejoinAttempts; ++attempt) {
        if (rejoinStopped(worker))
            break;
        // Both must hold: a join reported as successful still counts as failed if the Mac ends up
        // on another network.
        if (didezezWithSSID(worker, name, password) && connectedToSSID(name))
            return kVAErrorNone;
    }
    return kVAErrorCouldNotConnect;
}

// Having no selected adapter does not end the wait; the loop refreshes and looks again. The stop
// flags are tested after the address, so an address that is already valid wins over a cancel.
// Pauses of 10 s in a 120 s window leave room for about twelve rounds.
VazavevAduroroErrorCode reconnectWiredToHotspot(Worker& worker) {
    const std::uint64_t start = mac::Clock::monotonicMs();
    while (mac::Clock::monotonicMs() - start < kWiredRejoinWindowMs) {
        rejoinHelper()->refreshEthernetAdapters();
        if (const TeskLibAdapterInfoRef adapter = worker.selectedAdapter()) {
            adapter->populateIPInfo();
            if (IsValidIPv4Address(adapter->routerIP(), false))
                return kVAErrorNone;
        }
        if (rejoinStopped(worker))
            break;
        mac::Clock::sleepMs(kWiredRejoinPauseMs);
    }
    return kVAErrorRouterNeverReady;
}

// Tells only whether the network is visible again and does not hand it on, so didezezWithSSID
// scans once more to get it. A stop is noticed before the pause, not after it.
VazavevAduroroErrorCode pollForConfiguredHotspotSSID(Worker& worker, const std::string& ssid) {
    for (int scan = 0; scan < kRejoinScans; ++scan) {
        std::optional<Wavlet_NetworkList> found;
        rejoinHelper()->wvt_scanWithSSID(ssid, &found, scan == 0);
        if (found && !found->empty())
            return kVAErrorNone;
        if (rejoinStopped(worker))
            break;
        mac::Clock::sleepMs(kScanPauseMs);
    }
    return kVAErrorRouterNeverReady;
}

// A current network without an SSID never matches, not even when the wanted name is empty.
bool connectedToSSID(const std::string& ssid) {
    std::shared_ptr<Wavlet_NetworkInstance> current;
    if (!rejoinHelper()->wvt_getCurrentNetwork(&current) || !current)
        return false;
    return current->ssid() && *current->ssid() == ssid;
}

} // namespace discovery
