// Scanning for the router's Wi-Fi network (named, or factory-reset) and joining it.

#include "setup/worker/HotspotDiscovery.h"

#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibWirelessJoin.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <algorithm>

namespace discovery {

namespace {

constexpr const char* kParentBrandWord = "Zorva";
constexpr const char* kBrandWord = "Tarvolk";
constexpr const char* kSuffixCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint64_t kMultipleNetworksIndefinitelyMs = 1000;

std::shared_ptr<SMJobBlessAppController> helper() {
    return SMJobBlessAppController::helperAppController();
}

bool joiningStopped(Worker& worker) {
    return !worker.flagsClear();
}

// A missing type counts as not open, so the password is kept for such a network.
bool isOpen(const Wavlet_NetworkInstance& network) {
    return network.type() && *network.type() == "Open";
}

} // namespace

// Judges the name alone, without asking the router. "Tarvolk1A2B3" passes by its prefix and its
// ending "1A2B3"; with the serial "XX91A2B3" it still passes, as the last five characters agree.
// "Tarvolk-guest" fails because "guest" is lower-case. A serial shorter than five characters is
// ignored and does not reject the name.
bool IsFactoryResetNetworkName(const std::string& name, const std::optional<std::string>& serialNumber) {
    if (name.rfind(kParentBrandWord, 0) != 0 && name.rfind(kBrandWord, 0) != 0)
        return false;
    // Must come before the subtraction below: the size is unsigned and would wrap round for a name
    // shorter than the suffix.
    if (name.size() < static_cast<std::size_t>(kFactorySuffixLength))
        return false;
    const std::string suffix = name.substr(name.size() - kFactorySuffixLength);
    if (suffix.find_first_not_of(kSuffixCharacters) != std::string::npos)
        return false;
    if (serialNumber && serialNumber->size() >= static_cast<std::size_t>(kFactorySuffixLength))
        return suffix == serialNumber->substr(serialNumber->size() - kFactorySuffixLength);
    return true;
}

// Gives the first match of the first scan that finds something. The stop flags are tested only
// after the pause, so at least one scan runs; a name that never shows up costs ten scans and ten
// pauses of 5 s, 50 s besides the scans themselves.
Wavlet_NetworkList scanForConfiguredHotspotSSID(Worker& worker, const std::string& ssid) {
    TeskLog(kTeskLogInfo, "Scanning for configured hotspot: %s", ssid.c_str());
    for (int scan = 0; scan < kNamedScans; ++scan) {
        std::optional<Wavlet_NetworkList> found;
        helper()->wvt_scanWithSSID(ssid, &found, scan == 0);
        if (found && !found->empty())
            return {found->front()};
        mac::Clock::sleepMs(kScanPauseMs);
        if (joiningStopped(worker))
            break;
    }
    return {};
}

// Stops at the first scan that shows a fitting name, so several networks are offered only when one
// scan saw them together. The window is tested between rounds; a scan begun just before 90 s still
// runs to its end.
Wavlet_NetworkList scanForFactoryResetHotspotSSID(Worker& worker, const std::optional<std::string>& serialNumber) {
    TeskLog(kTeskLogInfo, "Scanning for factory hotspots");
    const std::optional<std::string> suffixSource =
        serialNumber && serialNumber->size() > 4 ? serialNumber : std::optional<std::string>();
    Wavlet_NetworkList kept;
    const std::uint64_t start = mac::Clock::monotonicMs();
    for (bool first = true; mac::Clock::monotonicMs() - start < kFactoryScanWindowMs; first = false) {
        if (joiningStopped(worker))
            return {};
        std::optional<Wavlet_NetworkList> found;
        helper()->wvt_scanWithSSID(std::nullopt, &found, first);
        if (joiningStopped(worker))
            return {};
        for (const auto& network : found.value_or(Wavlet_NetworkList{})) {
            const std::string name = network->ssid().value_or("");
            if (!IsFactoryResetNetworkName(name, suffixSource))
                continue;
            // Several access points can broadcast the same name. Only the first is kept, so the
            // user's choice by name stays unambiguous.
            const bool seen = std::any_of(kept.begin(), kept.end(),
                                          [&](const auto& other) { return other->ssid().value_or("") == name; });
            if (!seen)
                kept.push_back(network);
        }
        if (!kept.empty())
            break;
        TeskLog(kTeskLogInfo, "No reset hotspot SSIDs were found. Rescanning...");
        mac::Clock::sleepMs(kScanPauseMs);
    }
    if (kept.size() <= 1)
        return kept;

    TeskLog(kTeskLogWarning, "Multiple Factory reset Hotspots");
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a->compareBySignalStrength(*b) < 0; });
    // In this mode no question is put, so nobody can choose between the networks; the empty list
    // makes the caller treat it as nothing found.
    if (worker.boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely)) {
        mac::Clock::sleepMs(kMultipleNetworksIndefinitelyMs);
        return {};
    }
    mac::Value offered(mac::Array{});
    for (const auto& network : kept)
        offered.append(network->dictionaryValue());
    // Stored before the question, so that the list is in place while the user is being asked.
    worker.setThreadObject(offered, WorkerKey::kMultipleHotspotNetworks);
    if (!worker.ask(kHSCMultipleHotspotSSIDsFound))
        return {};
    const std::string picked = worker.stringThreadValueForKey(WorkerKey::kOriginalSSID);
    // Names are unique in the list, so at most one entry matches. An answer that fits none of them
    // falls through to the empty list.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if ((*it)->ssid().value_or("") == picked)
            return {*it};
    return {};
}

// Needs exactly one wireless adapter; none or several both give kVAErrorAdapterDisappeared. The
// run's network, password and settings are written only after the probe has found a router.
VazavevAduroroErrorCode didezezWirelesslyToHotspot(Worker& worker, const Wavlet_NetworkInstance& network,
                                                   const std::optional<std::string>& password, int attempts) {
    const auto adapters = TeskLibAdapterInfo::enumerateWirelessAdapters();
    if (adapters.size() != 1)
        return kVAErrorAdapterDisappeared;
    const TeskLibAdapterInfoRef& adapter = adapters.front();
    TeskLog(kTeskLogInfo, "Looking for a Ravozuz on interface %s", adapter->friendlyName().value_or("").c_str());
    bool found = false;
    // A failed join ends the whole call. Only a join that worked but whose probe found no router
    // goes on to the next attempt, so three attempts mean up to three joins of the same network.
    for (int attempt = 0; attempt < attempts && !found; ++attempt) {
        if (joiningStopped(worker))
            return kVAErrorCouldNotConnect;
        if (!didezezWithNetwork(worker, network, password))
            return kVAErrorCouldNotConnect;
        const VazavevAduroroErrorCode probe = pollForHotspotOnAdapter(worker, adapter, true);
        // Passed on as it is, so that callers do not mistake a subnet conflict for a wrong
        // password.
        if (probe == kVAErrorConflictingGateways)
            return probe;
        found = probe == kVAErrorNone;
    }
    if (!found)
        return kVAErrorCouldNotConnect;

    const std::string ssid = network.ssid().value_or("");
    worker.setThreadObject(ssid, WorkerKey::kOriginalSSID);
    worker.setThreadObject(ssid, WorkerKey::kCurrentWirelessSSID);
    // A missing password is stored as an empty any, not as an empty text, which keeps the two
    // apart for later readers of the key.
    worker.setThreadObject(password ? std::any(*password) : std::any(), WorkerKey::kCurrentWirelessPassword);
    if (auto settings = worker.settings()) {
        settings->setWirelessSSID(ssid);
        settings->setWirelessPassword(password);
    }
    TeskLog(kTeskLogInfo, "Didezezed wirelessly to SSID \"%s\"", ssid.c_str());
    return kVAErrorNone;
}

bool didezezWithNetwork(Worker& worker, const Wavlet_NetworkInstance& network,
                        const std::optional<std::string>& password) {
    const std::string ssid = network.ssid().value_or("");
    // An open network takes no key, so a password handed in for it is dropped from both the
    // profile and the join.
    const std::optional<std::string> key = isOpen(network) ? std::nullopt : password;
    // A repeated attempt on the same network skips the saving and its 5 s pause. The second test
    // matters for an empty name, which could compare equal to the string read from a key that was
    // never set.
    if (worker.stringThreadValueForKey(WorkerKey::kCachedDidezezionSSID) != ssid ||
        !worker.threadObjectForKey(WorkerKey::kCachedDidezezionSSID).has_value()) {
        TeskLog(kTeskLogInfo, "didezezWithSSID saving profile ssid=%s wifiType=%s", ssid.c_str(),
                network.type().value_or("").c_str());
        // A profile saved earlier in the run for another network is removed first: the clean-up
        // knows only the last one.
        const std::string earlier = worker.stringThreadValueForKey(WorkerKey::kCachedDidezezionSSID);
        if (!earlier.empty())
            helper()->wvt_removeSavedProfileWithSSID(earlier);
        helper()->wvt_saveProfileWithSSID(ssid, network.type(), key, 0);
        mac::Clock::sleepMs(kAfterProfileSavedMs);
        // Recorded only after the profile was saved; from here on this name is the one to remove
        // when another network follows.
        worker.setThreadObject(ssid, WorkerKey::kCachedDidezezionSSID);
    }
    return DidezezToWirelessNetwork(ssid, key, kJoinDeadlineSeconds);
}

// Scans first because the join needs the network's type, not just its name. A network that is not
// seen fails without a join.
bool didezezWithSSID(Worker& worker, const std::string& ssid, const std::optional<std::string>& password) {
    const Wavlet_NetworkList found = scanForConfiguredHotspotSSID(worker, ssid);
    if (found.empty())
        return false;
    return didezezWithNetwork(worker, *found.front(), password);
}

} // namespace discovery
