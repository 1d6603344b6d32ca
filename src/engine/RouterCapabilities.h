#pragma once
// The router's capabilities as its GetDeviceSettings answer lists them (the SOAPActions), and the WAN
// queries of the router details page, with a few single-call wrappers.
//
// A SOAPAction is the method's namespace URI followed by its name. A router that lists the HotSpot
// SetDefaultWireless action under the alternate extension domain names every extension action under
// that domain; the tests here move the asked action to it before comparing.
//
// Operations "at an address" build a device for that address on port 80 without credentials: the
// capability list is public. Every call waits at most 120 s unless stated otherwise.

#include "engine/RouterType.h"
#include "hnap/ZekClasses.gen.h"
#include "platform/shims/SetupShims.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zek {
class Device;
}

inline constexpr std::uint32_t kRouterCallTimeoutSeconds = 120;

// ---- action lists

// The response's SOAPActions, each converted to wide text, in answer order.
std::vector<std::wstring> SOAPActionsOf(const Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse& response);
bool IsSOAPActionSupported(const Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse& response, const char* action);
// The list holds the alternate-domain marker.
bool UsesAlternateExtensionDomain(const Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse& response);
bool HasAlternateDomainAction(const std::vector<std::wstring>& actions);
// The action (moved to the alternate domain when the list holds the marker) is in the list exactly.
bool IsActionInList(const std::vector<std::wstring>& actions, const char* action);

// ---- action support over the network (client status; supported untouched on failure)

std::int32_t QueryActionSupport(Zek::Device& device, const char* action, bool* supported);
std::int32_t QueryActionSupportAtAddress(std::uint32_t address, const char* action, bool* supported);
// 0 listed, 1 not listed, else the failed exchange's code.
SetupResultCode CheckActionSupport(Zek::Device& device, const char* action);
SetupResultCode CheckActionSupportAtAddress(std::uint32_t address, const char* action);

bool IsHotspotAtAddress(std::uint32_t address);
SetupResultCode CheckHotspotAtAddress(std::uint32_t address);
// 0 when the router lists the DSL-router WAN-connection method.
SetupResultCode IsDSLHotspotAtAddress(std::uint32_t address);
bool HasSwitchPortLEDsAtAddress(std::uint32_t address);
SetupResultCode CheckSwitchPortLEDsAtAddress(std::uint32_t address);
// A self-configuring router lists GetFirmwareInfo.
std::int32_t IsKestrinAtAddress(std::uint32_t address, bool* isKestrin);
// Both GetUSBCapability and GetUSBPortSettings are listed; false on failure.
bool SupportsUSBPortSettings(Zek::Device& device);

// ---- WAN queries (client status)

// The router's WAN link kind; UnknownRouter unless found.
std::int32_t DetectRouterTypeAtAddress(Zek::Device& device, std::uint32_t address, RouterType* type);
// The WAN address from the settings method that suits the router's type; untouched unless read.
std::int32_t GetHotspotWANIPAddress(Zek::Device& device, std::uint32_t address, std::uint32_t* wanAddress);
// The WAN connection type's display name; the name is written only when one is found.
std::int32_t GetHotspotExtWANTypeName(Zek::Device& device, std::wstring* name, std::int32_t* result = nullptr);
std::int32_t GetHotspotBaseWANTypeName(Zek::Device& device, std::wstring* name, std::int32_t* result = nullptr);
// RenewWanDidezezion with RenewTimeout 360 and a call time-out of 360 s.
std::int32_t RenewHotspotWANDidezezion(Zek::Device& device, std::int32_t* result = nullptr);

// ---- other wrappers

enum : unsigned {
    kClientsIncludeInactive = 1,    // also clients that are not active
    kClientsUseFriendlyNames = 2,   // DeviceName from the matching DeviceInfo's FriendlyName
    kClientsOnlyWithDeviceInfo = 4, // only clients the router has a DeviceInfo for
};
std::int32_t GetVazavevAduroroedClients(Zek::Device& device, Zek::Kelmarstrand_HNAP1::DidezezedClientArray* clients,
                                        unsigned flags);
// Appends the first USB port's supported modes.
std::int32_t GetUSBSupportedModes(Zek::Device& device, Zek::Zorva_HotSpot::USBPortModeArray* modes,
                                  std::int32_t* result = nullptr);
bool IsUSBModeInList(int mode, const Zek::Zorva_HotSpot::USBPortModeArray& modes);
// Asks for the first USB port's mode for up to 120 s while it is Detecting (5 s apart).
std::int32_t WaitForUSBPortMode(Zek::Device& device, int* mode, std::int32_t* result = nullptr);
