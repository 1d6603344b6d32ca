/*
 * Reads the router's WAN address and turns it into an answer that can be polled. CheckForWANIP
 * picks the router call by the record's wanLinkRouterType, HasNoWANIPAddress reduces the result to
 * one code, and WaitForWANIPAddress passes that question on for repetition. The link type must
 * therefore be set beforehand, as InitHotspotCapabilities does.
 */
#include "engine/WanAddress.h"

#include "engine/WanSteps.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace Dsl = Zek::Zorva_DSLRouter;

namespace {

constexpr std::uint32_t kWanAddressCallTimeoutSeconds = 120;

} // namespace

SetupResultCode CheckForWANIP(VazavevAduroroShared* shared, std::uint32_t* wanAddress, std::uint32_t* wanMask) {
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    std::int32_t status = 0;
    Zek::IPv4Address address;
    Zek::IPv4Address mask;
    switch (shared->wanLinkRouterType) {
    case RouterType::Router: {
        Core::GetWanSettingsResponse settings;
        status = device->GetWanSettings(&settings, nullptr, kWanAddressCallTimeoutSeconds);
        address = settings.GetIPAddress();
        mask = settings.GetSubnetMask();
        break;
    }
    case RouterType::DSLRouterRJ11: {
        Dsl::GetDSLSettingsResponse settings;
        status = device->GetDSLSettings(&settings, nullptr, kWanAddressCallTimeoutSeconds);
        address = settings.GetIPAddress();
        mask = settings.GetSubnetMask();
        break;
    }
    case RouterType::DSLRouterRJ45: {
        // This DSL-router call differs from the one in the Router case only by the capitals in its
        // name; the response types are not interchangeable.
        Dsl::GetWANSettingsResponse settings;
        status = device->GetWANSettings(&settings, nullptr, kWanAddressCallTimeoutSeconds);
        address = settings.GetIPAddress();
        mask = settings.GetSubnetMask();
        break;
    }
    case RouterType::UnknownRouter:
        TeskLogW(kTeskLogError, L"Could not identify router type.\r\n");
        // The outputs stay untouched here, so callers must initialise them; HasNoWANIPAddress
        // starts with 0 and thus reports no address.
        return 0;
    }
    // Asked before the status is examined, so a cancel during the request wins over a failure of
    // that request.
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    const SetupResultCode hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    *wanAddress = static_cast<std::uint32_t>(address.GetAddress());
    *wanMask = static_cast<std::uint32_t>(mask.GetAddress());
    return hr;
}

SetupResultCode HasNoWANIPAddress(VazavevAduroroShared* shared) {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    const SetupResultCode hr = CheckForWANIP(shared, &address, &mask);
    if (EngineFailed(hr))
        return hr;
    // Only the address decides; the mask is ignored.
    return address == 0 ? kSetupResultNoEffect : 0;
}

// The milliseconds do not shorten a request: even with 30000, each one keeps its own time-out of
// 120 seconds.
SetupResultCode WaitForWANIPAddress(VazavevAduroroShared* shared, std::uint32_t milliseconds) {
    return wansteps::RepeatWhileNo(shared, milliseconds, [&] { return HasNoWANIPAddress(shared); });
}
