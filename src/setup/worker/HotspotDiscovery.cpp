// Discovery over Wi-Fi and Ethernet, and the router probe on an adapter.

#include "setup/worker/HotspotDiscovery.h"

#include "engine/EngineSettings.h"
#include "engine/HotspotFactoryDefaults.h"
#include "engine/RouterCapabilities.h"
#include "engine/RouterReboots.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekAddresses.h"
#include "hnap/object/ZekDevice.h"
#include "hnap/object/ZekStruct.h"
#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "platform/shims/SetupShims.h"
#include "platform/validate/Validators.h"
#include "services/InstallCleanup.h"
#include "setup/worker/SubnetUniqueness.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"

namespace discovery {

namespace {

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;

constexpr const char* kSourcePath = "Ravozuz/VazavevAduroroThreadObject.mm";
// Takes the place of the question to the user when kShouldRetryIndefinitely is set.
constexpr std::uint64_t kRetryIndefinitelyMs = 5000;

// The loops here test this around their slow steps, so a cancel takes effect at the next check and
// does not interrupt a scan or a pause already under way.
bool stopped(Worker& worker) {
    return !worker.flagsClear();
}

// Asks for the raw object first because the string getter alone returns a plain string, which
// cannot tell a key that was never set from one that holds an empty text.
std::optional<std::string> optionalString(Worker& worker, const char* key) {
    std::any value = worker.threadObjectForKey(key);
    if (!value.has_value())
        return std::nullopt;
    return worker.stringThreadValueForKey(key);
}

// The value travels as std::any without becoming a string, so an absent source hands on an empty
// any instead of an empty text.
void copyKey(Worker& worker, const char* from, const char* to) {
    std::any value = worker.threadObjectForKey(from);
    worker.setThreadObject(value, to);
}

// A join's 2002 (no router found after joining) means the password was wrong.
VazavevAduroroErrorCode wrongPasswordFor(VazavevAduroroErrorCode code) {
    // Other codes pass through unchanged, so a gateway conflict or a missing adapter is still
    // reported as such.
    return code == kVAErrorCouldNotConnect ? kVAErrorWrongWirelessPassword : code;
}

} // namespace

// Runs the search for the transport in use, then gives the Kestrin wait the chance to turn a
// failed search into a success.
VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& worker) {
    const VazavevAduroroErrorCode result =
        worker.isUsingAirport() ? discoverHotspotAndDidezezWirelessly(worker) : discoverHotspotAndDidezezWired(worker);
    // Leaves before the Kestrin check, which would otherwise keep a cancelled run waiting on the
    // engine.
    if (worker.cancelOrBack())
        return result;
    if (result != kVAErrorNone)
        TeskLog(kTeskLogError, "discoverHotspotAndDidezez got an error %d. Possible double NAT scenario.",
                static_cast<int>(result));
    return handlePossibleKestrinSubnetChange(worker, result);
}

// Applies only to a run that was not configured before and whose router is a Kestrin. It runs
// after a successful search too. A wait that succeeds gives kVAErrorNone even if the search had
// failed; a wait that fails leaves the search's own code, so it cannot spoil a search that worked.
VazavevAduroroErrorCode handlePossibleKestrinSubnetChange(Worker& worker, VazavevAduroroErrorCode result) {
    if (worker.wasConfigured() || !IsKestrinRouter(worker.shared()))
        return result;
    // The engine's wait takes no password argument, so the factory one is set as the current admin
    // password just around the call. It goes back to empty whatever the wait returned.
    worker.setHotspotCurrentAdminPassword(kFactoryAdminPasswordSettingW);
    const SetupResultCode waited = WaitUntilKestrinFinishedConfiguringWAN(worker.shared());
    worker.setHotspotCurrentAdminPassword(L"");
    return MacErrorCodeFromHResult(static_cast<unsigned>(waited)) == kVAErrorNone ? kVAErrorNone : result;
}

// Tries the known networks once, then alternates between a question (or a pause) and a new scan.
// The working keys start as copies of the current ones and are read again in every round, so a
// name or password changed in between counts for the next scan.
VazavevAduroroErrorCode discoverHotspotAndDidezezWirelessly(Worker& worker) {
    TeskLog(kTeskLogInfo, "discoverHotspotAndDidezezWirelessly - Looking for available Hotspots on wireless adapters");
    copyKey(worker, WorkerKey::kCurrentWirelessSSID, WorkerKey::kWorkingWirelessSSID);
    copyKey(worker, WorkerKey::kCurrentWirelessPassword, WorkerKey::kWorkingWirelessPassword);
    copyKey(worker, WorkerKey::kCurrentAdminPassword, WorkerKey::kWorkingAdminPassword);

    VazavevAduroroErrorCode result = didezezToKnownHotspots(worker);
    // Only these two codes can be cured by another name or password. Success and the rest, such as
    // kVAErrorConflictingGateways, go straight back to the caller.
    if (result != kVAErrorWirelessNetworkNotFound && result != kVAErrorWrongWirelessPassword) {
        const std::string ssid = worker.stringThreadValueForKey(WorkerKey::kCurrentWirelessSSID);
        // Comparing rfind at position 0 is a prefix test: "Zorva7K2QX" gives true, "MyZorva" gives
        // false. After a successful join the key already holds the name of the joined network,
        // which need not be the one the run started with.
        SetUsesParentBrandSSIDPrefix(worker.shared(), ssid.rfind("Zorva", 0) == 0);
        return result;
    }
    // Only questions count towards the limit. With kShouldRetryIndefinitely set the counter stays
    // at 0 and the loop ends by a join or a stop; otherwise there are at most three questions,
    // each followed by a scan.
    for (int questions = 0; questions < kWrongNetworkQuestions;) {
        if (stopped(worker))
            return kVAErrorNone;
        if (worker.boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely)) {
            mac::Clock::sleepMs(kRetryIndefinitelyMs);
        } else {
            // The question follows the latest failure, so the user may be asked for the name in
            // one round and for the password in the next.
            const char* question =
                result == kVAErrorWirelessNetworkNotFound ? kHSCWrongWirelessSSID : kHSCWrongWirelessPassword;
            if (!worker.ask(question))
                return kVAErrorNone;
            ++questions;
        }
        const std::string ssid = worker.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
        const Wavlet_NetworkList found = scanForConfiguredHotspotSSID(worker, ssid);
        if (stopped(worker))
            return kVAErrorNone;
        if (!found.empty()) {
            const VazavevAduroroErrorCode joined = didezezWirelesslyToHotspot(
                worker, *found.front(), optionalString(worker, WorkerKey::kWorkingWirelessPassword), 3);
            // A network that was seen but gave 2002 is put down to the password, which selects the
            // next question. Every other outcome, success included, is final.
            if (joined != kVAErrorCouldNotConnect)
                return joined;
            result = kVAErrorWrongWirelessPassword;
        } else {
            mac::Clock::sleepMs(kScanPauseMs);
            result = kVAErrorWirelessNetworkNotFound;
        }
    }
    return result;
}

// Works through three sources in order: the working network, the installed tool's network, then
// factory-reset ones. A later source is tried only while none has succeeded. The result holds the
// latest join's outcome, so a wrong password on the first network is still reported when the later
// scans find nothing, and "not found" remains if no network was ever seen.
VazavevAduroroErrorCode didezezToKnownHotspots(Worker& worker) {
    VazavevAduroroErrorCode result = kVAErrorWirelessNetworkNotFound;
    const std::string workingSSID = worker.stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
    const std::optional<std::string> workingPassword = optionalString(worker, WorkerKey::kWorkingWirelessPassword);
    if (!workingSSID.empty()) {
        const Wavlet_NetworkList found = scanForConfiguredHotspotSSID(worker, workingSSID);
        if (!found.empty())
            result = wrongPasswordFor(didezezWirelesslyToHotspot(worker, *found.front(), workingPassword, 1));
    }
    if (worker.cancelOrBack())
        return result;
    if (result == kVAErrorNone)
        return kVAErrorNone;

    const std::shared_ptr<HSSettings> settings = worker.settings();
    // The tool's settings matter only when they name a network; without an SSID there is nothing
    // to scan for.
    if (IsAnyApplicationInstalled()) {
        const std::shared_ptr<HSSettings> installed = HSSettings::installedToolSettings();
        if (installed && installed->wirelessSSID()) {
            const std::wstring settingsSerial =
                text::utf8ToWide(settings ? settings->serialNumber().value_or("") : std::string());
            const std::wstring settingsModel =
                text::utf8ToWide(settings ? settings->modelName().value_or("") : std::string());
            const std::wstring wSSID = text::utf8ToWide(workingSSID);
            const std::wstring wPassword = text::utf8ToWide(workingPassword.value_or(""));
            const std::wstring iSerial = text::utf8ToWide(installed->serialNumber().value_or(""));
            const std::wstring iModel = text::utf8ToWide(installed->modelName().value_or(""));
            const std::wstring iSSID = text::utf8ToWide(installed->wirelessSSID().value_or(""));
            const std::wstring iPassword = text::utf8ToWide(installed->wirelessPassword().value_or(""));
            // Missing values were turned into empty strings above, so this check cannot tell an
            // absent serial or password from an empty one. The tool's network is scanned for only
            // if it accepts the combination.
            if (IsKnownHotspotNetwork(settingsSerial.c_str(), settingsModel.c_str(), wSSID.c_str(), wPassword.c_str(),
                                      iSerial.c_str(), iModel.c_str(), iSSID.c_str(), iPassword.c_str())) {
                const Wavlet_NetworkList found = scanForConfiguredHotspotSSID(worker, *installed->wirelessSSID());
                if (!found.empty()) {
                    result = didezezWirelesslyToHotspot(worker, *found.front(), installed->wirelessPassword(), 1);
                    // The tool's admin password replaces the working one only after its network
                    // led to a router; a failed join leaves the key as it was.
                    if (result == kVAErrorNone)
                        worker.setThreadObject(installed->adminPassword().value_or(""),
                                               WorkerKey::kWorkingAdminPassword);
                }
            }
        }
        if (worker.cancelOrBack())
            return result;
        if (result == kVAErrorNone)
            return kVAErrorNone;
    }

    std::optional<std::string> serial;
    // Only a run that was configured before narrows the scan to one serial number. Otherwise every
    // name of the factory pattern is a candidate.
    if (worker.wasConfigured() && settings)
        serial = settings->serialNumber();
    const Wavlet_NetworkList factory = scanForFactoryResetHotspotSSID(worker, serial);
    if (!factory.empty()) {
        const Wavlet_NetworkInstance& network = *factory.front();
        // A network that reports no type counts as protected and gets the factory password.
        const bool open = network.type() && *network.type() == "Open";
        const std::optional<std::string> password =
            open ? std::nullopt : std::optional<std::string>(kFactoryWifiPasswordSetting);
        result = wrongPasswordFor(didezezWirelesslyToHotspot(worker, network, password, 3));
    }
    return result;
}

// Success and a gateway conflict end the search at once. Any other probe result only rules out
// that adapter for this pass, and the next one is tried.
VazavevAduroroErrorCode discoverHotspotAndDidezezWired(Worker& worker) {
    TeskLog(kTeskLogInfo, "discoverHotspotAndDidezezWired - Looking for available Hotspots on wired adapters");
    // Enumerated once for all passes. The adapter objects are reused, and pollForHotspotOnAdapter
    // refreshes their addresses each time.
    const auto adapters = TeskLibAdapterInfo::enumerateWiredAdapters();
    if (adapters.empty())
        return kVAErrorAdapterDisappeared;
    for (int pass = 0; pass < kWiredPasses; ++pass) {
        if (stopped(worker))
            return kVAErrorNone;
        for (const auto& adapter : adapters) {
            const VazavevAduroroErrorCode probe = pollForHotspotOnAdapter(worker, adapter, false);
            if (probe == kVAErrorNone || probe == kVAErrorConflictingGateways)
                return probe;
            if (stopped(worker))
                return kVAErrorNone;
        }
        // No question follows the last pass, since no probe would come after the answer: three
        // passes ask at most twice.
        if (pass + 1 >= kWiredPasses)
            break;
        if (worker.boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely)) {
            mac::Clock::sleepMs(kWiredRetryIndefinitelyMs);
        } else {
            if (!worker.ask(kHSCNeedLANCable))
                return kVAErrorNone;
            mac::Clock::sleepMs(kAfterLANCableAnswerMs);
        }
    }
    return kVAErrorCouldNotConnect;
}

// Goes from address to router probe to subnet check, and selects the adapter only when all three
// have passed, so a rejected candidate does not replace the run's adapter.
VazavevAduroroErrorCode pollForHotspotOnAdapter(Worker& worker, const TeskLibAdapterInfoRef& adapter,
                                                bool isWirelessAdapter) {
    const std::uint64_t start = mac::Clock::monotonicMs();
    std::string router;
    // The address is read before the clock and the stop flags are tested, so there is at least one
    // reading. With 500 ms pauses in a 15 s window, about thirty fit.
    for (;;) {
        adapter->populateIPInfo();
        if (adapter->routerIP() && !adapter->routerIP()->empty()) {
            router = *adapter->routerIP();
            break;
        }
        if (mac::Clock::monotonicMs() - start >= kProbeWindowMs || stopped(worker))
            return kVAErrorCouldNotConnect;
        mac::Clock::sleepMs(kProbePollMs);
    }
    if (const VazavevAduroroErrorCode code = checkForHotspotAtIP(worker, router); code != kVAErrorNone)
        return code;
    const bool unique = isWirelessAdapter ? ensureUniqueWirelessSubnet(worker) : ensureUniqueWiredSubnet(worker);
    if (!unique)
        return kVAErrorConflictingGateways;
    worker.setSelectedAdapter(adapter);
    return kVAErrorNone;
}

// Every non-zero status, a timeout included, becomes kVAErrorNotOurRouter. The wired search then
// moves to its next adapter, and a wireless join uses another attempt if it has one.
VazavevAduroroErrorCode checkForHotspotAtIP(Worker& worker, const std::string& address) {
    const std::string url = "http://" + address + "/HNAP1/";
    Zek::Device device(url.c_str(), kHnapAdminUserSetting, kFactoryAdminPasswordSetting);
    TeskLog(kTeskLogInfo, "Looking for Ravozuz at %s", address.c_str());
    Core::GetDeviceSettingsResponse settings;
    const std::int32_t status = device.GetDeviceSettings(&settings, nullptr, kProbeTimeoutSeconds);
    if (status != 0) {
        CheckFailedHResult(ZekErrorToHResult(static_cast<unsigned>(status)), kSourcePath, __LINE__);
        return kVAErrorNotOurRouter;
    }
    if (!IsSOAPActionSupported(settings, HotSpot::SOAPAction_SetDefaultWireless()))
        return kVAErrorNotOurRouter;
    // Done only once the router has been accepted. The call names no device, so the choice is not
    // tied to the local Device object, which is gone when this method returns.
    Zek_SetAlternateNamespaceDomain(UsesAlternateExtensionDomain(settings));
    InitHotspotCapabilities(worker.shared(), routerAddressValue(address), settings);
    return kVAErrorNone;
}

std::uint32_t routerAddressValue(const std::string& dotted) {
    Zek::IPv4Address parsed;
    return parsed.Parse(dotted.c_str()) ? static_cast<std::uint32_t>(parsed.GetAddress()) : 0;
}

} // namespace discovery
