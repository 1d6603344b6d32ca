#pragma once
// The simulated Mac's network services. The world file's "Network" section seeds the "Network"
// world-state document, which the helper and the Wi-Fi tool change as well (sim/wifitool/README.md):
//
//   Network = {
//     SetID = text;  SetName = text;                  (optional: the current set)
//     ServiceOrder = (service identifiers);           (the user's order)
//     Services = {
//       <service identifier> = {
//         Interface = { Type = "Ethernet" | "IEEE80211" | "PPP" | "IPSec";   (top-level interface type)
//                       SubType = "PPPoE" | "L2TP" | "PPTP";  DeviceName = "en0";
//                       HardwareAddress = "00:1C:42:AA:BB:01" };
//         Enabled = bool (YES);
//         Cable = "home";                              (wired services: the router the cable reaches,
//                                                       by its world name; none: unplugged)
//         Configuration = { entity name = entity dictionary, as in the preferences file's
//                           NetworkServices: UserDefinedName, Interface, IPv4, DNS, AirPort, PPP... };
//         State = { IPv4 = { Addresses; SubnetMasks; Router;  NetworkSignature };
//                   DNS = { ServerAddresses };
//                   Link = { Active = bool };                      (default: YES while IPv4 is there)
//                   ConnectionStatus = -1..3 };                    (default for PPP and IPSec: 2 while
//       };                                                          IPv4 is there, else 0; others -1)
//     };
//     StateKeys = { "State:/..." = value; }           (raw dynamic-store values, laid over the rest)
//     IORegistry = { "en0" = (ancestor names, parent first); }   (the I/O registry's service plane;
//                                                    a device without an entry that a service uses
//                                                    hangs below a plain PCI controller)
//   }
//
// The document is the one truth: Configuration and Enabled are the configured state (what the
// helper changes), State the live state (what DHCP, the link and the Wi-Fi tool give). The
// preferences file (/Library/Preferences/SystemConfiguration/preferences.plist) is its mirror in the
// platform's layout: written when the root is laid out and whenever a session finds it behind, and
// a committed session writes its changes back into the document. The dynamic store's "Setup:" keys
// come from the configured state, its "State:" keys from the live state of the services that the
// current set holds and enables. Without a "Network" document the preferences file stands alone.

#include "mac/Value.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mac::sysconfig {

inline constexpr const char* kNetworkDocument = "Network";
inline constexpr const char* kPreferencesMacPath = "/Library/Preferences/SystemConfiguration/preferences.plist";

// The preferences document for a "Network" section (null section: an empty network).
Value preferencesFromNetwork(const Value& network, const std::string& computerName = {});
// Writes it to a host path (the world tool lays out roots other than the current one).
bool writePreferencesFromNetwork(const Value& network, const std::filesystem::path& file,
                                 const std::string& computerName = {}, std::string* error = nullptr);

// The preferences document for the current root: from the "Network" document when there is one
// (refreshing the file when it is behind), else from the file (null when it is missing).
// Throws PathError when there is no usable root.
Value currentPreferences();
// Writes a preferences document back: into the "Network" document when there is one, then the file.
bool commitPreferences(const Value& preferences);

// The live description of the service with this identifier in the "Network" document.
std::optional<Value> liveService(const std::string& serviceID);
// The hardware address of a BSD device, from the first service on it that has one.
std::optional<std::string> hardwareAddressForBSDName(const std::string& bsdName);
// SCNetworkConnectionGetStatus for a service identifier (Invalid for an unknown service and for
// services that are not PPP or IPSec connections).
int connectionStatus(const std::string& serviceID);

// Live state changes for the stand-ins and tests: the IPv4 state of every service on the BSD device
// (no addresses take the state away). Returns false when no service uses the device.
bool setInterfaceIPv4(const std::string& bsdName, const std::vector<std::string>& addresses,
                      const std::vector<std::string>& subnetMasks, const std::optional<std::string>& router);
bool setInterfaceLinkActive(const std::string& bsdName, bool active);

// The names of the I/O registry ancestors of the network interface with this BSD name, its parent
// first; nothing when the registry has no such interface.
std::optional<std::vector<std::string>> registryAncestorsOfBSDName(const std::string& bsdName);

// The dynamic store's contents, computed from the preferences document and the "Network"
// document: every "Setup:" and "State:" key with its value.
Dictionary dynamicStoreContents(const Value& preferences, const Value& network);

} // namespace mac::sysconfig
