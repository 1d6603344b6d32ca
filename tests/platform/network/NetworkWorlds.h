/*
 * Builds nested property-list values for single network services and fits them into a complete
 * world for a test root. A service value holds its link facts under "Interface", its settings
 * under "Configuration" and, once a caller adds it, its live addresses under "State". The service
 * builders take no identifier: worldWith ties each value to one and writes the order as a separate
 * list, so a test can make the two disagree. No helper keeps state between calls.
 */
#pragma once
// Small "Network" world sections for the network tests: one helper per kind of service, in the
// format of src/mac/sysconfig/NetworkWorld.h.

#include "mac/Value.h"
#include "support/TempRoot.h"

#include <string>
#include <vector>

namespace nettest {

// These identifiers are the keys of the "Services" dictionary and the entries of "ServiceOrder",
// so both places must use the same constant for a service to be found.
inline constexpr const char* kEth = "SVC-ETHERNET";
inline constexpr const char* kWiFi = "SVC-WIFI";
inline constexpr const char* kPPPoE = "SVC-PPPOE";
inline constexpr const char* kVPN = "SVC-VPN";
inline constexpr const char* kEth2 = "SVC-ETHERNET-2";

inline mac::Value ipv4State(const std::string& address, const std::string& router,
                            const std::string& mask = "255.255.255.0") {
    mac::Value ipv4 = mac::Value::dictionary(
        {{"Addresses", mac::Value::array({address})}, {"SubnetMasks", mac::Value::array({mask})}});
    // An empty router leaves the key out, so readers meet a missing router and not an empty text.
    if (!router.empty())
        ipv4.set("Router", router);
    return ipv4;
}

// ipv4Config is the configured side and defaults to DHCP. The result has no "State", so the
// service has no live address until the caller sets one.
inline mac::Value ethernet(const std::string& name, const std::string& device, const std::string& hardware,
                           mac::Value ipv4Config = mac::Value::dictionary({{"ConfigMethod", "DHCP"}})) {
    return mac::Value::dictionary({
        {"Interface",
         mac::Value::dictionary({{"Type", "Ethernet"}, {"DeviceName", device}, {"HardwareAddress", hardware}})},
        {"Enabled", true},
        {"Configuration",
         mac::Value::dictionary({
             {"UserDefinedName", name},
             {"Interface",
              mac::Value::dictionary(
                  {{"DeviceName", device}, {"Hardware", "Ethernet"}, {"Type", "Ethernet"}, {"UserDefinedName", name}})},
             {"IPv4", ipv4Config},
             {"DNS", mac::Value(mac::Dictionary{})},
         })},
    });
}

// The two "Type" entries differ on purpose: IEEE80211 at the top level, Ethernet inside
// "Configuration", where "Hardware" is what tells AirPort apart. Code that sorts services by the
// inner type would take this one for a wired adapter.
inline mac::Value wifi(const std::string& device = "en1", const std::string& hardware = "00:1B:63:00:00:05") {
    return mac::Value::dictionary({
        {"Interface",
         mac::Value::dictionary({{"Type", "IEEE80211"}, {"DeviceName", device}, {"HardwareAddress", hardware}})},
        {"Enabled", true},
        {"Configuration", mac::Value::dictionary({
                              {"UserDefinedName", "Wi-Fi"},
                              {"Interface", mac::Value::dictionary({{"DeviceName", device},
                                                                    {"Hardware", "AirPort"},
                                                                    {"Type", "Ethernet"},
                                                                    {"UserDefinedName", "Wi-Fi"}})},
                              {"IPv4", mac::Value::dictionary({{"ConfigMethod", "DHCP"}})},
                              {"DNS", mac::Value(mac::Dictionary{})},
                              {"AirPort", mac::Value::dictionary({{"PowerEnabled", 1}})},
                          })},
    });
}

inline mac::Value ppp(const std::string& name, const std::string& subtype, const std::string& device) {
    mac::Value iface = mac::Value::dictionary({{"Type", "PPP"}, {"SubType", subtype}});
    mac::Value entity =
        mac::Value::dictionary({{"Hardware", "PPP"}, {"Type", "PPP"}, {"SubType", subtype}, {"UserDefinedName", name}});
    // The device goes into both dictionaries or into neither. PPPoE runs over "en0" and names it;
    // the L2TP service passes an empty text and has no "DeviceName" at all.
    if (!device.empty()) {
        iface.set("DeviceName", device);
        entity.set("DeviceName", device);
    }
    return mac::Value::dictionary({
        {"Interface", iface},
        {"Enabled", true},
        {"Configuration", mac::Value::dictionary({{"UserDefinedName", name},
                                                  {"Interface", entity},
                                                  {"IPv4", mac::Value::dictionary({{"ConfigMethod", "PPP"}})},
                                                  {"PPP", mac::Value(mac::Dictionary{})}})},
    });
}

// The small world with its "Network" section replaced.
inline mac::Value worldWith(const std::vector<std::pair<std::string, mac::Value>>& services,
                            const std::vector<std::string>& order) {
    // Starting from the small world keeps its other sections; the "Network" section is built from
    // nothing, so none of its old services remain.
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value network(mac::Dictionary{});
    mac::Value ids(mac::Array{});
    for (const auto& id : order)
        ids.append(id);
    network.set("ServiceOrder", ids);
    mac::Value svcs(mac::Dictionary{});
    for (const auto& [id, svc] : services)
        svcs.set(id, svc);
    network.set("Services", svcs);
    world.set("Network", network);
    return world;
}

// Ethernet with an address, Wi-Fi without, a PPPoE and an L2TP service, in that order.
inline mac::Value standardWorld() {
    mac::Value eth = ethernet("Ethernet", "en0", "00:1C:42:AA:BB:01");
    // Ethernet alone gets live state, which lets tests compare a connected service with ones that
    // have no addresses.
    eth.set("State", mac::Value::dictionary(
                         {{"IPv4", ipv4State("10.0.1.23", "10.0.1.1")},
                          {"DNS", mac::Value::dictionary({{"ServerAddresses", mac::Value::array({"10.0.1.1"})}})}}));
    return worldWith(
        {{kEth, eth}, {kWiFi, wifi()}, {kPPPoE, ppp("PPPoE", "PPPoE", "en0")}, {kVPN, ppp("VPN", "L2TP", "")}},
        {kEth, kWiFi, kPPPoE, kVPN});
}

} // namespace nettest
