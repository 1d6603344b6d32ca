#pragma once
// Staying in touch with the router through changes it makes to itself: rejoining after a write it
// answered with REBOOT, renewing the Mac's address on the wire, and waiting while a self-configuring
// router brings up its WAN (finding it again when its address changed).

#include "engine/VazavevAduroroShared.h"

#include <string>

namespace Zek {
class Device;
}

// Lets the owner rejoin the router and wait until it is ready; the owner's code, converted.
SetupResultCode ReconnectHotspotAfterReboot(VazavevAduroroShared* shared);
// Renews the wired address and asks the router (at routerIP) whether it is ready, 24 times at most;
// kSetupResultRouterNotReady when it never is.
SetupResultCode RenewWiredAdapterAndWaitUntilHotspotIsReady(VazavevAduroroShared* shared);
// The two halves of renewing the Mac's address on the current adapter (releasing needs no action).
SetupResultCode ReleaseAddressCurrentAdapter(VazavevAduroroShared* shared);
SetupResultCode RenewAddressCurrentAdapter(VazavevAduroroShared* shared);

// Waits while a self-configuring router brings up its WAN; when that fails for another reason than an
// unplugged cable or a refused password, finds the router's address again and waits for it to be
// ready. kSetupResultRouterUnreachable when the router cannot be found again.
SetupResultCode WaitUntilKestrinFinishedConfiguringWAN(VazavevAduroroShared* shared);
// Watches the router's WAN status for 10 s windows: 0 when it is up (or detecting PPPoE),
// kSetupResultOtherDevice when another router answers, kSetupResultSubnetConflictLeft when the WAN
// came up inside the LAN, kSetupResultWanCableUnplugged when it was last seen disconnected.
SetupResultCode WaitForKestrinWANConfiguration(VazavevAduroroShared* shared);
// The router's serial number (GetDeviceSettings2, 5 s) as wide text.
SetupResultCode GetHotspotSerialNumber(VazavevAduroroShared* shared, Zek::Device& device, std::wstring* serial);
// Finds the router again (over Wi-Fi by rejoining, on the wire by renewing until its address
// changes) and takes the adapter's router address as routerIP; kSetupResultRouterUnreachable
// without one.
SetupResultCode RenewHotspotIpAddress(VazavevAduroroShared* shared);
