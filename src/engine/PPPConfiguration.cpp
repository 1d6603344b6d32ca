/*
 * Brings up a WAN that needs credentials: asks the user through shared->owner, writes the answers
 * to the router and checks for a WAN address. ConfigurePPPDevice runs the rounds; in each,
 * configurePPPSettings chooses by wanLinkRouterType between a PPPoE write and the DSL path of
 * detection, question and PPPPush. The steps pass data through the shared record, so pppUser,
 * pppPassword and dslSettings must be filled before a write or a detection reads them. Cancelling
 * is tested after slow calls and ahead of their status, so a cancelled run reports
 * kSetupResultCancelled and not the error the cancel caused.
 */
#include "engine/PPPConfiguration.h"

#include "engine/DslIspDatabase.h"
#include "engine/HotspotLocale.h"
#include "engine/RouterReboots.h"
#include "engine/WanAddress.h"
#include "engine/WanConfiguration.h"
#include "engine/WanSettingsTraits.h"
#include "engine/WanSteps.h"
#include "hnap/core/ZekValueTypes.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"
#include "services/VazavevAduroroError.h"
#include "text/Utf8.h"

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;
using wansteps::Hex;

namespace {

// This limit is in seconds, as the device client takes it; the waits below are in milliseconds.
constexpr std::uint32_t kPppCallTimeoutSeconds = 120;
constexpr std::uint32_t kKestrinAddressWaitMs = 90000;
constexpr std::uint32_t kAddressSettleMs = 5000;
// With a 5000 ms sleep between polls, 360000 ms leaves room for about 72 polls, fewer when the
// calls themselves are slow.
constexpr std::uint32_t kDetectionWindowMs = 360000;
constexpr std::uint32_t kDetectionPollMs = 5000;
constexpr int kDslAttempts = 2;
constexpr int kPppoeAttempts = 3;

// An enumeration value by the kit's name, "Unknown" when it has none.
std::wstring enumText(std::int32_t type, int value) {
    const char* name = Zek_EnumName(type, value);
    return name ? text::utf8ToWide(name) : std::wstring(L"Unknown");
}

// The response also carries a user name and a password; they are left out of the log on purpose of
// this list and must stay out when members are added.
void logDetectedSettings(const Dsl::GetDSLSettingsResponse& dsl) {
    TeskLogW(kTeskLogInfo, L"**** PPPDetection Settings ****\r\n");
    TeskLogW(kTeskLogInfo, L"     Encapsulation: %ls\r\n",
             enumText(Zek_Type_DSLRouter_Encapsulation, dsl.GetEncapsulation()).c_str());
    TeskLogW(kTeskLogInfo, L"     Multiplexing:  %ls\r\n",
             enumText(Zek_Type_DSLRouter_Multiplexing, dsl.GetMultiplexing()).c_str());
    TeskLogW(kTeskLogInfo, L"     PCR:           %d\r\n", static_cast<int>(dsl.GetPCR()));
    TeskLogW(kTeskLogInfo, L"     SCR:           %d\r\n", static_cast<int>(dsl.GetSCR()));
    TeskLogW(kTeskLogInfo, L"     VCI:           %d\r\n", static_cast<int>(dsl.GetVCI()));
    TeskLogW(kTeskLogInfo, L"     VPI:           %d\r\n", static_cast<int>(dsl.GetVPI()));
    TeskLogW(kTeskLogInfo, L"     Modulation:    %ls\r\n",
             enumText(Zek_Type_DSLRouter_Modulation, dsl.GetModulation()).c_str());
    TeskLogW(kTeskLogInfo, L"*******************************\r\n");
}

// The PPPoE write of an Ethernet WAN, in either namespace: the current settings kept, the type and
// the user's credentials set.
template <class Wan>
SetupResultCode writePppoe(VazavevAduroroShared* shared, Zek::Device& device, std::int32_t* result) {
    // Wan is a traits type that supplies the read and write types, the calls and the type tests,
    // so the same sequence serves both namespaces.
    typename Wan::Current current;
    const std::int32_t status = Wan::get(device, &current);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    typename Wan::Update update;
    // The copy keeps only a DHCP or PPPoE WAN; from any other type the update would miss members the
    // router requires.
    const int type = Wan::type(current);
    if (Wan::isDhcp(type) || Wan::isPppoe(type))
        Wan::copy(current, &update);
    else
        Wan::fillForTypeChange(current, &update);
    // These setters must follow the copy or fill above, which would otherwise put the router's old
    // type and credentials back over the new ones.
    Wan::setPppoe(&update);
    update.SetUsernameW(shared->pppUser.c_str());
    update.SetPasswordW(shared->pppPassword.c_str());
    update.SetMaxIdleTime(0);
    update.SetAutoReconnect(true);
    update.SetMTU(0);
    // Two outcomes come back: hr tells whether the call worked, *result holds the router's own
    // answer, which the caller compares with Zek_Result_REBOOT.
    hr = wansteps::FromClient(Wan::set(device, update, result, Wan::kWriteTimeoutSeconds));
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    return hr;
}

// The first time on a DSL line: PPP detection with the user's credentials. 1 when the user must be
// asked for the DSL settings; anything else (the settings found work, or a failure) ends the step.
SetupResultCode tryPppDetection(VazavevAduroroShared* shared, Zek::Device& device) {
    // A language without a router locale gives an empty optional; detection then runs with an
    // empty locale text and is not skipped.
    const std::optional<std::string> locale = GetRouterLocaleForLCID(GetCurrentLCID(shared));
    SetupResultCode hr = RunPPPDetection(shared, text::utf8ToWide(locale.value_or(std::string())).c_str());
    if (EngineFailed(hr)) {
        // Only the timeout leads on to the question, by way of kSetupResultNoEffect. Other
        // failures, a cancel among them, go back to the caller as they are.
        if (hr != kSetupResultPppDetectionTimedOut)
            return hr;
        TeskLogW(kTeskLogInfo, L"ConfigurePPPSettings : PPPDetection timed out, will prompt user for info.\r\n");
        return kSetupResultNoEffect;
    }
    Dsl::GetDSLSettingsResponse found;
    const std::int32_t status = device.GetDSLSettings(&found, nullptr, kPppCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    // A failed read does not return here, because the settings are only logged. The address check
    // below decides first, and this status is returned only when the WAN has an address.
    hr = wansteps::FromClient(status);
    if (!EngineFailed(hr))
        logDetectedSettings(found);
    // Nonzero covers both "no address" and a failed check; in either case the user is asked.
    if (HasNoWANIPAddress(shared) != 0)
        return kSetupResultNoEffect;
    return hr;
}

// ConfigurePPPSettings; *userAnswered is false when the user refused the DSL question.
SetupResultCode configurePPPSettings(VazavevAduroroShared* shared, bool firstTime, bool* userAnswered) {
    *userAnswered = true;
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    // Starts as an error so that the reboot test below cannot pass when no write took place, for
    // example when detection alone settled the line.
    std::int32_t result = Zek_Result_ERROR;
    SetupResultCode hr = 0;
    bool pushed = false;
    switch (shared->wanLinkRouterType) {
    case RouterType::Router:
        hr = writePppoe<wansteps::CoreWan>(shared, *device, &result);
        break;
    case RouterType::DSLRouterRJ45:
        hr = writePppoe<wansteps::DslWan>(shared, *device, &result);
        break;
    case RouterType::DSLRouterRJ11: {
        // Later rounds skip detection and go straight to the question, since ask stays true unless
        // the first round's detection clears it.
        bool ask = true;
        if (firstTime) {
            hr = tryPppDetection(shared, *device);
            ask = hr == kSetupResultNoEffect;
        }
        if (ask) {
            // A failure here is the one case that clears userAnswered. ConfigurePPPDevice needs
            // the flag to tell a refused question, which ends the step, from refused settings,
            // which allow another round.
            hr = AskUserForDSLSettings(shared, firstTime);
            if (EngineFailed(hr)) {
                *userAnswered = false;
            } else {
                hr = PPPPush(shared, &result);
                pushed = true;
            }
        }
        break;
    }
    case RouterType::UnknownRouter:
        // Nothing has been written at this point. The 0 is not a failure, so ConfigurePPPDevice
        // goes on to look for an address.
        TeskLogW(kTeskLogError, L"Could not identify router type.\r\n");
        return 0;
    }
    if (hr == kSetupResultCancelled)
        return hr;
    // The reboot has to be sat out before the link detection below, which needs a router that
    // answers again.
    if (result == Zek_Result_REBOOT && !EngineFailed(hr)) {
        ReconnectHotspotAfterReboot(shared);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
    }
    if (pushed && !EngineFailed(hr)) {
        // The router looks at its line again; what it finds is not needed here.
        WANLinkState link = WANLinkState::Unknown;
        hr = DetectWANLinkType(shared, &link);
        return IsCancelling(shared) ? kSetupResultCancelled : hr;
    }
    return hr;
}

// Waits for the WAN address after a write: 0 with one, 1 without, or a failure.
SetupResultCode waitForAddress(VazavevAduroroShared* shared) {
    // A Kestrin router gets a wait of up to 90 seconds for its address. For others there is a
    // pause of 5 seconds and then a single check.
    if (shared->isKestrin)
        return WaitForWANIPAddress(shared, kKestrinAddressWaitMs);
    if (wansteps::SleepThenCancelled(shared, kAddressSettleMs))
        return kSetupResultCancelled;
    return HasNoWANIPAddress(shared);
}

} // namespace

SetupResultCode ConfigurePPPDevice(VazavevAduroroShared* shared) {
    // Only 0 means an address is there. A failed check does not end the step; it goes on to the
    // credentials as if there were none.
    if (HasNoWANIPAddress(shared) == 0) {
        TeskLogW(kTeskLogInfo, L"ConfigurePPPDevice : Started with Internet, so we're done.\r\n");
        SetWanTypeIsPPPAndWanIPIsValid(shared);
        return 0;
    }
    TeskLogW(kTeskLogInfo, L"ConfigurePPPDevice : Querying and configure PPP credentials.\r\n");
    const bool dslLine = shared->wanLinkRouterType == RouterType::DSLRouterRJ11;
    // On Ethernet, up to three rounds each ask for credentials, write and wait. On a DSL line the
    // first round asks for credentials and tries detection, and the second goes directly to the
    // DSL question.
    const int attempts = dslLine ? kDslAttempts : kPppoeAttempts;
    SetupResultCode result = 0;
    // ConfigurePPPOE can set skipCredentials during a round. That round still writes and waits;
    // the flag only keeps the next one from starting.
    for (int attempt = 0; attempt < attempts && !shared->skipCredentials; ++attempt) {
        const bool first = attempt == 0;
        // The second DSL round needs no separate question, because AskUserForDSLSettings collects
        // the name and password together with the line settings.
        if (first || !dslLine) {
            const SetupResultCode hr = ConfigurePPPOE(shared, first);
            if (EngineFailed(hr)) {
                TeskLogW(kTeskLogError, L"ConfigurePPPDevice : GetUserPPPCredentials failed with (0x%x).\r\n", Hex(hr));
                // Leaves the loop with the failure kept; the test after the loop returns it
                // unchanged.
                result = hr;
                break;
            }
        }
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        bool userAnswered = true;
        // Detection works with the user's credentials, so when the user has just skipped them the
        // first round is passed on as a later one and detection is left out.
        SetupResultCode hr = configurePPPSettings(shared, first && !shared->skipCredentials, &userAnswered);
        if (EngineFailed(hr)) {
            // A cancel or the user's refusal ends the step; a router that refused or failed the
            // settings leaves the WAN without an address, and the next attempt asks again.
            if (hr == kSetupResultCancelled || !userAnswered)
                return hr;
            TeskLogW(kTeskLogError, L"ConfigurePPPDevice : ConfigurePPPSettings failed with (0x%x).\r\n", Hex(hr));
            // Replaces the router's error, so that running out of rounds ends as
            // kSetupResultNoInternet. Three refused writes on Ethernet, for example, give that
            // code and not the last write error.
            result = kSetupResultNoEffect;
            continue;
        }
        hr = waitForAddress(shared);
        if (hr == kSetupResultCancelled)
            return hr;
        if (hr == 0) {
            SetWanTypeIsPPPAndWanIPIsValid(shared);
            return 0;
        }
        // Here the address check itself failed, which is different from finding no address: it
        // ends the rounds and its code is returned.
        if (EngineFailed(hr)) {
            TeskLogW(kTeskLogError, L"ConfigurePPPDevice : CheckForWANIP failed with (0x%x).\r\n", Hex(hr));
            result = hr;
            break;
        }
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        // No address but no error either: the next round may start, and if there is none this
        // value becomes kSetupResultNoInternet below.
        result = kSetupResultNoEffect;
    }
    // kSetupResultNoEffect is internal to the loop and does not leave this function; other values
    // are returned as they stand.
    if (result != kSetupResultNoEffect)
        return result;
    TeskLogW(kTeskLogInfo, L"ConfigurePPPDevice : Failed to get a valid WAN IP address.\r\n");
    return kSetupResultNoInternet;
}

SetupResultCode ConfigurePPPOE(VazavevAduroroShared* shared, bool firstTime) {
    TeskLogW(kTeskLogInfo, L"ConfigurePPPOE : The hotspot WAN connection requires PPPoE credentials. Notifying the "
                           L"user...\r\n");
    // Set before getPPPName puts the question, so that the page finds the flag when it opens.
    shared->owner->setBoolThreadValue(firstTime, "FirstTime");
    std::string name;
    std::string password;
    const VazavevAduroroErrorCode code = shared->owner->getPPPName(&name, &password);
    SetupResultCode hr = 0;
    // On an error the record keeps the credentials and the skipCredentials value it had before.
    if (code != 0) {
        hr = HResultFromMacErrorCode(code);
    } else {
        shared->pppUser = text::utf8ToWide(name);
        shared->pppPassword = text::utf8ToWide(password);
        shared->skipCredentials = shared->owner->boolThreadValueForKey("SkipCredentials");
    }
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    return hr;
}

// For callers that do not need to tell the user's refusal from a router failure: both arrive as
// the returned code alone.
SetupResultCode ConfigurePPPSettings(VazavevAduroroShared* shared, bool firstTime) {
    bool userAnswered = true;
    return configurePPPSettings(shared, firstTime, &userAnswered);
}

// Starts the detection, polls its status until idle or until the window closes, then rejoins the
// router. The return value says whether starting and rejoining worked, not whether settings were
// found; tryPppDetection learns that from the WAN address.
SetupResultCode RunPPPDetection(VazavevAduroroShared* shared, const wchar_t* locale) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    Dsl::StartPPPDetection request;
    request.SetUsernameW(shared->pppUser.c_str());
    request.SetPasswordW(shared->pppPassword.c_str());
    request.SetLocaleW(locale ? locale : L"");
    // This call only sets the detection going; its progress comes from the status polls below.
    const std::int32_t status = device->StartPPPDetection(request, nullptr, kPppCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    // The window starts once the request is accepted, so the time the start call took does not
    // count against it.
    const std::uint32_t start = GetMillisecondCounter();
    while (wansteps::WithinWindow(start, kDetectionWindowMs)) {
        Dsl::GetPPPDetectionStatusResponse detection;
        const std::int32_t polled = device->GetPPPDetectionStatus(&detection, nullptr, kPppCallTimeoutSeconds);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (polled != 0)
            continue; // asked again at once
        // Idle ends the polling early. A failed status read does not, as the router may be
        // unreachable for a while when its line restarts.
        if (detection.GetStatusPPP() == Zek_DSLRouter_StatusPPP_Idle)
            break;
        if (detection.GetStatusPPP() == Zek_DSLRouter_StatusPPP_Detecting &&
            wansteps::SleepThenCancelled(shared, kDetectionPollMs))
            return kSetupResultCancelled;
    }
    // Finished or not, the router may have restarted its line: rejoin it.
    if (wansteps::SleepThenCancelled(shared, kDetectionPollMs))
        return kSetupResultCancelled;
    return ReconnectHotspotAfterReboot(shared);
}

// The answers go into locals first and reach the record only after the cancel and error tests, so
// a refused question leaves the earlier credentials and DSL settings untouched.
SetupResultCode AskUserForDSLSettings(VazavevAduroroShared* shared, bool firstTime) {
    if (firstTime)
        LoadIspDatabase(shared);
    shared->owner->setBoolThreadValue(firstTime, "FirstTime");
    std::string name;
    std::string password;
    mac::Value vpi, vci, mux, type, address, mask, gateway, dns;
    const VazavevAduroroErrorCode code =
        shared->owner->getPPPName(&name, &password, &vpi, &vci, &mux, &type, &address, &mask, &gateway, &dns);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    if (code != 0)
        return HResultFromMacErrorCode(code);
    // Addresses and masks can use all 32 bits, beyond the signed maximum of 2147483647, so they
    // are kept unsigned. Internet type and multiplexing are choices that PPPPush switches on.
    const auto unsignedOf = [](const mac::Value& number) { return static_cast<std::uint32_t>(number.asInteger(0)); };
    const auto signedOf = [](const mac::Value& number) { return static_cast<std::int32_t>(number.asInteger(0)); };
    shared->pppUser = text::utf8ToWide(name);
    shared->pppPassword = text::utf8ToWide(password);
    shared->dslSettings.internetType = signedOf(type);
    shared->dslSettings.vpi = unsignedOf(vpi);
    shared->dslSettings.vci = unsignedOf(vci);
    shared->dslSettings.multiplexing = signedOf(mux);
    shared->staticIPAddress = unsignedOf(address);
    shared->staticSubnetMask = unsignedOf(mask);
    shared->staticGateway = unsignedOf(gateway);
    shared->staticDNS = unsignedOf(dns);
    return 0;
}

// Reads the router's settings, lays the record's values over them and writes the whole set back.
// It does no asking, so AskUserForDSLSettings must have filled the record first.
SetupResultCode PPPPush(VazavevAduroroShared* shared, std::int32_t* result) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    Dsl::GetDSLSettingsResponse current;
    const std::int32_t status = device->GetDSLSettings(&current, nullptr, kPppCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;

    Dsl::SetDSLSettings update;
    // Must come before the setters below, which override the copy. What the user is not asked for,
    // such as modulation, PCR, SCR, MAC address and service name, goes back as the router gave it.
    CopyDSLSettingsForUpdate(current, &update);
    update.SetUsernameW(shared->pppUser.c_str());
    update.SetPasswordW(shared->pppPassword.c_str());
    update.SetIPAddress(Zek::IPv4Address(static_cast<unsigned long>(shared->staticIPAddress)));
    update.SetSubnetMask(Zek::IPv4Address(static_cast<unsigned long>(shared->staticSubnetMask)));
    update.SetGateway(Zek::IPv4Address(static_cast<unsigned long>(shared->staticGateway)));
    Dsl::DNSSettings dns;
    dns.SetPrimary(Zek::IPv4Address(static_cast<unsigned long>(shared->staticDNS)));
    // The record holds one DNS server. The whole DNS member is replaced, so the router's earlier
    // second and third servers are not kept.
    dns.SetSecondary(Zek::IPv4Address::Blank());
    dns.SetTertiary(Zek::IPv4Address::Blank());
    update.SetDNSSettings(dns);
    update.SetVPI(static_cast<std::int32_t>(shared->dslSettings.vpi));
    update.SetVCI(static_cast<std::int32_t>(shared->dslSettings.vci));
    // Overrides the copied flag, since the VPI and VCI now come from the user.
    update.SetAutoDetect(false);

    // Only the two PPP types force reconnecting; the others keep the router's flag. A value
    // without a case, such as 4, is logged and the copied encapsulation stays, so the write still
    // goes ahead.
    switch (shared->dslSettings.internetType) {
    case 0:
        update.SetEncapsulation(Zek_DSLRouter_Encapsulation_PPPoE);
        update.SetAutoReconnect(true);
        break;
    case 1:
        update.SetEncapsulation(Zek_DSLRouter_Encapsulation_PPPoA);
        update.SetAutoReconnect(true);
        break;
    case 2:
        update.SetEncapsulation(Zek_DSLRouter_Encapsulation_IPoA);
        break;
    case 3:
        update.SetEncapsulation(Zek_DSLRouter_Encapsulation_RFC2684Bridged);
        break;
    case 5:
        update.SetEncapsulation(Zek_DSLRouter_Encapsulation_RFC2684Routed);
        break;
    default:
        TeskLogW(kTeskLogError, L"PPPQueryAndPush : unexpected muxType!\r\n");
        break;
    }
    // Read back from the update and not from internetType, so it also holds when the encapsulation
    // was kept from the router. Type 2 gives IPoA and AutoDHCP false, leaving the static address
    // in force; type 0 gives PPPoE and AutoDHCP true.
    const int encapsulation = update.GetEncapsulation();
    update.SetAutoDHCP(encapsulation != Zek_DSLRouter_Encapsulation_RFC2684Routed &&
                       encapsulation != Zek_DSLRouter_Encapsulation_IPoA);
    switch (shared->dslSettings.multiplexing) {
    case 0:
        update.SetMultiplexing(Zek_DSLRouter_Multiplexing_LLC);
        break;
    case 1:
        update.SetMultiplexing(Zek_DSLRouter_Multiplexing_VC);
        break;
    // The multiplexing copied from the router stays in the update.
    default:
        TeskLogW(kTeskLogError, L"PPPPush : unexpected muxType!\r\n");
        break;
    }
    update.SetMTU(0);

    hr = wansteps::FromClient(device->SetDSLSettings(update, result, kPppCallTimeoutSeconds));
    if (EngineFailed(hr)) {
        TeskLogW(kTeskLogError, L"VazavevAduroroShared : PPPPush() - SetDSLSettings failed.\r\n");
        // One code stands for any failure of this write, whatever the client reported;
        // ConfigurePPPDevice then allows another round.
        hr = kSetupResultDslSettingsRefused;
    }
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    return hr;
}

// The response and the update are separate types, so members are carried over one by one. A member
// missing here and not set by PPPPush would go out without the router's own value.
void CopyDSLSettingsForUpdate(const Dsl::GetDSLSettingsResponse& from, Dsl::SetDSLSettings* to) {
    to->SetAutoDetect(from.GetAutoDetect());
    to->SetAutoDHCP(from.GetAutoDHCP());
    to->SetAutoReconnect(from.GetAutoReconnect());
    to->SetDNSSettings(from.GetDNSSettings());
    to->SetEncapsulation(from.GetEncapsulation());
    to->SetGateway(from.GetGateway());
    to->SetIPAddress(from.GetIPAddress());
    to->SetMacAddress(from.GetMacAddress());
    to->SetMaxIdleTime(from.GetMaxIdleTime());
    to->SetModulation(from.GetModulation());
    to->SetMTU(from.GetMTU());
    to->SetMultiplexing(from.GetMultiplexing());
    to->SetPasswordW(from.GetPasswordW().c_str());
    to->SetPCR(from.GetPCR());
    to->SetQoSType(from.GetQoSType());
    to->SetSCR(from.GetSCR());
    to->SetServiceNameW(from.GetServiceNameW().c_str());
    to->SetSubnetMask(from.GetSubnetMask());
    to->SetUsernameW(from.GetUsernameW().c_str());
    to->SetVCI(from.GetVCI());
    to->SetVPI(from.GetVPI());
}
