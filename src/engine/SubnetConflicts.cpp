/*
 * Finds out whether the router's LAN and WAN overlap and, if they do, moves the LAN one subnet
 * over. checkConflict reads the WAN address, then the LAN settings, and hands both to
 * SubnetsConflict. EnsureHotspotSubnetsDoNotConflictWithWAN turns that answer into a write
 * request, shifts it, tests it again and sends it, then follows the router to its new address
 * before polling the WAN.
 */
#include "engine/SubnetConflicts.h"

#include "engine/EthernetWan.h"
#include "engine/RouterReboots.h"
#include "engine/WanAddress.h"
#include "engine/WanSteps.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"

namespace Core = Zek::Kelmarstrand_HNAP1;

namespace {

constexpr std::uint32_t kSubnetConflictsCallTimeoutSeconds = 120;
constexpr std::uint32_t kLanWriteTimeoutSeconds = 270;
// Engine form keeps the first octet in the lowest byte, so 127 (0x7F) is at the bottom and the
// final 1 at the top.
constexpr std::uint32_t kLoopbackAddress = 0x0100007Fu; // 127.0.0.1

std::uint32_t addressOf(const Zek::IPv4Address& address) {
    return static_cast<std::uint32_t>(address.GetAddress());
}

// The bit ShiftRouterLanSubnet flips (engine form), or 0.
std::uint32_t shiftBit(std::uint32_t mask) {
    const std::uint32_t third = (mask >> 16) & 0xFFu;
    const std::uint32_t fourth = (mask >> 24) & 0xFFu;
    if (third != 0)
        return (third & (~third + 1)) << 16;
    if (fourth != 0)
        return (fourth & (~fourth + 1)) << 24;
    return 0;
}

// The caller picks the direction once, from the router address, so the other addresses move the
// same way as the router.
Zek::IPv4Address flipped(const Zek::IPv4Address& address, std::uint32_t bit, bool clear) {
    const std::uint32_t value = addressOf(address);
    return Zek::IPv4Address(static_cast<unsigned long>(clear ? value & ~bit : value | bit));
}

} // namespace

bool SubnetsConflict(std::uint32_t lanAddress, std::uint32_t lanMask, std::uint32_t wanAddress, std::uint32_t wanMask) {
    if (wanAddress == kLoopbackAddress)
        return true;
    if (lanAddress == 0 || wanAddress == 0)
        return false;
    const std::uint32_t differing = lanAddress ^ wanAddress;
    // The two agree on every bit of the union of the masks (the longer one): the wider mask alone would also
    // call a /24 LAN inside a /16 WAN one network.
    if ((differing & (lanMask | wanMask)) == 0)
        return true;
    // The router's own WAN address inside its LAN: the LAN's mask alone decides, however short it is.
    return lanMask != 0 && (differing & lanMask) == 0;
}

namespace {

// The check, keeping the WAN address and mask it read.
SetupResultCode checkConflict(VazavevAduroroShared* shared, Core::GetRouterLanSettings2Response* lan, bool* conflict,
                              std::uint32_t* wanAddress, std::uint32_t* wanMask) {
    *conflict = false;
    *wanAddress = 0;
    *wanMask = 0;
    SetupResultCode hr = CheckForWANIP(shared, wanAddress, wanMask);
    if (EngineFailed(hr))
        return hr;
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    const std::int32_t status = device->GetRouterLanSettings2(lan, nullptr, kSubnetConflictsCallTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    hr = wansteps::FromClient(status);
    // The LAN answer is used only after a result of 0; otherwise the flag stays false.
    if (hr == 0)
        *conflict = SubnetsConflict(addressOf(lan->GetRouterIPAddress()), addressOf(lan->GetRouterSubnetMask()),
                                    *wanAddress, *wanMask);
    return hr;
}

} // namespace

SetupResultCode CheckHotspotSubnetsConflictWithWAN(VazavevAduroroShared* shared,
                                                   Core::GetRouterLanSettings2Response* lan, bool* conflict) {
    std::uint32_t wanAddress = 0;
    std::uint32_t wanMask = 0;
    return checkConflict(shared, lan, conflict, &wanAddress, &wanMask);
}

// The write carries the whole LAN set-up, so a member added to the request has to be copied here
// too, or the router's current value is not sent back.
void CopyRouterLanSettings(const Core::GetRouterLanSettings2Response& from, Core::SetRouterLanSettings2* to) {
    to->SetRouterIPAddress(from.GetRouterIPAddress());
    to->SetRouterSubnetMask(from.GetRouterSubnetMask());
    to->SetDHCPServerEnabled(from.GetDHCPServerEnabled());
    to->SetIPAddressFirst(from.GetIPAddressFirst());
    to->SetIPAddressLast(from.GetIPAddressLast());
    to->SetLeaseTime(from.GetLeaseTime());
    Core::DHCPReservationArray reservations;
    const Core::DHCPReservationArray answered = from.GetDHCPReservations();
    for (auto it = answered.Begin(); it != answered.End(); ++it)
        reservations.AppendCopy(*it);
    to->SetDHCPReservations(reservations);
}

bool ShiftRouterLanSubnet(Core::SetRouterLanSettings2* request) {
    const std::uint32_t bit = shiftBit(addressOf(request->GetRouterSubnetMask()));
    if (bit == 0)
        return false;
    const bool clear = (addressOf(request->GetRouterIPAddress()) & bit) != 0;
    request->SetRouterIPAddress(flipped(request->GetRouterIPAddress(), bit, clear));
    request->SetIPAddressFirst(flipped(request->GetIPAddressFirst(), bit, clear));
    request->SetIPAddressLast(flipped(request->GetIPAddressLast(), bit, clear));
    const Core::DHCPReservationArray reservations = request->GetDHCPReservations();
    for (auto it = reservations.Begin(); it != reservations.End(); ++it) {
        Core::DHCPReservation reservation = *it;
        reservation.SetIPAddress(flipped(reservation.GetIPAddress(), bit, clear));
    }
    return true;
}

SetupResultCode EnsureHotspotSubnetsDoNotConflictWithWAN(VazavevAduroroShared* shared) {
    Core::GetRouterLanSettings2Response lan;
    bool conflict = false;
    std::uint32_t wanAddress = 0;
    std::uint32_t wanMask = 0;
    SetupResultCode hr = checkConflict(shared, &lan, &conflict, &wanAddress, &wanMask);
    if (EngineFailed(hr))
        return hr;
    if (!conflict)
        return kSetupResultNoEffect;

    Core::SetRouterLanSettings2 request;
    CopyRouterLanSettings(lan, &request);
    if (!ShiftRouterLanSubnet(&request) ||
        SubnetsConflict(addressOf(request.GetRouterIPAddress()), addressOf(request.GetRouterSubnetMask()), wanAddress,
                        wanMask)) {
        TeskLogW(kTeskLogError,
                 L"EnsureHotspotSubnetsDoNotConflictWithWAN : The LAN %ls/%ls cannot move out of the "
                 L"WAN's subnet; the LAN settings are left alone.\r\n",
                 lan.GetRouterIPAddress().ToStringW().c_str(), lan.GetRouterSubnetMask().ToStringW().c_str());
        EngineFailed(kSetupResultSubnetConflictLeft);
        return kSetupResultSubnetConflictLeft;
    }

    const std::uint32_t oldRouter = shared->routerIP;
    const std::unique_ptr<Zek::Device> device = NewEngineDevice(shared);
    std::int32_t result = 0;
    const std::int32_t status = device->SetRouterLanSettings2(request, &result, kLanWriteTimeoutSeconds);
    if (IsCancelling(shared))
        return kSetupResultCancelled;
    hr = wansteps::FromClient(status);
    if (EngineFailed(hr))
        return hr;
    // Stored before the Mac reconnects, because the wired path makes its device from shared and
    // has to ask at the new address.
    shared->routerIP = addressOf(request.GetRouterIPAddress());

    // The Mac is still on the old subnet while the router's address changed: rejoin it as after a
    // reboot, whatever the router answered.
    if (result != Zek_Result_REBOOT && shared->routerIP == oldRouter)
        return 0;
    hr = IsSelectedAdapterRouterUnknown(shared) ? ReconnectHotspotAfterReboot(shared)
                                                : RenewWiredAdapterAndWaitUntilHotspotIsReady(shared);
    if (EngineFailed(hr))
        return hr;
    TeskLogW(kTeskLogInfo, L"Polling for WAN connection after subnet change.\r\n");
    // The type found is dropped; the caller gets the poll's result, so a LAN that moved can still
    // end in a WAN failure.
    WANDidezezionType type = WANDidezezionType::Detecting;
    return PollForWANDidezezion(shared, &type);
}
