/*
 * Decides whether a router can be used and what it can do, mostly from one GetDeviceSettings
 * answer. CacheDeviceSettings turns that answer into shared state, the support checks look actions
 * up in it and fetch it first when it is empty, and ValidateHotSpot replaces it with a fresh
 * answer before comparing model, actions and serial number. DiscoverAndValidateHotSpot runs that
 * check over the adapters' routers with a single device. The functions that change router settings
 * read the current ones first and write only on a difference. The cached state is touched under
 * the recursive client lock, which some functions hold while calling others.
 */
#include "engine/HotSpotClient.h"

#include "engine/EngineSettings.h"
#include "engine/HotSpotClientState.h"
#include "engine/ParentalControlRouter.h"
#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Clock.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "platform/shims/SetupShims.h"
#include "services/ProductIdentity.h"
#include "text/Utf8.h"

#include <chrono>
#include <new>

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;
namespace Vadrel = Zek::Zorva_Vadrel;

namespace HotSpotClient {

namespace detail {

// The state is built once, on first use, even when threads race for it. That covers construction
// only: hold the client lock for as long as the returned reference is used.
ClientState& clientState() {
    static ClientState state;
    return state;
}

} // namespace detail

namespace {

using detail::clientState;

constexpr int kWebThreatThreshold = 65;
constexpr int kSecurityServiceDefaultPolicy = 4;
constexpr std::uint32_t kReadyPollMs = 5000;
constexpr std::uint32_t kReadyCallTimeoutSeconds = 10;

// The mutex has to be recursive because locked functions call each other: IsAnyActionSupportedW
// holds it while CacheDeviceSettings takes it again.
std::unique_lock<std::recursive_mutex> lockClient() {
    return std::unique_lock<std::recursive_mutex>(HotSpotCPPClient::GetClientLock());
}

void setStatus(int* status, int value) {
    if (status)
        *status = value;
}

// Keeps the device's credentials back while it lives, so that what it sends meanwhile carries none.
class CredentialsWithheld {
public:
    // Both texts are copied before the body blanks the device, so restore still has the originals.
    explicit CredentialsWithheld(Zek::Device& device)
        : device_(device), user_(device.GetUserName()), password_(device.GetPassword()) {
        device_.SetUserName("");
        device_.SetPassword("");
    }
    ~CredentialsWithheld() { restore(); }
    // A copy's destructor would put the credentials back while the original is still withholding
    // them.
    CredentialsWithheld(const CredentialsWithheld&) = delete;
    CredentialsWithheld& operator=(const CredentialsWithheld&) = delete;

    // Takes effect once, whether called by hand or by the destructor; after an early call the
    // destructor leaves the device alone.
    void restore() {
        if (restored_)
            return;
        device_.SetUserName(user_.c_str());
        device_.SetPassword(password_.c_str());
        restored_ = true;
    }

private:
    Zek::Device& device_;
    std::string user_;
    std::string password_;
    bool restored_ = false;
};

} // namespace

bool HnapCallSucceeded(int status) {
    return status == 0;
}

bool HnapCallAnswered(int status) {
    return status == 0 || status == Zek::CallResultNotOK;
}

bool HnapResultIsOK(int result) {
    return result == Zek_Result_OK;
}

bool CacheDeviceSettings(Zek::Device& device, int* status) {
    Core::GetDeviceSettingsResponse settings;
    std::int32_t result = 0;
    const std::int32_t callStatus = device.GetDeviceSettings(&settings, &result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    if (callStatus != 0)
        return false;
    Zek_SetAlternateNamespaceDomain(UsesAlternateExtensionDomain(settings));
    if (result != Zek_Result_OK) {
        TeskLog(kTeskLogInfo, "GetDeviceSettings failed with result %d", static_cast<int>(result));
        return false;
    }
    const char* model = settings.GetModelName();
    // Taken only after the exchange, so this function by itself does not make cache readers wait
    // for the network; a caller that already holds the lock does.
    auto lock = lockClient();
    detail::ClientState& state = clientState();
    // The three fields change under one lock with no return in between, so readers find actions
    // and model name from the same answer.
    state.actions = SOAPActionsOf(settings);
    state.modelName = model ? model : "";
    state.cached = true;
    return true;
}

// Resets only what came from GetDeviceSettings; the router addresses in the state stay.
void ClearCache() {
    auto lock = lockClient();
    detail::ClientState& state = clientState();
    state.cached = false;
    state.actions.clear();
    state.modelName.clear();
}

// modelName must not be null. It is cleared before the cache is looked at, so a false answer
// leaves no older name in it.
bool GetCachedModelName(std::string* modelName) {
    modelName->clear();
    auto lock = lockClient();
    if (!clientState().cached)
        return false;
    *modelName = clientState().modelName;
    return true;
}

// A filled cache answers without any exchange and with status 0. An empty one costs a fetch, made
// under the lock so that other threads wait for its answer instead of fetching as well. False with
// a status other than 0 means the list could not be read, not that the action is missing.
bool IsAnyActionSupportedW(Zek::Device& device, int* status, const std::vector<std::wstring>& actions) {
    setStatus(status, 0);
    auto lock = lockClient();
    if (!clientState().cached) {
        int fetched = 0;
        const bool ok = CacheDeviceSettings(device, &fetched);
        setStatus(status, fetched);
        if (!ok || fetched != 0)
            return false;
    }
    for (const auto& action : actions) {
        bool clean = false;
        // An action whose text does not convert cleanly is passed over and cannot match; the rest
        // of the list is still tried.
        const std::string uri = text::wideToUtf8(action, &clean);
        if (clean && IsActionInList(clientState().actions, uri.c_str()))
            return true;
    }
    return false;
}

bool IsAnyActionSupported(Zek::Device& device, int* status, const std::vector<std::string>& actions) {
    std::vector<std::wstring> wide;
    for (const auto& action : actions)
        wide.push_back(text::utf8ToWide(action));
    return IsAnyActionSupportedW(device, status, wide);
}

bool IsActionSupported(Zek::Device& device, int* status, const char* action) {
    return IsAnyActionSupported(device, status, {action ? action : ""});
}

bool IsActionSupportedW(Zek::Device& device, int* status, const wchar_t* action) {
    return IsAnyActionSupportedW(device, status, {action ? action : L""});
}

// One listed action is enough for true, here and in the guest network and firmware checks below.
bool SupportsSwitchPortLEDSettings(Zek::Device& device, int* status) {
    return IsAnyActionSupported(
        device, status,
        {HotSpot::SOAPAction_GetSwitchPortLEDSettings(), HotSpot::SOAPAction_SetSwitchPortLEDSettings()});
}

bool SupportsGuestNetworkSettings(Zek::Device& device, int* status) {
    return IsAnyActionSupported(device, status,
                                {HotSpot::SOAPAction_GetGuestNetwork(), HotSpot::SOAPAction_SetGuestNetwork()});
}

bool SupportsFirmwareUpdate(Zek::Device& device, int* status) {
    return IsAnyActionSupported(device, status,
                                {HotSpot::SOAPAction_GetFirmwareInfo(), HotSpot::SOAPAction_GetFirmwareUpdateSettings(),
                                 HotSpot::SOAPAction_SetFirmwareUpdateSettings(),
                                 HotSpot::SOAPAction_GetFirmwareUpdateStatus(),
                                 HotSpot::SOAPAction_UpdateFirmwareNow()});
}

bool SupportsTMSSS(Zek::Device& device, int* status) {
    return IsActionSupported(device, status, Vadrel::SOAPAction_ActivateTMSSS());
}

// status is written only when a fetch is needed; with a filled cache it keeps the caller's value.
bool IsMainstreamHotSpot(Zek::Device& device, int* status) {
    auto lock = lockClient();
    if (!clientState().cached && !CacheDeviceSettings(device, status))
        return false;
    return IsMainstreamModel(clientState().modelName);
}

// The lock is held to the end, so the model and actions compared are the ones this call fetched
// and no other thread can replace or clear them in between. False with status 0 means that the
// router answered but did not pass.
bool ValidateHotSpot(Zek::Device& device, int* status, const std::string& routerAddress,
                     const std::optional<std::string>& expectedSerial,
                     const std::optional<std::string>& expectedModel) {
    device.SetURL(("http://" + routerAddress + "/HNAP1/").c_str());
    auto lock = lockClient();

    // What the router lists is read from this router itself, and without the password: until it has
    // shown itself to be the maker's router it is told nothing secret.
    CredentialsWithheld withheld(device);
    // Fetched even when the cache is filled, since that content may describe a router at another
    // address.
    if (!CacheDeviceSettings(device, status))
        return false;
    if (expectedModel && clientState().modelName != *expectedModel) {
        TeskLog(kTeskLogInfo, "Actual (ModelName) (%s) differs from expected (%s)", clientState().modelName.c_str(),
                expectedModel->c_str());
        ClearCache();
        return false;
    }
    // Both lookups are answered from the cache just filled, so neither sends anything.
    if (!IsActionSupported(device, status, Core::SOAPAction_GetDeviceSettings2()) ||
        !IsActionSupported(device, status, HotSpot::SOAPAction_SetDefaultWireless())) {
        TeskLog(kTeskLogInfo, "Device %s does not support GetDeviceSettings2 and/or SetDefaultWireless",
                device.GetURL());
        ClearCache();
        return false;
    }
    // Has to come before GetDeviceSettings2, which is sent with the credentials. On the earlier
    // returns the destructor does this, so DiscoverAndValidateHotSpot can take the same device to
    // the next router.
    withheld.restore();
    if (!expectedSerial)
        return true;

    Core::GetDeviceSettings2Response settings2;
    std::int32_t result = 0;
    const std::int32_t callStatus = device.GetDeviceSettings2(&settings2, &result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    // An unread serial number is not a wrong one: the cache stays filled, and the caller
    // recognises the case by true together with a status other than 0.
    if (callStatus != 0)
        return true;
    if (result != Zek_Result_OK) {
        TeskLog(kTeskLogInfo, "GetDeviceSettings2 failed with result %d", static_cast<int>(result));
        ClearCache();
        return false;
    }
    const char* serial = settings2.GetSerialNumber();
    // A missing serial number compares as empty text, so it fails against a non-empty expected
    // one.
    if ((serial ? serial : "") != *expectedSerial) {
        TeskLog(kTeskLogInfo, "Actual (SerialNumber) differs from expected");
        ClearCache();
        return false;
    }
    return true;
}

// status follows the latest router tried. Say the first adapter's router validates with status 5:
// it is kept as unconfirmed and the search goes on. If the second validates with 0, the
// unconfirmed address is dropped and the second is returned; if the second fails, the answer is
// none and the first stays unconfirmed.
std::optional<std::string> DiscoverAndValidateHotSpot(const std::optional<std::string>& adminPassword,
                                                      const std::optional<std::string>& expectedSerial,
                                                      const std::optional<std::string>& expectedModel, int* status) {
    if (!adminPassword) {
        setStatus(status, 3);
        return std::nullopt;
    }
    std::unique_ptr<Zek::Device> device(new (std::nothrow)
                                            Zek::Device("", kHnapAdminUserSetting, adminPassword->c_str()));
    if (!device) {
        TeskLog(kTeskLogInfo, "HotSpotClient::DiscoverAndValidateHotSpot: Allocating client failed");
        return std::nullopt;
    }
    for (const TeskLibAdapterInfoRef& adapter : TeskLibAdapterInfo::enumerateAdapters(std::nullopt)) {
        // Adapters without a router are skipped before status is touched; if none has one, status
        // keeps the caller's value.
        if (!adapter->routerIP() || adapter->routerIP()->empty())
            continue;
        const std::string router = *adapter->routerIP();
        int validation = 0;
        const bool valid = ValidateHotSpot(*device, &validation, router, expectedSerial, expectedModel);
        setStatus(status, validation);
        if (!valid)
            continue;
        auto lock = lockClient();
        if (validation == 0) {
            clientState().unconfirmedAddress.reset();
            return router;
        }
        clientState().unconfirmedAddress = router;
    }
    return std::nullopt;
}

// result is written only by the set call, so it keeps the caller's value when the lights already
// match, the router lacks them or the read fails.
void SetSwitchPortLEDsEnabled(Zek::Device& device, int* status, int* result, bool enabled) {
    int support = 0;
    const bool supported = SupportsSwitchPortLEDSettings(device, &support);
    setStatus(status, support);
    if (!supported || support != 0)
        return;
    HotSpot::GetSwitchPortLEDSettingsResponse current;
    std::int32_t callStatus = device.GetSwitchPortLEDSettings(&current, nullptr, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    if (callStatus != 0 || current.GetEnabled() == enabled)
        return;
    HotSpot::SetSwitchPortLEDSettings change;
    change.SetEnabled(enabled);
    callStatus = device.SetSwitchPortLEDSettings(change, result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
}

// After the support check come up to four exchanges in a fixed order: read the settings, activate,
// write the settings, set the policy. The first status other than 0 ends the sequence, and
// whatever earlier calls changed stays changed. On a router without content filtering, status and
// result are left untouched.
void ActivateTMSSSProtection(Zek::Device& device, int* status, int* result, bool enableWebThreatProtection,
                             unsigned lcid) {
    if (!ParentalControl::RouterSupportsContentFiltering(device))
        return;

    Vadrel::GetTMSSSSettingsResponse settings;
    std::int32_t callStatus = device.GetTMSSSSettings(&settings, result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    if (callStatus != 0)
        return;
    const bool pcEnabled = settings.GetPCEnabled();
    // The threshold counts only while PCEnabled is set. With protection already as wanted and a
    // threshold of 50, the settings differ if PCEnabled is true and are left alone if it is false.
    const bool differs = settings.GetWTPEnabled() != enableWebThreatProtection ||
                         (pcEnabled && settings.GetWTPThreshold() != kWebThreatThreshold);
    if (!differs)
        return;

    Vadrel::ActivateTMSSS activate;
    activate.SetLocale(ParentalControl::LocaleForLcid(lcid));
    Vadrel::ActivateTMSSSResponse activated;
    callStatus = device.ActivateTMSSS(activate, &activated, result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    if (callStatus != 0)
        return;

    Vadrel::SetTMSSSSettings change;
    change.SetWTPEnabled(enableWebThreatProtection);
    change.SetWTPThreshold(kWebThreatThreshold);
    // Sent back as it was read, so that switching web threat protection does not alter it.
    change.SetPCEnabled(pcEnabled);
    callStatus = device.SetTMSSSSettings(change, result, kRouterCallTimeoutSeconds);
    setStatus(status, callStatus);
    if (callStatus != 0)
        return;

    Vadrel::SetDefaultPolicySetting policy;
    policy.SetAccessPolicyNumber(kSecurityServiceDefaultPolicy);
    setStatus(status, device.SetDefaultPolicySetting(policy, result, kRouterCallTimeoutSeconds));
}

// The time is counted from after the first pause and checked only after a failed try and another
// pause. With seconds = 12 and calls that fail at once, the router is asked at 0, 5 and 10 s and
// false comes at 15 s, 20 s after entry. Slow calls stretch this further, and even seconds = 0
// asks once.
bool WaitUntilDeviceReady(Zek::Device& device, int seconds) {
    SleepMilliseconds(kReadyPollMs);
    const auto wallSecond = [] { return std::chrono::system_clock::to_time_t(mac::Clock::wallNow()); };
    const std::time_t start = wallSecond();
    for (;;) {
        std::int32_t result = 0;
        if (device.IsDeviceReady(&result, kReadyCallTimeoutSeconds) == 0 && result == Zek_Result_OK)
            return true;
        SleepMilliseconds(kReadyPollMs);
        if (wallSecond() - start >= seconds)
            return false;
    }
}

} // namespace HotSpotClient
