#pragma once
// Router utilities for USB: whether a USB device of a vendor and product is attached to the Mac, the
// removal of the Silex virtual-USB kernel extension (another maker's driver for the routers' "VirtualUSB"
// port mode), the path of that driver's installer package inside the installed product bundle, and the
// path of a Desktop web shortcut named after a router model.

#include "mac/IOKitUsb.h"

#include <cstdint>
#include <string>

bool IsUSBDevicePresent(std::int32_t vendorId, std::int32_t productId);
// The device loop of IsUSBDevicePresent: true once a service of the iterator is the device.
bool FindUSBDeviceInIterator(mac::IOServiceIterator& iterator, std::int32_t vendorId, std::int32_t productId);

// Unloads and removes the driver and forgets its package, each step as root through the privileged
// helper: 0 when every step succeeded, 1 at the first that failed (nothing after it runs).
int UninstallVUSB();

// "/Applications/Tarvolk Rurarud.app/Contents/Resources/drivers/10_<minor>/Silex_kext.pkg".
bool GetVirtualUSBDriverPackagePath(std::wstring* path);

// "<the user's Desktop>/<model> USB.webloc". The model becomes part of a file name: "/" and NUL turn
// into "_"; false (and an empty path) when no safe name results.
bool GetUSBWeblocPath(const std::wstring& modelName, std::wstring* path);
