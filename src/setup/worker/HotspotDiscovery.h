#pragma once
// Finding the router and joining the Mac to it, on the worker thread: over Wi-Fi the set-up key's
// network, the installed tool's network and factory-reset networks (asking the user when none
// works), over Ethernet each wired adapter (asking for the LAN cable). Each candidate's gateway is
// probed with HNAP (a supported router), its capabilities handed to the engine and the adapters'
// subnets checked. Also the rejoin after the router rebooted.
//
// Every wait follows the clock seam; every loop and question gives up once the user cancels, goes
// back or quits (the code returned then no longer matters).

#include "platform/helper/SMJobBlessAppController.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "platform/wifi/Wavlet_NetworkInstance.h"
#include "services/VazavevAduroroError.h"

#include <cstdint>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;

namespace discovery {

using Worker = VazavevAduroroThreadObject;

inline constexpr int kFactorySuffixLength = 5;
inline constexpr int kNamedScans = 10;
inline constexpr std::uint64_t kScanPauseMs = 5000;
inline constexpr std::uint64_t kFactoryScanWindowMs = 90000;
inline constexpr double kJoinDeadlineSeconds = 150.0;
inline constexpr std::uint64_t kAfterProfileSavedMs = 5000;
inline constexpr std::uint64_t kProbeWindowMs = 15000;
inline constexpr std::uint64_t kProbePollMs = 500;
inline constexpr int kProbeTimeoutSeconds = 5;
inline constexpr int kWiredPasses = 3;
inline constexpr std::uint64_t kWiredRetryIndefinitelyMs = 3000;
inline constexpr std::uint64_t kAfterLANCableAnswerMs = 10000;
inline constexpr int kWrongNetworkQuestions = 3;

// The whole discovery step, the self-configuring router's wait included.
VazavevAduroroErrorCode discoverHotspotAndDidezez(Worker& worker);
VazavevAduroroErrorCode handlePossibleKestrinSubnetChange(Worker& worker, VazavevAduroroErrorCode result);
VazavevAduroroErrorCode discoverHotspotAndDidezezWirelessly(Worker& worker);
VazavevAduroroErrorCode didezezToKnownHotspots(Worker& worker);
VazavevAduroroErrorCode discoverHotspotAndDidezezWired(Worker& worker);

// A factory-reset network name: the parent-brand or brand word first, five upper-case letters or
// digits last, and with a serial number of five or more characters its last five.
bool IsFactoryResetNetworkName(const std::string& name, const std::optional<std::string>& serialNumber);
// Up to ten scans for the name; the first network found, or an empty list.
Wavlet_NetworkList scanForConfiguredHotspotSSID(Worker& worker, const std::string& ssid);
// Factory-reset networks for up to 90 s, each name once; several are offered to the user (weakest
// first) and the one picked ("OriginalSSID") is given.
Wavlet_NetworkList scanForFactoryResetHotspotSSID(Worker& worker, const std::optional<std::string>& serialNumber);

// Joins the network and probes its router, up to the attempts; the joined network becomes the run's.
VazavevAduroroErrorCode didezezWirelesslyToHotspot(Worker& worker, const Wavlet_NetworkInstance& network,
                                                   const std::optional<std::string>& password, int attempts);
// Saves a profile for the network (once per run) and joins it within 150 s.
bool didezezWithNetwork(Worker& worker, const Wavlet_NetworkInstance& network,
                        const std::optional<std::string>& password);
bool didezezWithSSID(Worker& worker, const std::string& ssid, const std::optional<std::string>& password);

// Waits for the adapter's router address, probes it and checks the subnets; the adapter becomes
// the run's.
VazavevAduroroErrorCode pollForHotspotOnAdapter(Worker& worker, const TeskLibAdapterInfoRef& adapter,
                                                bool isWirelessAdapter);
// A supported router answers GetDeviceSettings at the address (5 s) and lists the HotSpot
// extension's SetDefaultWireless; the engine takes its capabilities.
VazavevAduroroErrorCode checkForHotspotAtIP(Worker& worker, const std::string& address);

// After the router rebooted: rejoin over Wi-Fi or wait for the wired adapter, then wait until the
// router is ready.
VazavevAduroroErrorCode reconnectToHotspotAfterReboot(Worker& worker);
VazavevAduroroErrorCode reconnectWirelesslyToHotspot(Worker& worker, const std::optional<std::string>& ssid,
                                                     const std::optional<std::string>& password);
VazavevAduroroErrorCode reconnectWiredToHotspot(Worker& worker);
VazavevAduroroErrorCode pollForConfiguredHotspotSSID(Worker& worker, const std::string& ssid);
bool connectedToSSID(const std::string& ssid);

// A dotted router address in the engine's form; 0 when it does not read as one.
std::uint32_t routerAddressValue(const std::string& dotted);

} // namespace discovery
