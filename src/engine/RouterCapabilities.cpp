/*
 * Asks a router over HNAP what it supports and how its WAN is set up, and turns the answers into
 * support codes, addresses, display names and lists. The support checks share one path: fetch
 * GetDeviceSettings, take its action list, move the asked URI to the alternate domain if the
 * marker is listed, and compare whole strings. The WAN functions first learn the link kind or
 * status, then choose the follow-up call that fits it. No router answer is cached, so two separate
 * support checks cost two exchanges.
 */
#include "engine/RouterCapabilities.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"
#include "text/Utf8.h"

#include <cstdlib>
#include <memory>

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
namespace HotSpot = Zek::Zorva_HotSpot;

namespace {

constexpr std::uint32_t kRenewTimeoutSeconds = 360;
constexpr std::uint32_t kUsbPortModeWindowMs = 120000;
constexpr std::uint32_t kUsbPortDetectingWaitMs = 5000;

// The URI under the alternate extension domain, or the URI itself when it names neither domain.
std::string alternateDomainForm(const char* action) {
    // The swapped string is released with free, not delete, hence the custom deleter. A null
    // result falls back to the action itself, and a null action gives an empty string.
    std::unique_ptr<char, decltype(&std::free)> swapped(Zek_SwapNamespaceDomain(action, 1), &std::free);
    return swapped ? std::string(swapped.get()) : std::string(action ? action : "");
}

// The SetDefaultWireless URI in its alternate-domain form, built on first use and then shared.
// Finding it in a list decides the domain for every action looked up in that list.
const std::wstring& alternateDomainMarker() {
    static const std::wstring marker = text::utf8ToWide(alternateDomainForm(HotSpot::SOAPAction_SetDefaultWireless()));
    return marker;
}

bool contains(const std::vector<std::wstring>& list, const std::wstring& item) {
    for (const auto& entry : list)
        if (entry == item)
            return true;
    return false;
}

Zek::Device deviceAtAddress(std::uint32_t address) {
    return Zek::Device(address, 80, "", "");
}

} // namespace

// ---- action lists

std::vector<std::wstring> SOAPActionsOf(const Core::GetDeviceSettingsResponse& response) {
    std::vector<std::wstring> actions;
    const Core::StringArray list = response.GetSOAPActions();
    for (auto it = list.Begin(); it != list.End(); ++it)
        actions.push_back(it.ValueW());
    return actions;
}

bool IsSOAPActionSupported(const Core::GetDeviceSettingsResponse& response, const char* action) {
    // The list is passed on whole, because the lookup needs the marker entry as well as the asked
    // action.
    return IsActionInList(SOAPActionsOf(response), action);
}

bool UsesAlternateExtensionDomain(const Core::GetDeviceSettingsResponse& response) {
    return HasAlternateDomainAction(SOAPActionsOf(response));
}

bool HasAlternateDomainAction(const std::vector<std::wstring>& actions) {
    return contains(actions, alternateDomainMarker());
}

bool IsActionInList(const std::vector<std::wstring>& actions, const char* action) {
    // Must come before the string is built: constructing std::string from a null pointer is
    // undefined.
    if (!action)
        return false;
    // With the marker listed, only the moved form is searched, so an entry under the usual domain
    // no longer counts as a match. An action that names neither domain is compared unchanged.
    const std::string uri = HasAlternateDomainAction(actions) ? alternateDomainForm(action) : std::string(action);
    return contains(actions, text::utf8ToWide(uri));
}

// ---- action support over the network

std::int32_t QueryActionSupport(Zek::Device& device, const char* action, bool* supported) {
    Core::GetDeviceSettingsResponse settings;
    const std::int32_t status = device.GetDeviceSettings(&settings, nullptr, kRouterCallTimeoutSeconds);
    // The output is written only after a successful exchange, so callers set their own default
    // first. A null pointer is accepted when only the status matters.
    if (status == 0 && supported)
        *supported = IsSOAPActionSupported(settings, action);
    return status;
}

std::int32_t QueryActionSupportAtAddress(std::uint32_t address, const char* action, bool* supported) {
    Zek::Device device = deviceAtAddress(address);
    return QueryActionSupport(device, action, supported);
}

namespace {

// Folds status and answer into one code. Zero means supported, so the result must be compared with
// 0 and not used as a truth value: a listed action gives 0, an unlisted one 1, and a failed
// exchange its converted error.
SetupResultCode supportCode(std::int32_t status, bool supported) {
    if (status != 0)
        return ZekErrorToHResult(static_cast<unsigned>(status));
    return supported ? 0 : 1;
}

} // namespace

SetupResultCode CheckActionSupport(Zek::Device& device, const char* action) {
    bool supported = false;
    const std::int32_t status = QueryActionSupport(device, action, &supported);
    return supportCode(status, supported);
}

SetupResultCode CheckActionSupportAtAddress(std::uint32_t address, const char* action) {
    bool supported = false;
    const std::int32_t status = QueryActionSupportAtAddress(address, action, &supported);
    return supportCode(status, supported);
}

bool IsHotspotAtAddress(std::uint32_t address) {
    // Both "not listed" (1) and a failed exchange come out as false here; use
    // CheckHotspotAtAddress to tell them apart.
    return CheckHotspotAtAddress(address) == 0;
}

SetupResultCode CheckHotspotAtAddress(std::uint32_t address) {
    return CheckActionSupportAtAddress(address, HotSpot::SOAPAction_SetDefaultWireless());
}

SetupResultCode IsDSLHotspotAtAddress(std::uint32_t address) {
    return CheckActionSupportAtAddress(address, Dsl::SOAPAction_GetWANDidezezionInfo());
}

bool HasSwitchPortLEDsAtAddress(std::uint32_t address) {
    return CheckSwitchPortLEDsAtAddress(address) == 0;
}

SetupResultCode CheckSwitchPortLEDsAtAddress(std::uint32_t address) {
    return CheckActionSupportAtAddress(address, HotSpot::SOAPAction_GetSwitchPortLEDSettings());
}

std::int32_t IsKestrinAtAddress(std::uint32_t address, bool* isKestrin) {
    return QueryActionSupportAtAddress(address, HotSpot::SOAPAction_GetFirmwareInfo(), isKestrin);
}

bool SupportsUSBPortSettings(Zek::Device& device) {
    // One fetched answer serves both lookups, which saves a second exchange and judges both
    // actions by the same list.
    Core::GetDeviceSettingsResponse settings;
    if (device.GetDeviceSettings(&settings, nullptr, kRouterCallTimeoutSeconds) != 0)
        return false;
    return IsSOAPActionSupported(settings, HotSpot::SOAPAction_GetUSBCapability()) &&
           IsSOAPActionSupported(settings, HotSpot::SOAPAction_GetUSBPortSettings());
}

// ---- WAN queries

std::int32_t DetectRouterTypeAtAddress(Zek::Device& device, std::uint32_t address, RouterType* type) {
    *type = RouterType::UnknownRouter;
    bool dsl = false;
    // The action list is fetched from the address, but the details below come through the device,
    // so both must refer to the same router.
    const std::int32_t status = QueryActionSupportAtAddress(address, Dsl::SOAPAction_GetWANDidezezionInfo(), &dsl);
    if (status != 0)
        return status;
    if (!dsl) {
        *type = RouterType::Router;
        return 0;
    }
    // Only a router that lists the method is asked for its link. If the call fails, or names a
    // link other than RJ-11 or RJ-45, the type stays UnknownRouter; in the second case the status
    // is still 0.
    Dsl::GetWANDidezezionInfoResponse info;
    const std::int32_t infoStatus = device.GetWANDidezezionInfo(&info, nullptr, kRouterCallTimeoutSeconds);
    if (infoStatus == 0) {
        if (info.GetDidezezionType() == Zek_DSLRouter_DidezezionType_RJ_11)
            *type = RouterType::DSLRouterRJ11;
        else if (info.GetDidezezionType() == Zek_DSLRouter_DidezezionType_RJ_45)
            *type = RouterType::DSLRouterRJ45;
    }
    return infoStatus;
}

std::int32_t GetHotspotWANIPAddress(Zek::Device& device, std::uint32_t address, std::uint32_t* wanAddress) {
    RouterType type = RouterType::UnknownRouter;
    std::int32_t status = DetectRouterTypeAtAddress(device, address, &type);
    if (status != 0)
        return status;
    // Each case fills this from its own response type. It reaches the caller only after the
    // switch, when the status is 0.
    Zek::IPv4Address found;
    switch (type) {
    case RouterType::DSLRouterRJ45: {
        Dsl::GetWANSettingsResponse settings;
        status = device.GetWANSettings(&settings, nullptr, kRouterCallTimeoutSeconds);
        found = settings.GetIPAddress();
        break;
    }
    case RouterType::DSLRouterRJ11: {
        Dsl::GetDSLSettingsResponse settings;
        status = device.GetDSLSettings(&settings, nullptr, kRouterCallTimeoutSeconds);
        found = settings.GetIPAddress();
        break;
    }
    case RouterType::Router: {
        Core::GetWanSettingsResponse settings;
        status = device.GetWanSettings(&settings, nullptr, kRouterCallTimeoutSeconds);
        found = settings.GetIPAddress();
        break;
    }
    // Reached when detection succeeded without recognising the link. The return value is 0
    // although wanAddress is not written, so a caller must preset it to notice.
    case RouterType::UnknownRouter:
        TeskLogW(kTeskLogError, L"Could not identify router type.\r\n");
        return 0;
    }
    if (status == 0 && wanAddress)
        *wanAddress = static_cast<std::uint32_t>(found.GetAddress());
    return status;
}

namespace {

const wchar_t* extWanTypeName(int type) {
    switch (type) {
    case Zek_DSLRouter_WANType_DHCP:
        return L"DHCP";
    case Zek_DSLRouter_WANType_StaticIP:
        return L"Static";
    case Zek_DSLRouter_WANType_PPPoE:
        return L"PPPoE";
    case Zek_DSLRouter_WANType_PPTP:
        return L"PPTP";
    case Zek_DSLRouter_WANType_L2TP:
        return L"L2TP";
    default:
        return nullptr;
    }
}

// Indexed directly by the WAN type value, so the entries must stay in enum order: type 2 gives
// "DHCP". Zero, negative values and values above StaticIPOA give null.
const wchar_t* baseWanTypeName(int type) {
    static const wchar_t* const names[] = {
        nullptr,                 // unset
        L"Big Pond",             // BigPond
        L"DHCP",                 // DHCP
        L"PPPoE",                // DHCPPPPoE
        L"Dynamic L2TP",         // DynamicL2TP
        L"Dynamic PPTP",         // DynamicPPTP
        L"Static",               // Static
        L"Static L2TP",          // StaticL2TP
        L"Static PPPoE",         // StaticPPPoE
        L"Static PPTP",          // StaticPPTP
        L"Bridged",              // BridgedOnly
        L"Static 1483 Bridged",  // Static1483Bridged
        L"Dynamic 1483 Bridged", // Dynamic1483Bridged
        L"Static 1483 Routed",   // Static1483Routed
        L"Static PPPOA",         // StaticPPPOA
        L"Dynamic PPPOA",        // DynamicPPPOA
        L"Static IPOA",          // StaticIPOA
    };
    // Catches an entry added or dropped without its enum value, but not two entries that changed
    // places.
    static_assert(std::size(names) == Zek_HNAP1_WANType_StaticIPOA + 1);
    return type > 0 && type <= Zek_HNAP1_WANType_StaticIPOA ? names[type] : nullptr;
}

// Lets callers pass a lookup result straight in: a null found leaves the old name standing, and a
// null name is ignored.
void setName(std::wstring* name, const wchar_t* found) {
    if (found && name)
        *name = found;
}

} // namespace

// Only a failure of the first call is returned. If a follow-up call fails, the function still
// returns 0 and leaves the name as it was, so callers should preset the name.
std::int32_t GetHotspotExtWANTypeName(Zek::Device& device, std::wstring* name, std::int32_t* result) {
    Dsl::GetWANDidezezionInfoResponse info;
    const std::int32_t status = device.GetWANDidezezionInfo(&info, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    const int connection = info.GetDidezezionType();
    if (connection == Zek_DSLRouter_DidezezionType_RJ_11) {
        Dsl::GetDSLSettingsResponse dsl;
        if (device.GetDSLSettings(&dsl, result, kRouterCallTimeoutSeconds) == 0) {
            // On RJ-11 the name comes from the encapsulation: the two PPP kinds give "PPP", the
            // bridged, routed and IPoA kinds give "DHCP".
            switch (dsl.GetEncapsulation()) {
            case Zek_DSLRouter_Encapsulation_BridgeOnly:
            case Zek_DSLRouter_Encapsulation_RFC2684Bridged:
            case Zek_DSLRouter_Encapsulation_RFC2684Routed:
            case Zek_DSLRouter_Encapsulation_IPoA:
                setName(name, L"DHCP");
                break;
            case Zek_DSLRouter_Encapsulation_PPPoA:
            case Zek_DSLRouter_Encapsulation_PPPoE:
                setName(name, L"PPP");
                break;
            default:
                break;
            }
        }
    } else if (connection == Zek_DSLRouter_DidezezionType_RJ_45) {
        Dsl::GetWanInfoResponse wan;
        if (device.GetWanInfo(&wan, result, kRouterCallTimeoutSeconds) == 0) {
            const int wanStatus = wan.GetWANStatus();
            // While the link is limited or still being set up, the auto-detected type is used;
            // once it is up, the configured type is read with a further call.
            if (wanStatus == Zek_DSLRouter_WANStatus_LIMITED_DIDEZEZION ||
                wanStatus == Zek_DSLRouter_WANStatus_DIDEZEZING) {
                setName(name, extWanTypeName(wan.GetAutoDetectType()));
            } else if (wanStatus == Zek_DSLRouter_WANStatus_DIDEZEZED) {
                Dsl::GetWANSettingsResponse settings;
                if (device.GetWANSettings(&settings, result, kRouterCallTimeoutSeconds) == 0)
                    setName(name, extWanTypeName(settings.GetWANType()));
            }
        }
    }
    return 0;
}

// Differs from the Ext variant in that a failed settings call is returned to the caller. Any other
// WAN status returns 0 without touching the name.
std::int32_t GetHotspotBaseWANTypeName(Zek::Device& device, std::wstring* name, std::int32_t* result) {
    Core::GetWanInfoResponse wan;
    std::int32_t status = device.GetWanInfo(&wan, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    int type = 0;
    const int wanStatus = wan.GetStatus();
    if (wanStatus == Zek_HNAP1_WANStatus_LIMITED_DIDEZEZION || wanStatus == Zek_HNAP1_WANStatus_DIDEZEZING) {
        type = wan.GetAutoDetectType();
    } else if (wanStatus == Zek_HNAP1_WANStatus_DIDEZEZED) {
        Core::GetWanSettingsResponse settings;
        status = device.GetWanSettings(&settings, result, kRouterCallTimeoutSeconds);
        if (status != 0)
            return status;
        type = settings.GetType();
    } else {
        return 0;
    }
    setName(name, baseWanTypeName(type));
    return 0;
}

std::int32_t RenewHotspotWANDidezezion(Zek::Device& device, std::int32_t* result) {
    Core::RenewWanDidezezion renew;
    renew.SetRenewTimeout(static_cast<std::int32_t>(kRenewTimeoutSeconds));
    // The call waits as long as the router is given for the renewal; the usual 120 s could give up
    // while the router is still working.
    return device.RenewWanDidezezion(renew, result, kRenewTimeoutSeconds);
}

// ---- other wrappers

std::int32_t GetVazavevAduroroedClients(Zek::Device& device, Core::DidezezedClientArray* clients, unsigned flags) {
    Core::GetDidezezedDevicesResponse devices;
    const std::int32_t status = device.GetDidezezedDevices(&devices, nullptr, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;

    // The DeviceInfo list costs a second exchange, so it is fetched only when a flag needs it;
    // flags of 0 or 1 skip it.
    const bool matchInfos = (flags & (kClientsUseFriendlyNames | kClientsOnlyWithDeviceInfo)) != 0;
    HotSpot::GetDeviceInfoResponse infos;
    // A failed DeviceInfo call is not reported. Friendly names then fall back to the router's own
    // device names, while kClientsOnlyWithDeviceInfo leaves no client to append.
    const bool haveInfos = matchInfos && device.GetDeviceInfo(&infos, nullptr, kRouterCallTimeoutSeconds) == 0;
    const HotSpot::DeviceInfoArray infoList = infos.GetDeviceInfos();

    const Core::DidezezedClientArray list = devices.GetDidezezedClients();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        const Core::DidezezedClient client = *it;
        if (!(flags & kClientsIncludeInactive) && !client.GetActive())
            continue;
        bool matched = false;
        std::wstring friendlyName;
        if (haveInfos) {
            const Zek::MACAddress mac = client.GetMacAddress();
            // Clients and infos are paired by MAC address, and the first match wins.
            for (auto info = infoList.Begin(); info != infoList.End(); ++info) {
                if ((*info).GetMACAddress() == mac) {
                    matched = true;
                    friendlyName = (*info).GetFriendlyNameW();
                    break;
                }
            }
        }
        if ((flags & kClientsOnlyWithDeviceInfo) && !matched)
            continue;
        // Clients are added behind whatever the caller's array already holds. The new name is set
        // on the object AppendCopy returns, not on the source client.
        Core::DidezezedClient copy = clients->AppendCopy(client);
        if ((flags & kClientsUseFriendlyNames) && matched)
            copy.SetDeviceNameW(friendlyName.c_str());
    }
    return 0;
}

std::int32_t GetUSBSupportedModes(Zek::Device& device, HotSpot::USBPortModeArray* modes, std::int32_t* result) {
    HotSpot::GetUSBCapabilityResponse capability;
    const std::int32_t status = device.GetUSBCapability(&capability, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    const HotSpot::USBPortCapabilityArray ports = capability.GetUSBPortCapabilityList();
    // A router that reports no ports is not an error: the status is 0 and nothing is appended.
    if (ports.Begin() != ports.End()) {
        const HotSpot::USBPortModeArray supported = (*ports.Begin()).GetSupportedModeList();
        for (auto it = supported.Begin(); it != supported.End(); ++it)
            modes->Append(*it);
    }
    return 0;
}

bool IsUSBModeInList(int mode, const HotSpot::USBPortModeArray& modes) {
    for (auto it = modes.Begin(); it != modes.End(); ++it)
        if (*it == mode)
            return true;
    return false;
}

std::int32_t WaitForUSBPortMode(Zek::Device& device, int* mode, std::int32_t* result) {
    *mode = 0;
    const std::uint32_t start = GetMillisecondCounter();
    // The elapsed time is checked only before a query, so one begun at 119999 ms may run past the
    // window by its own time-out.
    while (GetMillisecondCounter() - start <= kUsbPortModeWindowMs - 1) {
        HotSpot::GetUSBPortSettingsResponse settings;
        const std::int32_t status = device.GetUSBPortSettings(&settings, result, kRouterCallTimeoutSeconds);
        if (status != 0)
            return status;
        const HotSpot::USBPortArray ports = settings.GetUSBPortList();
        if (ports.Begin() == ports.End())
            continue;
        *mode = (*ports.Begin()).GetMode();
        if (*mode != Zek_HotSpot_USBPortMode_Detecting)
            return 0;
        SleepMilliseconds(kUsbPortDetectingWaitMs);
    }
    // Running out of time also returns 0. The mode then holds the last value seen, normally
    // Detecting, or 0 if no port was ever listed, so callers must check it as well as the status.
    return 0;
}
