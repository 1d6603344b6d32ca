#pragma once
// The application's router client: finding and checking the router outside the set-up worker's
// discovery.
//
// HotSpotClient keeps a process-wide cache of the last router's supported SOAPActions and model name
// (both present or both absent), answers whether the router supports an action, validates a router
// at an address (model name, required actions, serial number) and discovers one over the Mac's
// adapters; it also switches the switch-port lights, activates the security service and waits for
// readiness. HotSpotCPPClient keeps the router's address, builds ready devices for it, and finds this
// Mac's address toward it and its hardware address.
//
// Functions that talk to the router take a device built by the caller and write the kit's client
// status of their last exchange (0, 1 to 5, or 0x8000) to `status`; `result` receives the method
// Result. They answer false or none on failure and never throw. The cache and the three addresses are
// read and written under the client lock (recursive); the calls themselves are serialised by the
// kit's call lock.
//
// A router is sent the administrator password only once it has shown itself to be the maker's router:
// validation reads the router's GetDeviceSettings without credentials and adds them for the serial
// number's read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Zek {
class Device;
}

namespace HotSpotClient {

// The call completed with Result OK or REBOOT.
bool HnapCallSucceeded(int status);
// The router answered, whatever its Result.
bool HnapCallAnswered(int status);
bool HnapResultIsOK(int result);

// Fetches GetDeviceSettings into the cache and sets the kit's extension domain from it. False (cache
// unchanged) on a failed exchange or a Result other than OK.
bool CacheDeviceSettings(Zek::Device& device, int* status);
void ClearCache();
// The cached model name; false (and the text cleared) when nothing is cached. Never fetches.
bool GetCachedModelName(std::string* modelName);

// Whether the router (the cache, fetched when empty) lists any of the actions.
bool IsAnyActionSupportedW(Zek::Device& device, int* status, const std::vector<std::wstring>& actions);
bool IsAnyActionSupported(Zek::Device& device, int* status, const std::vector<std::string>& actions);
bool IsActionSupported(Zek::Device& device, int* status, const char* action);
bool IsActionSupportedW(Zek::Device& device, int* status, const wchar_t* action);
bool SupportsSwitchPortLEDSettings(Zek::Device& device, int* status);
bool SupportsGuestNetworkSettings(Zek::Device& device, int* status);
bool SupportsFirmwareUpdate(Zek::Device& device, int* status);
bool SupportsTMSSS(Zek::Device& device, int* status);
// The cached model (fetched when none is cached) is of the mainstream family.
bool IsMainstreamHotSpot(Zek::Device& device, int* status);

// Points the device at the address and checks the router there: the expected model name, support for
// GetDeviceSettings2 and SetDefaultWireless, the expected serial number. True with a status other than
// 0 when the serial number could not be read. Every failure empties the cache.
bool ValidateHotSpot(Zek::Device& device, int* status, const std::string& routerAddress,
                     const std::optional<std::string>& expectedSerial, const std::optional<std::string>& expectedModel);
// The router address of the first adapter (in service order) whose router validates with status 0. A
// router that validates but whose serial number could not be read becomes the unconfirmed address.
// Without a password: status 3 and none.
std::optional<std::string> DiscoverAndValidateHotSpot(const std::optional<std::string>& adminPassword,
                                                      const std::optional<std::string>& expectedSerial,
                                                      const std::optional<std::string>& expectedModel, int* status);

// Sets the switch-port lights when the router has them and they differ.
void SetSwitchPortLEDsEnabled(Zek::Device& device, int* status, int* result, bool enabled);
// Switches web threat protection to the wanted state with threshold 65 and the default policy 4, on a
// router that supports content filtering, when its settings differ.
void ActivateTMSSSProtection(Zek::Device& device, int* status, int* result, bool enableWebThreatProtection,
                             unsigned lcid);
// Waits 5 s, then asks IsDeviceReady every 5 s until it answers OK or `seconds` have passed.
bool WaitUntilDeviceReady(Zek::Device& device, int seconds);

} // namespace HotSpotClient

namespace HotSpotCPPClient {

// A device for the cached router (found first by DiscoverAndValidateHotSpot when `force` is set or no
// address is cached) with the HNAP administrator user and the password. A cached address is used
// without a new check. error: 0 success; 3 no password; 7 no router found or no device; else the
// client status of the discovery's last exchange.
std::unique_ptr<Zek::Device> NewHotSpotClient(const std::optional<std::string>& adminPassword, int* error,
                                              const std::optional<std::string>& expectedSerial,
                                              const std::optional<std::string>& expectedModel, bool force);

std::optional<std::string> GetCachedHotSpotIP();
std::optional<std::string> GetLastDiscoveredHotSpotIP();
std::optional<std::string> GetUnconfirmedHotSpotIP();
// This Mac's first IPv4 address on an adapter (Wi-Fi before wired) whose router is the cached one.
std::optional<std::string> GetLocalIPAddressForHotSpot();
// The router's MAC address from the network signature of the first adapter with that router.
std::optional<std::string> GetRouterHardwareAddress(const std::string& routerAddress);

std::recursive_mutex& GetClientLock();

} // namespace HotSpotCPPClient

// Asks the router (over HNAP) to let this Mac's adapter in without a password prompt for a while, then
// opens the router's administration page "http://<address>/" in the default browser. The exemption is
// asked only when an adapter has this router, a MAC address and a password is given; the page is
// opened either way. Nothing happens without a router address.
void LaunchHotspotAdminPage(const std::optional<std::string>& adminPassword,
                            const std::optional<std::string>& routerAddress);
