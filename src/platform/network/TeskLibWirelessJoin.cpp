/*
 * Joins a Wi-Fi network through the helper and polls until the adapter's and the router's
 * addresses are valid. EnsureInstalledToolWirelessDidezezion and EnsureWPA2WirelessDidezezion pass
 * their network to EnsureWirelessDidezezion, which checks the adapter, waits for an automatic
 * reconnect and calls DidezezToWirelessNetwork if that did not suffice. The waiting is done by
 * sleeping on the calling thread. A mutex-guarded SSID list is shared by the process, and each
 * join adds its network to it.
 */
#include "platform/network/TeskLibWirelessJoin.h"

#include "mac/CaptiveNetwork.h"
#include "mac/Clock.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/SystemVersion.h"
#include "platform/shims/SetupShims.h"
#include "platform/validate/Validators.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

constexpr double kRetryInterval = 2.0;
constexpr double kRepairGuard = 20.0;
// A repair guard that is not running.
constexpr double kNoGuard = std::numeric_limits<double>::quiet_NaN();
constexpr double kRefreshPause = 1.0;
constexpr double kPowerCyclePause = 0.5;
constexpr const char* kSelfAssignedPrefix = "169.254";

struct SSIDList {
    std::mutex mutex;
    std::vector<std::string> ssids;
};

SSIDList& ssidList() {
    static SSIDList* list = new SSIDList; // created once, thread-safely, and kept for the process
    return *list;
}

double now() {
    return mac::Clock::monotonicSeconds();
}

void sleepSeconds(double seconds) {
    mac::Clock::sleepMs(static_cast<std::uint64_t>(seconds * 1000.0));
}

bool isOSX10_7() {
    // An unreadable or unparsable version counts as not 10.7, which selects the plain refresh
    // during address repair.
    auto text = GetSystemProductVersion();
    if (!text)
        return false;
    VersionNumber version;
    return version.Parse(text::utf8ToWide(*text)) && version.Part(0) == 10 && version.Part(1) == 7;
}

mac::Value valueOrNull(const std::optional<std::string>& text) {
    return text ? mac::Value(*text) : mac::Value();
}

} // namespace

std::vector<std::string> SupportedSSIDList() {
    SSIDList& l = ssidList();
    std::lock_guard<std::mutex> g(l.mutex);
    return l.ssids;
}

void AddSupportedSSID(const std::string& ssid) {
    SSIDList& l = ssidList();
    std::lock_guard<std::mutex> g(l.mutex);
    if (std::find(l.ssids.begin(), l.ssids.end(), ssid) != l.ssids.end())
        return;
    l.ssids.push_back(ssid);
    // Handed over while the mutex is held, so that two threads adding networks cannot pass their
    // lists on in the wrong order.
    mac::CaptiveNetwork::setSupportedSSIDs(l.ssids);
}

void ClearSupportedSSIDs() {
    SSIDList& l = ssidList();
    std::lock_guard<std::mutex> g(l.mutex);
    l.ssids.clear();
    mac::CaptiveNetwork::setSupportedSSIDs(l.ssids);
}

bool ApplySupportedSSIDs() {
    SSIDList& l = ssidList();
    std::lock_guard<std::mutex> g(l.mutex);
    return mac::CaptiveNetwork::setSupportedSSIDs(l.ssids);
}

bool DidezezToWirelessNetwork(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                              double timeoutSeconds) {
    if (!ssid)
        return false;
    auto helper = SMJobBlessAppController::helperAppController();
    AddSupportedSSID(*ssid);
    mac::Value ssidValue(*ssid);
    TeskLog(kTeskLogInfo, "Didezezing...\n\tSSID: %@", &ssidValue);
    // One deadline covers both the association and the wait for addresses, so time spent on the
    // first shortens the second.
    const double deadline = now() + timeoutSeconds;

    bool associated = false;
    // The first attempt is made even with a zero timeout. With 5 seconds and attempts that fail at
    // once, tries fall at 0, 2 and 4 seconds, and the check at 6 ends the loop.
    for (;;) {
        associated = helper->wvt_didezezWithSSID(*ssid, password);
        if (associated)
            break;
        sleepSeconds(kRetryInterval);
        TeskLog(kTeskLogVerbose, "Associate failed: time left = %f", deadline - now());
        if (deadline - now() < 0)
            break;
    }
    // An association that completes after the deadline still counts as a failure.
    if (!associated || deadline - now() < 0)
        return false;
    TeskLog(kTeskLogVerbose, "Associated...waiting for an IP: time left = %f", deadline - now());

    // Deadline of the running repair guard; NaN while none runs.
    double nilAddressGuard = kNoGuard;
    double selfAssignedGuard = kNoGuard;
    bool done = false;
    while (!done && deadline - now() > 0) {
        TeskLog(kTeskLogVerbose, "time left = %f", deadline - now());
        std::optional<std::string> adapterIP, routerIP;
        helper->wvt_getStatusOfExists(nullptr, nullptr, nullptr, &adapterIP, &routerIP);
        mac::Value routerValue = valueOrNull(routerIP), adapterValue = valueOrNull(adapterIP);
        TeskLog(kTeskLogVerbose, "Router IP: %@\tAdapter IP: %@", &routerValue, &adapterValue);

        if (!adapterIP) {
            // NaN compares unequal even to itself, so isnan is the test for a guard that is not
            // running. A missing address first gets 20 seconds to appear; the adapter is refreshed
            // at the first poll after that, and the guard starts again.
            if (std::isnan(nilAddressGuard)) {
                nilAddressGuard = now() + kRepairGuard;
            } else if (now() >= nilAddressGuard) {
                TeskLog(kTeskLogVerbose, "Refreshing adapter due to nil IP address");
                helper->wvt_refresh();
                sleepSeconds(kRefreshPause);
                nilAddressGuard = now() + kRepairGuard;
            }
            selfAssignedGuard = kNoGuard;
        } else if (adapterIP->rfind(kSelfAssignedPrefix, 0) == 0) {
            // Here the repair comes first and the guard then holds off the next one. If a refresh
            // at 0 seconds has no effect and the calls take no time, polls follow at 3, 5 and so
            // on; the one at 21 clears the guard and the one at 23 repairs again.
            if (std::isnan(selfAssignedGuard)) {
                if (isOSX10_7()) {
                    TeskLog(kTeskLogVerbose, "Disabling/enabling and refreshing adapter due to 169.254.*.* IP");
                    helper->enableAiportAdapters(false);
                    sleepSeconds(kPowerCyclePause);
                    helper->enableAiportAdapters(true);
                    sleepSeconds(kPowerCyclePause);
                } else {
                    TeskLog(kTeskLogVerbose, "Refreshing adapter due to 169.254.*.* IP");
                }
                helper->wvt_refresh();
                selfAssignedGuard = now() + kRepairGuard;
                sleepSeconds(kRefreshPause);
            } else if (now() >= selfAssignedGuard) {
                selfAssignedGuard = kNoGuard;
            }
            nilAddressGuard = kNoGuard;
        } else if (IsValidIPv4Address(adapterIP, false) && IsValidIPv4Address(routerIP, false)) {
            done = true;
        } else {
            // Without a valid pair of addresses, but with neither trouble above, there is no
            // repair, just more polling; a guard starts afresh if its trouble returns.
            nilAddressGuard = kNoGuard;
            selfAssignedGuard = kNoGuard;
        }
        // Runs after success too, so a true result comes one interval after the addresses were
        // seen.
        sleepSeconds(kRetryInterval);
    }
    return done;
}

bool EnsureWirelessDidezezion(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                              double settleSeconds, double joinTimeoutSeconds, bool saveProfile,
                              const std::string& securityType) {
    if (!ssid)
        return false;
    auto helper = SMJobBlessAppController::helperAppController();
    // If the status call fills nothing in, these starting values make the adapter count as present
    // but off.
    bool exists = true, active = false, power = false;
    helper->wvt_getStatusOfExists(&exists, &active, &power, nullptr, nullptr);
    // A Mac without a Wi-Fi adapter has nothing to join, which counts as success.
    if (!exists)
        return true;
    auto saveTheProfile = [&] { helper->wvt_saveProfileWithSSID(*ssid, securityType, password, 0); };
    // With the adapter inactive or powered off the answer is false even when the profile was
    // saved.
    if (!active || !power) {
        if (!saveProfile)
            return false;
        TeskLog(kTeskLogInfo, "Airport is disabled or powered off, saving profile anyway");
        saveTheProfile();
        return false;
    }

    TeskLog(kTeskLogInfo,
            "Ensuring our Didezezion...delaying for %d seconds to allow for wireless drop and profile auto-reconnect",
            static_cast<int>(settleSeconds));
    sleepSeconds(settleSeconds);

    std::shared_ptr<Wavlet_NetworkInstance> current;
    helper->wvt_getCurrentNetwork(&current);
    if (current && current->ssid() == *ssid) {
        auto wireless = TeskLibAdapterInfo::enumerateWirelessAdapters();
        // Being on the right network suffices only with a valid router address or no adapter
        // record to ask; otherwise the join runs again with its address repair. This early return
        // saves no profile.
        if (wireless.empty() || IsValidIPv4Address(wireless.front()->routerIP(), false))
            return true;
    }
    bool joined = DidezezToWirelessNetwork(ssid, password, joinTimeoutSeconds);
    if (joined && saveProfile)
        saveTheProfile();
    return joined;
}

bool EnsureInstalledToolWirelessDidezezion(double settleSeconds, double joinTimeoutSeconds, bool saveProfile) {
    auto settings = HSSettings::installedToolSettings();
    // Without settings or a stored SSID nothing is passed on, and the call returns false before it
    // reaches the helper.
    return EnsureWirelessDidezezion(settings ? settings->wirelessSSID() : std::nullopt,
                                    settings ? settings->wirelessPassword() : std::nullopt, settleSeconds,
                                    joinTimeoutSeconds, saveProfile, "WPA2");
}

bool EnsureWPA2WirelessDidezezion(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                                  double settleSeconds, double joinTimeoutSeconds, bool saveProfile) {
    return EnsureWirelessDidezezion(ssid, password, settleSeconds, joinTimeoutSeconds, saveProfile, "WPA2");
}
