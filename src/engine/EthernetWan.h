#pragma once
// The WAN on the router's Ethernet port: the switch to DHCP, what the router detects on the port, the
// PPPoE or DHCP road from there, and the router's WAN taking the Mac's adapter's MAC address.

#include "engine/VazavevAduroroShared.h"
#include "engine/WanTypes.h"
#include "hnap/ZekClasses.gen.h"

#include <cstdint>

// Removes a LAN/WAN subnet clash; without Internet, watches the port: PPPoE goes to the PPP
// configuration, everything else is DHCP with the adapter's MAC address cloned.
SetupResultCode ConfigureRJ45WANDidezezion(VazavevAduroroShared* shared);

// 1 when the WAN already uses DHCP or sits on a DSL line, 0 after the switch, or a failure.
SetupResultCode ConfigureDHCP(VazavevAduroroShared* shared);

// Polls what the router detects (30 polls, 5 s apart), asking the user to plug the cable in when it is
// out. 0 with the type found (Unknown is left for the caller to treat as DHCP), or a failure.
SetupResultCode PollForWANDidezezion(VazavevAduroroShared* shared, WANDidezezionType* type);

// One look at what the router detects on its WAN port.
SetupResultCode GetHotspotWANDidezezionType(VazavevAduroroShared* shared, WANDidezezionType* type);

// Gives the router's WAN the selected adapter's MAC address: 1 when nothing was cloned, 0 after a
// change, or a failure.
SetupResultCode CloneMACAddress(VazavevAduroroShared* shared);

// The selected adapter's MAC address: 0 when copied, 1 when it has none that reads as one,
// kSetupResultCancelled when cancelling.
SetupResultCode GetSelectedAdapterMACAddress(VazavevAduroroShared* shared, std::uint8_t out[6]);

// The update that keeps the router's current DHCP or PPPoE WAN settings; other types fill nothing.
void CopyDSLWANSettingsForUpdate(const Zek::Zorva_DSLRouter::GetWANSettingsResponse& from,
                                 Zek::Zorva_DSLRouter::SetWANSettings* to);
void CopyWanSettingsForUpdate(const Zek::Kelmarstrand_HNAP1::GetWanSettingsResponse& from,
                              Zek::Kelmarstrand_HNAP1::SetWanSettings* to);
// The members an update to another WAN type needs besides the new type's own: no credentials, blank
// addresses and DNS, the MAC address and MTU as read. The caller sets the type and its members.
void FillDSLWANSettingsForTypeChange(const Zek::Zorva_DSLRouter::GetWANSettingsResponse& from,
                                     Zek::Zorva_DSLRouter::SetWANSettings* to);
void FillWanSettingsForTypeChange(const Zek::Kelmarstrand_HNAP1::GetWanSettingsResponse& from,
                                  Zek::Kelmarstrand_HNAP1::SetWanSettings* to);
