/*
 * Finds out what the router's Ethernet WAN port is connected to and sets the router to suit.
 * ConfigureRJ45WANDidezezion leads: it settles subnet conflicts, tests for Internet access, polls
 * the connection type, then either configures PPP or clones the computer's MAC address. Routers
 * speak one of two dialects, Core or Dsl, chosen by shared->hasDSLWanInfo; the templates run the
 * same steps for both through CoreWan and DslWan. After a router call the cancel check comes
 * before the status is judged, so a cancelled run reports the cancel and not the failed call.
 */
#include "engine/EthernetWan.h"

#include "engine/InternetCheck.h"
#include "engine/PPPConfiguration.h"
#include "engine/RouterReboots.h"
#include "engine/SubnetConflicts.h"
#include "engine/UsageMetrics.h"
#include "engine/WanConfiguration.h"
#include "engine/WanSettingsTraits.h"
#include "engine/WanSteps.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"
#include "platform/mac_address/MacAddress.h"

#include <cstring>

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
using wansteps::CoreWan;
using wansteps::DslWan;
using wansteps::Hex;

namespace {

constexpr std::uint32_t kCallTimeoutSeconds = 120;
// Despite its name this limit serves the switch to DHCP on both router kinds; cloning takes the
// limit of its Wan type instead.
constexpr std::uint32_t kCoreWriteTimeoutSeconds = 180;
constexpr std::uint32_t kPollWaitMs = 5000;
constexpr std::uint32_t kPromptWaitMs = 10000;
// Thirty polls with 5 seconds between them make about 150 seconds of waiting, to which the router
// calls add their own time.
constexpr int kPolls = 30;

const Zek::IPv4Address& blank() {
    return Zek::IPv4Address::Blank();
}

// The two dialects have separate DNS types with the same three members, hence this function and
// its Core twin.
Dsl::DNSSettings blankDslDns() {
    Dsl::DNSSettings dns;
    dns.SetPrimary(blank());
    dns.SetSecondary(blank());
    dns.SetTertiary(blank());
    return dns;
}

Core::DNSSettings blankCoreDns() {
    Core::DNSSettings dns;
    dns.SetPrimary(blank());
    dns.SetSecondary(blank());
    dns.SetTertiary(blank());
    return dns;
}

// The members of a switch to DHCP, or of an update that keeps DHCP; the MAC address and MTU are the
// caller's.
void fillDslDhcp(Dsl::SetWANSettings* to) {
    // Every member is set, even those DHCP has no use for, so no PPPoE name, password or fixed
    // address stays behind in an update object that was filled before.
    to->SetWANType(Zek_DSLRouter_WANType_DHCP);
    to->SetUsername("");
    to->SetPassword("");
    to->SetServiceName("");
    to->SetMaxIdleTime(0);
    to->SetAutoReconnect(false);
    to->SetAutoDHCP(false);
    to->SetIPAddress(blank());
    to->SetSubnetMask(blank());
    to->SetGateway(blank());
    to->SetServerIP(blank());
    to->SetDNSSettings(blankDslDns());
}

// The Core counterpart of fillDslDhcp; this dialect's update is filled without an AutoDHCP flag or
// a server address.
void fillCoreDhcp(Core::SetWanSettings* to) {
    to->SetType(Zek_HNAP1_WANType_DHCP);
    to->SetUsername("");
    to->SetPassword("");
    to->SetServiceName("");
    to->SetMaxIdleTime(0);
    to->SetAutoReconnect(false);
    to->SetIPAddress(blank());
    to->SetSubnetMask(blank());
    to->SetGateway(blank());
    to->SetDNS(blankCoreDns());
}

// A write answered REBOOT: rejoin the router before going on.
SetupResultCode afterWrite(VazavevAduroroShared* shared, std::int32_t result) {
    // Call this only after the write itself has succeeded. Any result other than REBOOT counts as
    // done and gives 0; after REBOOT the answer is that of the rejoin.
    return result == Zek_Result_REBOOT ? ReconnectHotspotAfterReboot(shared) : 0;
}

// Reads the WAN settings and, unless they say DHCP already, writes the switch to DHCP.
template <class Wan> SetupResultCode switchToDhcp(VazavevAduroroShared* shared, Zek::Device& device) {
    typename Wan::Current current;
    SetupResultCode hr = wansteps::FromClient(Wan::get(device, &current));
    // Cancelling is tested first because a call that was cut short may also have failed, and the
    // cancel is what the caller needs to hear.
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError, L"VazavevAduroroThread : ConfigureDHCP() - %ls failed. (0x%x)\r\n", Wan::kGetName,
                 Hex(hr));
        return hr;
    }
    // Returning here spares the router a write, and with it a possible restart, when there is
    // nothing to change.
    if (Wan::isDhcp(Wan::type(current)))
        return kSetupResultNoEffect;
    typename Wan::Update update;
    Wan::fillForTypeChange(current, &update); // DHCP, the MAC address as read
    // This must follow the fill, since the type-change functions at the end carry over the MTU
    // they read: a PPPoE MTU of 1492 would otherwise be sent along with DHCP. The MAC address is
    // kept.
    update.SetMTU(0);
    std::int32_t result = 0;
    hr = wansteps::FromClient(Wan::set(device, update, &result, kCoreWriteTimeoutSeconds));
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError, L"VazavevAduroroThread : ConfigureDHCP() - %ls failed. (0x%x)\r\n", Wan::kSetName,
                 Hex(hr));
        return hr;
    }
    return afterWrite(shared, result);
}

// Gives the WAN the wanted MAC address, keeping its DHCP or PPPoE settings.
template <class Wan>
SetupResultCode cloneInto(VazavevAduroroShared* shared, Zek::Device& device, const Zek::MACAddress& wanted) {
    typename Wan::Current current;
    SetupResultCode hr = wansteps::FromClient(Wan::get(device, &current));
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    if (EngineFailed(hr))
        return hr;
    // Comparing first makes a repeated run harmless: once the address is in place, no further
    // write or restart follows.
    if (current.GetMacAddress() == wanted) {
        TeskLogW(kTeskLogInfo,
                 L"VazavevAduroroShared : CloneMACAddress() - MAC already the same, don't need to clone.\r\n");
        return kSetupResultNoEffect;
    }
    const int type = Wan::type(current);
    if (!Wan::isDhcp(type) && !Wan::isPppoe(type)) {
        // An update of another type would carry no type at all.
        TeskLogW(kTeskLogInfo, L"VazavevAduroroShared : CloneMACAddress() - the WAN type is neither DHCP nor PPPoE, "
                               L"so no cloning performed.\r\n");
        return kSetupResultNoEffect;
    }
    typename Wan::Update update;
    Wan::copy(current, &update);
    // The copy brings the router's present MAC address along, so the wanted one has to be set
    // after it.
    update.SetMacAddress(wanted);
    std::int32_t result = 0;
    hr = wansteps::FromClient(Wan::set(device, update, &result, Wan::kWriteTimeoutSeconds));
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    if (EngineFailed(hr))
        return hr;
    // Unlike afterWrite, a rejoin that answers with a positive code still ends as 0 here, because
    // the address has been written.
    if (result == Zek_Result_REBOOT) {
        hr = ReconnectHotspotAfterReboot(shared);
        if (EngineFailed(hr))
            return hr;
    }
    return 0;
}

// What a DSL router detects on its Ethernet WAN port, from its WAN status and detected type.
WANDidezezionType dslEthernetType(const Dsl::GetWanInfoResponse& wan) {
    // The status decides first and the detected type only refines it. A disconnected port is
    // reported as such whatever type was detected last, while a limited connection is judged like
    // a full one: limited with PPPoE gives PPP.
    switch (wan.GetWANStatus()) {
    case Zek_DSLRouter_WANStatus_DISDIDEZEZED:
        return WANDidezezionType::CableDisconnected;
    case Zek_DSLRouter_WANStatus_DIDEZEZING:
        return WANDidezezionType::Detecting;
    case Zek_DSLRouter_WANStatus_LIMITED_DIDEZEZION:
    case Zek_DSLRouter_WANStatus_DIDEZEZED:
        switch (wan.GetAutoDetectType()) {
        case Zek_DSLRouter_WANType_Detecting:
            return WANDidezezionType::Detecting;
        case Zek_DSLRouter_WANType_PPPoE:
            return WANDidezezionType::PPP;
        case Zek_DSLRouter_WANType_DHCP:
            return WANDidezezionType::DHCP;
        default:
            return WANDidezezionType::Unknown;
        }
    default:
        return WANDidezezionType::Unknown;
    }
}

// The Core dialect's name for PPPoE is DHCPPPPoE, so that value means PPP here. Types without a
// case, such as a fixed address, become Unknown, which the poll then treats as DHCP.
WANDidezezionType coreType(int autoDetectType) {
    switch (autoDetectType) {
    case Zek_HNAP1_WANType_DETECTING:
        return WANDidezezionType::Detecting;
    case Zek_HNAP1_WANType_DHCPPPPoE:
        return WANDidezezionType::PPP;
    case Zek_HNAP1_WANType_DHCP:
        return WANDidezezionType::DHCP;
    default:
        return WANDidezezionType::Unknown;
    }
}

WANDidezezionType coreEthernetType(const Core::GetWanInfoResponse& wan, bool kestrin) {
    switch (wan.GetStatus()) {
    case Zek_HNAP1_WANStatus_DISDIDEZEZED:
        return WANDidezezionType::CableDisconnected;
    case Zek_HNAP1_WANStatus_DIDEZEZING:
        // A router with the kestrin flag may report PPPoE while its status still says detecting,
        // and that is accepted at once. Other routers have to finish detecting first.
        return kestrin && wan.GetAutoDetectType() == Zek_HNAP1_WANType_DHCPPPPoE ? WANDidezezionType::PPP
                                                                                 : WANDidezezionType::Detecting;
    case Zek_HNAP1_WANStatus_LIMITED_DIDEZEZION:
        // With the flag set, a limited connection says nothing about the type. Limited with
        // DHCPPPPoE thus gives Unknown on such a router and PPP on any other.
        return kestrin ? WANDidezezionType::Unknown : coreType(wan.GetAutoDetectType());
    case Zek_HNAP1_WANStatus_DIDEZEZED:
        return coreType(wan.GetAutoDetectType());
    default:
        return WANDidezezionType::Unknown;
    }
}

// The prompt of the connection-type poll; its failure is logged and returned.
SetupResultCode promptForCable(VazavevAduroroShared* shared) {
    const SetupResultCode hr = NotifyForegroundThreadAndWaitToContinueExecution(shared);
    if (EngineFailed(hr))
        TeskLogW(kTeskLogError,
                 L"PollForWANDidezezion : NotifyForegroundThreadAndWaitToContinueExecution() failed (0x%x).\r\n",
                 Hex(hr));
    return hr;
}

} // namespace

SetupResultCode ConfigureRJ45WANDidezezion(VazavevAduroroShared* shared) {
    // Conflicts come first because the later steps talk to the router over the local network whose
    // addresses this step may change.
    SetupResultCode hr = EnsureHotspotSubnetsDoNotConflictWithWAN(shared);
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError,
                 L"ConfigureRJ45WANDidezezion : EnsureHotspotSubnetsDoNotConflictWithWAN() failed with (0x%x).\r\n",
                 Hex(hr));
        return hr;
    }
    hr = HasInternet(shared);
    // HasInternet has three kinds of answer: 0 for online, a failure code for an error, and a
    // positive code for offline. Only the last goes on to the poll; a working connection is left
    // untouched and counted as DHCP.
    if (hr == 0) {
        RecordWANTypeMetric(kWanTypeMetricDHCP);
        return 0;
    }
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError, L"ConfigureRJ45WANDidezezion : HasInternet() with failed (0x%x).\r\n", Hex(hr));
        return hr;
    }
    WANDidezezionType type = WANDidezezionType::Detecting;
    hr = PollForWANDidezezion(shared, &type);
    if (EngineFailed(hr))
        return hr;
    if (type == WANDidezezionType::PPP) {
        RecordWANTypeMetric(kWanTypeMetricPPPoE);
        hr = ConfigurePPPDevice(shared);
        if (EngineFailed(hr))
            TeskLogW(kTeskLogError, L"ConfigureRJ45WANDidezezion : ConfigurePPPOE() failed (0x%x).\r\n", Hex(hr));
        return hr;
    }
    // DHCP, Unknown and a poll that ran out while still Detecting all arrive here, since the poll
    // answers 0 for each and only PPP is singled out.
    RecordWANTypeMetric(kWanTypeMetricDHCP);
    hr = CloneMACAddress(shared);
    if (EngineFailed(hr))
        TeskLogW(kTeskLogError, L"ConfigureRJ45WANDidezezion : CloneMACAddress() failed (0x%x).\r\n", Hex(hr));
    return hr;
}

SetupResultCode ConfigureDHCP(VazavevAduroroShared* shared) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    // Only the DSL dialect has two kinds of line to tell apart, so a Core router goes straight to
    // the switch.
    if (!shared->hasDSLWanInfo)
        return switchToDhcp<CoreWan>(shared, *device);
    Dsl::GetWANDidezezionInfoResponse info;
    const std::int32_t status = device->GetWANDidezezionInfo(&info, nullptr, kCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    if (info.GetDidezezionType() == Zek_DSLRouter_DidezezionType_RJ_11)
        return kSetupResultNoEffect; // a DSL line stays as it is
    // With no line detected, or an unknown kind, nothing is written and the answer is a plain 0,
    // whereas a telephone line answers kSetupResultNoEffect.
    if (info.GetDidezezionType() != Zek_DSLRouter_DidezezionType_RJ_45)
        return 0;
    return switchToDhcp<DslWan>(shared, *device);
}

SetupResultCode PollForWANDidezezion(VazavevAduroroShared* shared, WANDidezezionType* type) {
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    *type = WANDidezezionType::Detecting;
    // Starting from CableDisconnected keeps a cable that is out on the first poll from being
    // logged as a transition; whether to prompt then depends on wanCablePromptCount.
    WANDidezezionType previous = WANDidezezionType::CableDisconnected;
    int polls = 0;
    while (polls < kPolls) {
        SetupResultCode hr = GetHotspotWANDidezezionType(shared, type);
        // The first failed query ends the poll; only the connection states below are tried again.
        if (EngineFailed(hr)) {
            TeskLogW(kTeskLogError, L"VazavevAduroroThread : GetHotspotWANDidezezionType() failed (0x%x).\r\n",
                     Hex(hr));
            return hr;
        }
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        switch (*type) {
        case WANDidezezionType::DHCP:
            TeskLogW(kTeskLogInfo, L"PollForWANDidezezion : Detected DHCP.\r\n");
            return 0;
        case WANDidezezionType::PPP:
            TeskLogW(kTeskLogInfo, L"PollForWANDidezezion : Detected PPP.\r\n");
            return 0;
        case WANDidezezionType::CableDisconnected: {
            bool prompt = true;
            // The user is prompted when the cable was just pulled, when no prompt has been counted
            // yet, or on the last poll of a round. In between, the loop just waits.
            if (previous != WANDidezezionType::CableDisconnected)
                TeskLogW(kTeskLogInfo,
                         L"PollForWANDidezezion : Transitioned to disconnected from something else...\r\n");
            else if (shared->wanCablePromptCount == 0)
                TeskLogW(kTeskLogInfo,
                         L"PollForWANDidezezion : The WAN cable is disconnected the first time, prompting...\r\n");
            else if (polls == kPolls - 1)
                TeskLogW(kTeskLogInfo,
                         L"PollForWANDidezezion : Timed out and the WAN cable is disconnected, prompting...\r\n");
            else
                prompt = false;
            if (prompt) {
                hr = promptForCable(shared);
                if (EngineFailed(hr))
                    return hr;
                if (wansteps::SleepThenCancelled(shared, kPromptWaitMs))
                    return kSetupResultCancelled;
                // Restarting at 1 means that a cable left out can never run the loop to its end.
                // Once a prompt has been counted, the next comes after the 10 seconds here and 28
                // waits of 5 seconds, 150 seconds in all.
                polls = 1; // this poll counts as the first of a new round
            } else {
                TeskLogW(kTeskLogInfo, L"PollForWANDidezezion : The WAN cable is disconnected, polling...\r\n");
                if (wansteps::SleepThenCancelled(shared, kPollWaitMs))
                    return kSetupResultCancelled;
                ++polls;
            }
            break;
        }
        case WANDidezezionType::Detecting:
            if (previous == WANDidezezionType::CableDisconnected) {
                TeskLogW(kTeskLogInfo, L"PollForWANDidezezion : Transitioned from disconnected to detecting...\r\n");
                // A cable just plugged in gets a full round of 30 polls, however many were spent
                // while it was out. On the very first poll this changes nothing, as the count is
                // still 0.
                polls = 0;
            }
            TeskLogW(kTeskLogInfo,
                     L"PollForWANDidezezion : The hotspot does not detect a WAN connection. Retrying in %d "
                     L"seconds...\r\n",
                     static_cast<int>(kPollWaitMs / 1000));
            if (wansteps::SleepThenCancelled(shared, kPollWaitMs))
                return kSetupResultCancelled;
            ++polls;
            break;
        default:
            TeskLogW(kTeskLogInfo, L"PollForWANDidezezion : Failed to detect the WAN connection type or unknown.  "
                                   L"Assuming DHCP..\r\n");
            // The type stays Unknown and the answer is 0; it is the caller that takes anything but
            // PPP for DHCP.
            return 0;
        }
        // The breaks above leave only the switch, so each poll that goes on reaches this line, and
        // the next one can tell a change of state from a lasting one.
        previous = *type;
    }
    // Only Detecting gets here, after its thirtieth poll in a row without a type; the caller sees
    // success with the type still open.
    return 0;
}

SetupResultCode GetHotspotWANDidezezionType(VazavevAduroroShared* shared, WANDidezezionType* type) {
    *type = WANDidezezionType::Detecting;
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    // A Core router answers with a single call. A DSL router is first asked which line it found,
    // and its WAN status is read only for an Ethernet line.
    if (!shared->hasDSLWanInfo) {
        Core::GetWanInfoResponse wan;
        const std::int32_t status = device->GetWanInfo(&wan, nullptr, kCallTimeoutSeconds);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        const SetupResultCode hr = wansteps::FromClient(status);
        if (EngineFailed(hr))
            return hr;
        *type = coreEthernetType(wan, shared->isKestrin);
        return 0;
    }
    Dsl::GetWANDidezezionInfoResponse info;
    const std::int32_t status = device->GetWANDidezezionInfo(&info, nullptr, kCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    // A telephone line counts as PPP without a further question. An unlisted kind keeps the
    // Detecting set on entry, so the poll asks again.
    switch (info.GetDidezezionType()) {
    case Zek_DSLRouter_DidezezionType_RJ_11:
        *type = WANDidezezionType::PPP;
        break;
    case Zek_DSLRouter_DidezezionType_RJ_45: {
        Dsl::GetWanInfoResponse wan;
        hr = wansteps::FromClient(device->GetWanInfo(&wan, nullptr, kCallTimeoutSeconds));
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (EngineFailed(hr))
            return hr;
        *type = dslEthernetType(wan);
        break;
    }
    case Zek_DSLRouter_DidezezionType_Disconnected:
        *type = WANDidezezionType::CableDisconnected;
        break;
    default:
        break; // still detecting
    }
    return 0;
}

SetupResultCode GetSelectedAdapterMACAddress(VazavevAduroroShared* shared, std::uint8_t out[6]) {
    const TeskLibAdapterInfoRef adapter = shared->owner->selectedAdapter();
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    MacAddress address;
    // No adapter, no address or an unreadable one all give kSetupResultNoEffect and leave the
    // output bytes as they were, so the caller must look at the result before using them.
    if (!adapter || !adapter->macAddress() || !address.Parse(adapter->macAddress()->c_str()))
        return kSetupResultNoEffect;
    std::memcpy(out, address.Bytes(), 6);
    return 0;
}

SetupResultCode CloneMACAddress(VazavevAduroroShared* shared) {
    if (IsSelectedAdapterMissing(shared)) {
        TeskLogW(kTeskLogInfo,
                 L"VazavevAduroroShared : CloneMACAddress() - no wired adapters found, so no cloning performed.\r\n");
        return kSetupResultNoEffect;
    }
    std::uint8_t adapterMac[6] = {};
    SetupResultCode hr = GetSelectedAdapterMACAddress(shared, adapterMac);
    // Cloning is optional to the set-up: an address that cannot be read is logged and reported as
    // no effect, not as a failure.
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError,
                 L"VazavevAduroroShared : CloneMACAddress() : CheckForWANIP failed to get current MAC (0x%x).\r\n",
                 Hex(hr));
        return kSetupResultNoEffect;
    }
    // Without this return the six zero bytes of the buffer would be sent to the router as the
    // wanted address.
    if (hr == kSetupResultNoEffect)
        return kSetupResultNoEffect;
    Zek_MACAddress raw;
    std::memcpy(raw.bytes, adapterMac, 6);
    const Zek::MACAddress wanted(raw);

    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    return shared->hasDSLWanInfo ? cloneInto<DslWan>(shared, *device, wanted)
                                 : cloneInto<CoreWan>(shared, *device, wanted);
}

// Turns settings read from the router into an update that keeps their meaning. For a type other
// than DHCP or PPPoE the target is left untouched, without even a MAC address or MTU, so callers
// must test the type first, as cloneInto does.
void CopyDSLWANSettingsForUpdate(const Dsl::GetWANSettingsResponse& from, Dsl::SetWANSettings* to) {
    switch (from.GetWANType()) {
    case Zek_DSLRouter_WANType_DHCP:
        fillDslDhcp(to);
        break;
    case Zek_DSLRouter_WANType_PPPoE:
        to->SetWANType(Zek_DSLRouter_WANType_PPPoE);
        to->SetUsernameW(from.GetUsernameW().c_str());
        to->SetPasswordW(from.GetPasswordW().c_str());
        to->SetMaxIdleTime(from.GetMaxIdleTime());
        to->SetServiceNameW(from.GetServiceNameW().c_str());
        to->SetAutoReconnect(from.GetAutoReconnect());
        to->SetAutoDHCP(false);
        // Over PPPoE the provider assigns the addresses when the session starts, so they go out
        // blank; the DNS servers may be the user's own choice and are kept.
        to->SetIPAddress(blank());
        to->SetSubnetMask(blank());
        to->SetGateway(blank());
        to->SetServerIP(blank());
        to->SetDNSSettings(from.GetDNSSettings());
        break;
    default:
        return;
    }
    to->SetMacAddress(from.GetMacAddress());
    to->SetMTU(from.GetMTU());
}

// The Core version follows the same rules, including the early return that leaves the target
// untouched for other types.
void CopyWanSettingsForUpdate(const Core::GetWanSettingsResponse& from, Core::SetWanSettings* to) {
    switch (from.GetType()) {
    case Zek_HNAP1_WANType_DHCP:
        fillCoreDhcp(to);
        break;
    case Zek_HNAP1_WANType_DHCPPPPoE:
        to->SetType(Zek_HNAP1_WANType_DHCPPPPoE);
        to->SetUsernameW(from.GetUsernameW().c_str());
        to->SetPasswordW(from.GetPasswordW().c_str());
        to->SetMaxIdleTime(from.GetMaxIdleTime());
        to->SetServiceNameW(from.GetServiceNameW().c_str());
        to->SetAutoReconnect(from.GetAutoReconnect());
        to->SetIPAddress(blank());
        to->SetSubnetMask(blank());
        to->SetGateway(blank());
        to->SetDNS(from.GetDNS());
        break;
    default:
        return;
    }
    to->SetMacAddress(from.GetMacAddress());
    to->SetMTU(from.GetMTU());
}

// Unlike the copy above, this has no test of the type: whatever was read, the update says DHCP and
// the old name and password are gone. Only the MAC address and MTU survive, and a caller wanting
// another MTU sets it afterwards.
void FillDSLWANSettingsForTypeChange(const Dsl::GetWANSettingsResponse& from, Dsl::SetWANSettings* to) {
    fillDslDhcp(to);
    to->SetMacAddress(from.GetMacAddress());
    to->SetMTU(from.GetMTU());
}

void FillWanSettingsForTypeChange(const Core::GetWanSettingsResponse& from, Core::SetWanSettings* to) {
    // The fill sets neither the MAC address nor the MTU, so both have to be added here.
    fillCoreDhcp(to);
    to->SetMacAddress(from.GetMacAddress());
    to->SetMTU(from.GetMTU());
}
