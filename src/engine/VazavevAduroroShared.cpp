/*
 * Builds router connections from the engine's state record and gives other engine code its access
 * to that record. Facts about the router are kept in the record, while questions about the
 * session, such as cancelling, the password and the selected adapter, go to the owner at each call
 * and are not cached. InitHotspotCapabilities fills in the router's address and abilities and
 * comes before code that depends on them; the setters can change single facts later. Adapter and
 * wireless texts are handed out from static buffers, not from the record.
 */
#include "engine/VazavevAduroroShared.h"

#include "engine/EngineSettings.h"
#include "engine/RouterCapabilities.h"
#include "hnap/object/ZekDevice.h"
#include "text/Utf8.h"

#include <mutex>

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
namespace HotSpot = Zek::Zorva_HotSpot;

// Address and password are read at the moment of the call, so after either changes a new device
// has to be built. The address must already be in the record.
std::unique_ptr<Zek::Device> NewEngineDevice(VazavevAduroroShared* shared) {
    const wchar_t* password = shared->owner->hotspotCurrentAdminPassword();
    return std::make_unique<Zek::Device>(static_cast<unsigned long>(shared->routerIP), 80, kHnapAdminUserSettingW,
                                         password ? password : L"");
}

// The three flags are overwritten, not merged, so a second call for another router leaves none of
// the first one's abilities behind, and values set earlier through the setters are lost.
bool InitHotspotCapabilities(VazavevAduroroShared* shared, std::uint32_t routerAddress,
                             const Core::GetDeviceSettingsResponse& settings) {
    shared->routerIP = routerAddress;
    const std::vector<std::wstring> actions = SOAPActionsOf(settings);
    shared->hasDSLWanInfo = IsActionInList(actions, Dsl::SOAPAction_GetWANDidezezionInfo());
    shared->isKestrin = IsActionInList(actions, HotSpot::SOAPAction_GetFirmwareInfo());
    shared->supportsGuestNetwork = IsActionInList(actions, HotSpot::SOAPAction_GetGuestNetwork());
    // Router is stored even when hasDSLWanInfo has just become true. Until some link type is set,
    // the record holds UnknownRouter, for which CheckForWANIP asks the router nothing.
    shared->wanLinkRouterType = RouterType::Router;
    return shared->supportsGuestNetwork;
}

std::uint32_t GetHotspotIPAddress(const VazavevAduroroShared* shared) {
    return shared->routerIP;
}

void SetHotspotIPAddress(VazavevAduroroShared* shared, std::uint32_t address) {
    shared->routerIP = address;
}

RouterType GetWANLinkRouterType(const VazavevAduroroShared* shared) {
    return shared->wanLinkRouterType;
}

// The main thread may change this between two calls, so code that needs one consistent value
// should read it once and keep it.
RouterType GetExpectedRouterType(const VazavevAduroroShared* shared) {
    return shared->expectedRouterType.load();
}

int GetCurrentLCID(const VazavevAduroroShared* shared) {
    return shared->lcid.load();
}

bool HasDSLWanInfo(const VazavevAduroroShared* shared) {
    return shared->hasDSLWanInfo;
}

bool IsKestrinRouter(const VazavevAduroroShared* shared) {
    return shared->isKestrin;
}

bool SupportsGuestNetwork(const VazavevAduroroShared* shared) {
    return shared->supportsGuestNetwork;
}

// Changes the flag alone; the WAN link type stays as it was, unlike in SetIsKestrinRouter.
void SetHasDSLWanInfo(VazavevAduroroShared* shared, bool value) {
    shared->hasDSLWanInfo = value;
}

void SetSupportsGuestNetwork(VazavevAduroroShared* shared, bool value) {
    shared->supportsGuestNetwork = value;
}

void SetIsKestrinRouter(VazavevAduroroShared* shared, bool value) {
    shared->isKestrin = value;
    // This happens for false as well as true, so a DSL link type must be stored after this call,
    // not before it.
    shared->wanLinkRouterType = RouterType::Router;
}

void SetUsesParentBrandSSIDPrefix(VazavevAduroroShared* shared, bool value) {
    shared->usesParentBrandSSIDPrefix = value;
}

bool UsesParentBrandSSIDPrefix(const VazavevAduroroShared* shared) {
    return shared->usesParentBrandSSIDPrefix;
}

bool IsWANConfigured(VazavevAduroroShared* shared) {
    return shared->owner->wasConfigured();
}

bool IsCancelling(VazavevAduroroShared* shared) {
    return shared->owner->isCancelling();
}

void SetHasInternet(VazavevAduroroShared* shared, bool value) {
    shared->owner->setHasInternet(value);
}

void SetWanTypeIsPPPAndWanIPIsValid(VazavevAduroroShared* shared) {
    shared->owner->setWanTypeIsPPPAndWanIPIsValid(true);
}

const wchar_t* GetCurrentAdminPassword(VazavevAduroroShared* shared) {
    return shared->owner->hotspotCurrentAdminPassword();
}

// The adapter is fetched once and held, so the three tests look at the same one. Their order
// matters: each makes the next dereference valid.
bool IsSelectedAdapterMissing(VazavevAduroroShared* shared) {
    const TeskLibAdapterInfoRef adapter = shared->owner->selectedAdapter();
    return !adapter || !adapter->guid() || adapter->guid()->empty();
}

bool IsSelectedAdapterRouterUnknown(VazavevAduroroShared* shared) {
    const TeskLibAdapterInfoRef adapter = shared->owner->selectedAdapter();
    // The address is compared as text, so just this spelling of the zero address counts as
    // unknown.
    return !adapter || !adapter->routerIP() || adapter->routerIP()->empty() || *adapter->routerIP() == "0.0.0.0";
}

namespace {

// One process-wide buffer per function: the text stays until the next call of the same function.
class WideBuffer {
public:
    // An absent text becomes an empty string, so the result is never null. Assigning may move the
    // storage, which is why an earlier pointer must not be used after the next call; copy the text
    // to keep it longer.
    const wchar_t* replace(const std::optional<std::string>& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text::utf8ToWide(text.value_or(""));
        return text_.c_str();
    }

private:
    std::mutex mutex_;
    std::wstring text_;
};

} // namespace

const wchar_t* GetSelectedAdapterGUIDW(VazavevAduroroShared* shared) {
    static WideBuffer buffer;
    const TeskLibAdapterInfoRef adapter = shared->owner->selectedAdapter();
    return buffer.replace(adapter ? adapter->guid() : std::nullopt);
}

const wchar_t* GetCurrentWirelessSSIDW(VazavevAduroroShared* shared) {
    // With a buffer of its own, this name can be held together with the password from
    // GetCurrentWirelessPasswordW, and neither call disturbs the other's text.
    static WideBuffer buffer;
    return buffer.replace(shared->owner->getCurrentWirelessSSID());
}

const wchar_t* GetCurrentWirelessPasswordW(VazavevAduroroShared* shared) {
    static WideBuffer buffer;
    return buffer.replace(shared->owner->getCurrentWirelessPassword());
}
