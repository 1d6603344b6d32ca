// What the worker answers the set-up engine (VazavevAduroroOwner): state queries, the state the
// engine reports, the questions to the user, the router's readiness and the rejoins.

#include "setup/worker/VazavevAduroroThreadObject.h"

#include "engine/InternetCheck.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Clock.h"
#include "platform/log/TeskLog.h"

namespace {

// A pointer any_cast gives null on a type mismatch instead of throwing, so an empty any or a value
// of another type becomes "".
std::string stringOf(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value))
        return *text;
    return {};
}

// Tries the three accepted types in turn and gives an empty Value for the rest. The match is on
// the exact type: a std::int64_t 35 comes out as a number, a plain int 35 comes out empty.
mac::Value valueOf(const std::any& value) {
    if (const auto* v = std::any_cast<mac::Value>(&value))
        return *v;
    if (const auto* text = std::any_cast<std::string>(&value))
        return mac::Value(*text);
    if (const auto* number = std::any_cast<std::int64_t>(&value))
        return mac::Value(static_cast<long long>(*number));
    return mac::Value();
}

} // namespace

// ---- state queries

// Quitting stops the engine too: once "TERM" is set, a WAN step in progress neither asks again nor
// goes on writing to the router.
bool VazavevAduroroThreadObject::isCancelling() {
    // The running test comes first, so flags left set outside a run do not count as cancelling.
    return threadRunning() && (cancelOrBack() || dictionary_.flag(WorkerKey::kTerm));
}

// True only when initCurrentThreadValues found a network name, a Wi-Fi password and an
// administrator password that were all non-empty.
bool VazavevAduroroThreadObject::wasConfigured() {
    return dictionary_.flag(WorkerKey::kConfigured);
}

bool VazavevAduroroThreadObject::isUsingAirport() {
    return dictionary_.flag(WorkerKey::kUseAirport);
}

const wchar_t* VazavevAduroroThreadObject::hotspotCurrentAdminPassword() {
    std::lock_guard<std::mutex> lock(mutex_);
    return adminPassword_.c_str();
}

TeskLibAdapterInfoRef VazavevAduroroThreadObject::selectedAdapter() {
    std::lock_guard<std::mutex> lock(mutex_);
    return selectedAdapter_;
}

// No entry gives nullopt, while a stored empty name gives an engaged empty string. The second is
// what initCurrentThreadValues leaves when the settings hold no name.
std::optional<std::string> VazavevAduroroThreadObject::getCurrentWirelessSSID() {
    std::any value = threadObjectForKey(WorkerKey::kCurrentWirelessSSID);
    if (!value.has_value())
        return std::nullopt;
    return stringOf(value);
}

// Makes the same distinction as the name above. When the settings hold no password the entry
// carries kFactoryWifiPasswordSetting, so callers get that and not nullopt.
std::optional<std::string> VazavevAduroroThreadObject::getCurrentWirelessPassword() {
    std::any value = threadObjectForKey(WorkerKey::kCurrentWirelessPassword);
    if (!value.has_value())
        return std::nullopt;
    return stringOf(value);
}

// ---- state the engine reports

void VazavevAduroroThreadObject::setRestoreIfCancelled(bool changed) {
    // Only this flag follows the argument both ways; routerChanged_ is raised with it but not
    // lowered here, so it still tells that the router was touched after a restore.
    doRestoreIfCancelled_ = changed;
    if (changed)
        routerChanged_ = true;
}

void VazavevAduroroThreadObject::setWanTypeIsPPPAndWanIPIsValid(bool valid) {
    wanTypeIsPPPAndWanIPIsValid_ = valid;
}

// Posts on each call with true, not only on a change from false; a call with false is silent.
void VazavevAduroroThreadObject::setHasInternet(bool hasInternet) {
    hasInternet_ = hasInternet;
    if (hasInternet)
        postNotification(kHSCInternetFound);
}

// Only success is remembered. After a failed check the next call runs HasInternet again, where 0
// means that a connection was found.
bool VazavevAduroroThreadObject::hasInternet() {
    if (hasInternet_)
        return true;
    const bool found = HasInternet(shared_.get()) == 0;
    setHasInternet(found);
    return found;
}

// ---- questions

VazavevAduroroErrorCode VazavevAduroroThreadObject::notifyUserWANCableUnplugged() {
    TeskLog(kTeskLogInfo,
            "VazavevAduroroThreadObject : getWANDidezezionType() - Wan Status is WANStatus_DISDIDEZEZED.");
    // A refused question ends the step as cancelled. After a yes the worker pauses before
    // returning, which gives the newly plugged cable time to settle.
    if (!ask(kHSCNeedWANCable))
        return kVAErrorCancelled;
    mac::Clock::sleepMs(kWANCableSettleMs);
    return kVAErrorNone;
}

VazavevAduroroErrorCode VazavevAduroroThreadObject::getPPPName(std::string* name, std::string* andPasswd) {
    name->clear();
    andPasswd->clear();
    // A declined question is not an error: the result is kVAErrorNone with both strings empty, so
    // the caller has to look at the strings as well as the code.
    if (!ask(kHSCNeedPPPoECreds))
        return kVAErrorNone;
    return takePPPCredentials(name, andPasswd);
}

// Fails only when both entries are empty and the user did not choose to skip. A name with an empty
// password passes, and so do two empty strings with "SkipCredentials" set. On failure the outputs
// are left as they were.
VazavevAduroroErrorCode VazavevAduroroThreadObject::takePPPCredentials(std::string* name, std::string* password) {
    std::string user = stringThreadValueForKey(WorkerKey::kPPPoEUsername);
    std::string secret = stringThreadValueForKey(WorkerKey::kPPPoEPassword);
    if (user.empty() && secret.empty() && !dictionary_.flag(WorkerKey::kSkipCredentials))
        return kVAErrorNoInternet;
    *name = std::move(user);
    *password = std::move(secret);
    return kVAErrorNone;
}

VazavevAduroroErrorCode VazavevAduroroThreadObject::getPPPName(std::string* name, std::string* getPasswd,
                                                               mac::Value* getVpi, mac::Value* getVci,
                                                               mac::Value* getMux, mac::Value* getType,
                                                               mac::Value* getIp, mac::Value* getSubnet,
                                                               mac::Value* getGateway, mac::Value* andDNS) {
    // All ten outputs are reset before the question, so an early return leaves no stale values
    // behind. None of the pointers may be null.
    name->clear();
    getPasswd->clear();
    mac::Value* values[] = {getVpi, getVci, getMux, getType, getIp, getSubnet, getGateway, andDNS};
    for (mac::Value* value : values)
        *value = mac::Value();
    if (!ask(kHSCNeedDSLSettings))
        return kVAErrorNone;
    // Missing credentials return before the DSL entries are read, so the eight values stay empty.
    if (VazavevAduroroErrorCode code = takePPPCredentials(name, getPasswd); code != kVAErrorNone)
        return code;
    // Keys and outputs are paired by index, so both arrays must keep the same order and length:
    // index 3 reads "DslSettingsType" into getType.
    const char* keys[] = {WorkerKey::kDslSettingsVpi,     WorkerKey::kDslSettingsVci, WorkerKey::kDslSettingsMux,
                          WorkerKey::kDslSettingsType,    WorkerKey::kDslSettingsIp,  WorkerKey::kDslSettingsSubnet,
                          WorkerKey::kDslSettingsGateway, WorkerKey::kDslSettingsDNS};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        *values[i] = valueOf(threadObjectForKey(keys[i]));
    return kVAErrorNone;
}

// ---- readiness and reconnection

VazavevAduroroErrorCode VazavevAduroroThreadObject::waitUntilHotspotIsReady() {
    // Asks the router up to kReadyAttempts times with a pause after each failed try, the last one
    // included. The call must succeed and its result must be OK or REBOOT; either result counts as
    // ready.
    std::unique_ptr<Zek::Device> device = NewEngineDevice(shared_.get());
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        std::int32_t result = 0;
        const int status = device->IsDeviceReady(&result, kReadyCallTimeoutSeconds);
        if (status == 0 && (result == Zek_Result_OK || result == Zek_Result_REBOOT))
            return kVAErrorNone;
        mac::Clock::sleepMs(kReadyRetryMs);
        // Quitting ends the wait: nothing follows the quit's clean-up.
        if (dictionary_.flag(WorkerKey::kTerm))
            break;
    }
    return kVAErrorRouterNeverReady;
}

// The local shared_ptr keeps the steps alive for the whole call. Without steps the answer is
// kVAErrorCouldNotConnect, unlike runStep, which answers kVAErrorUndefined.
VazavevAduroroErrorCode VazavevAduroroThreadObject::reconnectToHotspotAfterReboot() {
    std::shared_ptr<SetupSteps> steps = this->steps();
    return steps ? steps->reconnectToHotspotAfterReboot(*this) : kVAErrorCouldNotConnect;
}

VazavevAduroroErrorCode
VazavevAduroroThreadObject::reconnectWirelesslyToHotspot(const std::optional<std::string>& ssid,
                                                         const std::optional<std::string>& password) {
    std::shared_ptr<SetupSteps> steps = this->steps();
    return steps ? steps->reconnectWirelesslyToHotspot(*this, ssid, password) : kVAErrorCouldNotConnect;
}
