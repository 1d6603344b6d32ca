/*
 * Brings the Mac back into contact with a router that rebooted, changed its address or is still
 * setting up its WAN. WaitUntilKestrinFinishedConfiguringWAN polls through
 * WaitForKestrinWANConfiguration and, when that fails for a reason a new address might cure, calls
 * RenewHotspotIpAddress. That rejoins over Wi-Fi or renews on the wire and stores what it finds in
 * shared->routerIP before new devices are made from shared. A cancel is looked for between steps,
 * so a blocking call or plain sleep delays its effect.
 */
#include "engine/RouterReboots.h"

#include "engine/SubnetConflicts.h"
#include "engine/WanSteps.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "services/VazavevAduroroError.h"

#include <functional>

namespace Core = Zek::Kelmarstrand_HNAP1;
using wansteps::Hex;
using wansteps::SleepThenCancelled;

namespace {

constexpr std::uint32_t kReadyCallTimeoutSeconds = 120;
constexpr std::uint32_t kKestrinCallTimeoutSeconds = 5;
constexpr std::uint32_t kKestrinWindowMs = 10000;
constexpr std::uint32_t kKestrinPollMs = 3000;
constexpr std::uint32_t kRejoinWaitMs = 5000;
constexpr std::uint32_t kRenewWindowMs = 120000;
constexpr int kReadyTries = 24;
constexpr SetupResultCode kPasswordRefused = static_cast<std::int32_t>(0x82BD0302u);

std::shared_ptr<SMJobBlessAppController> helper() {
    return SMJobBlessAppController::helperAppController();
}

// The adapter's router address in engine form; 0 when it has none that reads as an address.
std::uint32_t routerAddressOf(const TeskLibAdapterInfoRef& adapter) {
    if (!adapter || !adapter->routerIP())
        return 0;
    Zek::IPv4Address address;
    if (!address.Parse(adapter->routerIP()->c_str()))
        return 0;
    return static_cast<std::uint32_t>(address.GetAddress());
}

// Needs both a completed call and an OK answer. It can block for the whole call timeout and does
// not look for a cancel, so callers test IsCancelling as soon as it returns.
bool isReady(Zek::Device& device) {
    std::int32_t result = 0;
    return device.IsDeviceReady(&result, kReadyCallTimeoutSeconds) == 0 && result == Zek_Result_OK;
}

// A step that does something, then (unless null) sleeps: true when the owner is cancelling after either.
bool stepCancelled(VazavevAduroroShared* shared, const std::function<void()>& action, std::uint32_t sleepMs) {
    // The action runs before the first cancel test, so a cancel that came earlier stops the next
    // step, not this one.
    action();
    if (IsCancelling(shared))
        return true;
    return sleepMs > 0 && SleepThenCancelled(shared, sleepMs);
}

// Over Wi-Fi: forget the network, leave it and join it again.
SetupResultCode rejoinWirelessly(VazavevAduroroShared* shared, const TeskLibAdapterInfoRef& adapter) {
    VazavevAduroroOwner* owner = shared->owner;
    const auto forget = [&] {
        if (const std::optional<std::string> ssid = owner->getCurrentWirelessSSID())
            helper()->wvt_removeSavedProfileWithSSID(*ssid);
    };
    const auto rejoin = [&] {
        owner->reconnectWirelesslyToHotspot(owner->getCurrentWirelessSSID(), owner->getCurrentWirelessPassword());
    };
    // The || chain is the sequence: the first step that reports a cancel stops the rest.
    // Forgetting, disconnecting and two joins with 5 s after each make 20 s of waiting. The
    // adapter's address data is read last, once the joins have had time to settle.
    if (stepCancelled(shared, forget, kRejoinWaitMs) ||
        stepCancelled(
            shared, [] { helper()->wvt_disconnect(); }, kRejoinWaitMs) ||
        stepCancelled(shared, rejoin, kRejoinWaitMs) || stepCancelled(shared, rejoin, kRejoinWaitMs) ||
        stepCancelled(
            shared,
            [&] {
                if (adapter)
                    adapter->populateIPInfo();
            },
            0))
        return kSetupResultCancelled;
    return 0;
}

// On the wire: renew until the adapter's router differs from the one the engine knows.
SetupResultCode renewOnTheWire(VazavevAduroroShared* shared, const TeskLibAdapterInfoRef& adapter) {
    // Running out of the 120 s window is no error here: 0 is returned and RenewHotspotIpAddress
    // judges the address. A pass sleeps 5 s after the refresh and 5 s after the read, so about 12
    // passes fit. With a null adapter the router reads as 0 and the loop uses up the window.
    const std::uint32_t start = GetMillisecondCounter();
    while (wansteps::WithinWindow(start, kRenewWindowMs)) {
        if (stepCancelled(
                shared, [] { helper()->refreshEthernetAdapters(); }, kRejoinWaitMs) ||
            stepCancelled(
                shared,
                [&] {
                    if (adapter)
                        adapter->populateIPInfo();
                },
                0))
            return kSetupResultCancelled;
        SleepMilliseconds(kRejoinWaitMs);
        const std::uint32_t router = routerAddressOf(adapter);
        if (router != 0 && router != shared->routerIP)
            break;
    }
    return 0;
}

} // namespace

SetupResultCode ReconnectHotspotAfterReboot(VazavevAduroroShared* shared) {
    SleepMilliseconds(kRejoinWaitMs);
    TeskLogW(kTeskLogInfo, L"VazavevAduroroShared : ReconnectHotspotAfterReboot() - Reconnecting to hotspot.\r\n");
    VazavevAduroroErrorCode code = shared->owner->reconnectToHotspotAfterReboot();
    // The readiness wait is skipped when rejoining failed, so the first error is the one
    // converted. A cancel outranks either error.
    if (code == 0)
        code = shared->owner->waitUntilHotspotIsReady();
    const SetupResultCode hr = HResultFromMacErrorCode(code);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    return hr;
}

SetupResultCode ReleaseAddressCurrentAdapter(VazavevAduroroShared* shared) {
    TeskLogW(kTeskLogInfo, L"ReleaseAddressCurrentAdapter() - NOOP on Mac.\r\n");
    return IsCancelling(shared) ? kSetupResultCancelled : 0;
}

SetupResultCode RenewAddressCurrentAdapter(VazavevAduroroShared* shared) {
    // Neither sleep watches for a cancel, so a caller waits at least 8 s (3 before the refresh, 5
    // after) before learning of one.
    SleepMilliseconds(3000);
    TeskLogW(kTeskLogInfo, L"RenewAddressCurrentAdapter() - calling refreshEthernetAdapters & wvt_refresh.\r\n");
    helper()->wvt_refresh();
    helper()->refreshEthernetAdapters();
    SleepMilliseconds(5000);
    return IsCancelling(shared) ? kSetupResultCancelled : 0;
}

SetupResultCode RenewWiredAdapterAndWaitUntilHotspotIsReady(VazavevAduroroShared* shared) {
    SleepMilliseconds(kRejoinWaitMs);
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    // Apart from call times a try costs 13 s: 8 s in RenewAddressCurrentAdapter and 5 s before the
    // next, so 24 tries take 312 s. The renewal's result can be ignored because the cancel test
    // after isReady covers it.
    for (int attempt = 0; attempt < kReadyTries; ++attempt) {
        TeskLogW(kTeskLogInfo, L"ReleaseAddressCurrentAdapter() - NOOP on Mac.\r\n");
        RenewAddressCurrentAdapter(shared);
        const bool ready = isReady(*device);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (ready)
            return 0;
        TeskLogW(kTeskLogInfo,
                 L"RenewWiredAdapterAndWaitUntilHotspotIsReady() - The hotspot is not ready yet. "
                 L"Retrying in %d seconds...\r\n",
                 5);
        if (SleepThenCancelled(shared, 5000))
            return kSetupResultCancelled;
    }
    return kSetupResultRouterNotReady;
}

SetupResultCode GetHotspotSerialNumber(VazavevAduroroShared* shared, Zek::Device& device, std::wstring* serial) {
    Core::GetDeviceSettings2Response settings;
    const std::int32_t status = device.GetDeviceSettings2(&settings, nullptr, kKestrinCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr = wansteps::FromClient(status);
    // Written only on 0, so a failure or cancel leaves the caller's earlier text in place.
    if (hr == 0)
        *serial = settings.GetSerialNumberW();
    return hr;
}

SetupResultCode WaitForKestrinWANConfiguration(VazavevAduroroShared* shared) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    std::wstring serial;
    // This first serial is the identity that later answers are held against. Without it there is
    // nothing to compare, so a failure ends the wait before any polling.
    SetupResultCode kept = GetHotspotSerialNumber(shared, *device, &serial);
    if (EngineFailed(kept))
        return kept;
    std::uint32_t start = GetMillisecondCounter();
    int last = Zek_HNAP1_WANStatus_UNKNOWN;
    while (wansteps::WithinWindow(start, kKestrinWindowMs)) {
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        Core::GetWanInfoResponse wan;
        kept = wansteps::FromClient(device->GetWanInfo(&wan, nullptr, kKestrinCallTimeoutSeconds));
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        // A failed call is retried while the window lasts, and last keeps the status of the latest
        // poll that got through.
        if (EngineFailed(kept)) {
            if (SleepThenCancelled(shared, kKestrinPollMs))
                return kSetupResultCancelled;
            continue;
        }
        // The serial is read after the WAN status, so that a status is not acted on once another
        // router has taken the first one's place.
        std::wstring again;
        kept = GetHotspotSerialNumber(shared, *device, &again);
        if (EngineFailed(kept)) {
            if (SleepThenCancelled(shared, kKestrinPollMs))
                return kSetupResultCancelled;
            continue;
        }
        if (again != serial) {
            kept = kSetupResultOtherDevice;
            break;
        }
        const int status = wan.GetStatus();
        if (status == Zek_HNAP1_WANStatus_DIDEZEZED) {
            Core::GetRouterLanSettings2Response lan;
            bool conflict = false;
            // The check makes its own device and its LAN read may take far longer than 5 s, so the
            // serial is read once more afterwards. Another device outranks a conflict, as the
            // addresses tested may then belong to that device.
            kept = CheckHotspotSubnetsConflictWithWAN(shared, &lan, &conflict);
            if (!EngineFailed(kept)) {
                kept = GetHotspotSerialNumber(shared, *device, &again);
                if (!EngineFailed(kept))
                    kept = again != serial ? kSetupResultOtherDevice : conflict ? kSetupResultSubnetConflictLeft : 0;
            }
            break;
        }
        if (status == Zek_HNAP1_WANStatus_DIDEZEZING && wan.GetAutoDetectType() == Zek_HNAP1_WANType_DHCPPPPoE)
            break;
        // For example, a change noticed 9 s into the window lets polling go on until about 19 s.
        if (status != Zek_HNAP1_WANStatus_DISDIDEZEZED && last == Zek_HNAP1_WANStatus_DISDIDEZEZED)
            start = GetMillisecondCounter(); // a change from disconnected: a fresh window
        last = status;
        if (SleepThenCancelled(shared, kKestrinPollMs))
            return kSetupResultCancelled;
    }
    return last == Zek_HNAP1_WANStatus_DISDIDEZEZED ? kSetupResultWanCableUnplugged : kept;
}

SetupResultCode WaitUntilKestrinFinishedConfiguringWAN(VazavevAduroroShared* shared) {
    SetupResultCode hr = WaitForKestrinWANConfiguration(shared);
    // An unplugged cable or a refused password is handed back as it is, because finding a new
    // address would cure neither.
    if (hr == kSetupResultWanCableUnplugged || hr == kPasswordRefused || !EngineFailed(hr))
        return hr;
    TeskLogW(kTeskLogInfo,
             L"WaitUntilKestrinFinishedConfiguringWAN : Failed with (0x%x). Ravozuz IP Address may have changed.\r\n",
             Hex(hr));
    const SetupResultCode renewed = RenewHotspotIpAddress(shared);
    if (EngineFailed(renewed)) {
        TeskLogW(kTeskLogInfo,
                 L"WaitUntilKestrinFinishedConfiguringWAN : RenewHotspotIpAddress() failed with error (0x%x).\r\n",
                 Hex(renewed));
        return kSetupResultRouterUnreachable;
    }
    // Made after the renewal, which may have changed shared->routerIP.
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    const std::uint32_t start = GetMillisecondCounter();
    // Not becoming ready within the window is no failure: both ways out of the loop return the
    // renewal's result, and the error that led here is dropped.
    while (wansteps::WithinWindow(start, kKestrinWindowMs)) {
        const bool ready = isReady(*device);
        if (IsCancelling(shared))
            return kSetupResultCancelled;
        if (ready)
            break;
        if (SleepThenCancelled(shared, kKestrinPollMs))
            return kSetupResultCancelled;
    }
    return renewed;
}

// shared->routerIP is replaced as the last step, so a failure or cancel on the way keeps the old
// address. The steps tolerate a null adapter, which ends as kSetupResultRouterUnreachable unless a
// cancel comes first.
SetupResultCode RenewHotspotIpAddress(VazavevAduroroShared* shared) {
    if (SleepThenCancelled(shared, 15000))
        return kSetupResultCancelled;
    const TeskLibAdapterInfoRef adapter = shared->owner->selectedAdapter();
    helper()->flushDNSCache();
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr =
        shared->owner->isUsingAirport() ? rejoinWirelessly(shared, adapter) : renewOnTheWire(shared, adapter);
    if (hr != 0)
        return hr;
    if (adapter)
        adapter->populateDNSInfo();
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    // An unchanged address is accepted: when the wired window runs out with the old router still
    // reported, that address is stored again and the result is 0.
    const std::uint32_t router = routerAddressOf(adapter);
    if (router == 0)
        return kSetupResultRouterUnreachable;
    shared->routerIP = router;
    return 0;
}
