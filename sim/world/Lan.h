#pragma once
// The routers' LANs as the simulated Mac meets them. Every router the simulator serves publishes its
// LAN in the "LANs" world-state document. The Mac reaches a LAN over the air (the Wi-Fi tool joins one
// of the router's networks, whose record names the LAN) or over a cable (an Ethernet service's "Cable"
// member names the router), and a lease from the LAN gives the service its IPv4 state:
//
//   LANs = {
//     "<router name>" = { Address = "192.168.0.1"; Port = 80; SubnetMask = "255.255.255.0";
//                         MacAddress = "00:1A:2B:3C:4D:5E";     the router's LAN hardware address
//                         DHCP = YES;                            its DHCP server answers
//                         Endpoint = "127.0.0.2:8080";           where its HTTP server listens
//                         OnAir = YES;                           NO while it reboots
//                         Internet = { ... }; }                  its entry of "Internet"
//   }
//
// A lease gives the service State = {
//   IPv4 = { Addresses = (a host address in the LAN); SubnetMasks = (the LAN's mask); Router = address;
//            NetworkSignature = "IPv4.Router=<address>;IPv4.RouterHardwareAddress=<MAC>" };
//   DNS = { ServerAddresses = (address) } }.
// Attaching also points the "Endpoints" entry of the router's address at that router, so two routers
// that share a LAN address are told apart by what the Mac is attached to, as a real network would.

#include <optional>
#include <string>

#include "mac/Value.h"

namespace sim::lan {

inline constexpr const char* kDocument = "LANs";

struct Lan {
    std::string name;
    std::string address;
    int port = 80;
    std::string subnetMask = "255.255.255.0";
    std::string macAddress;
    bool dhcp = true;
    std::string endpoint;
    bool onAir = true;
    mac::Value internet; // the router's entry of the "Internet" document

    mac::Value toValue() const;
    static Lan fromValue(const std::string& name, const mac::Value& value);
    // "<address>:<port>", the router's key in "Endpoints".
    std::string endpointKey() const { return address + ":" + std::to_string(port); }
};

// The LAN of that router from the "LANs" document, or nothing when no such router serves.
std::optional<Lan> find(const std::string& name);
// Adds or replaces the router's entry; withdraw removes it (the router stopped).
void publish(const Lan& lan);
void withdraw(const std::string& name);

// The address a lease gives an adapter: the router's address with its last part 100 + (the last byte
// of the adapter's hardware address mod 100), one more when that is the router's own.
std::string hostAddress(const std::string& routerAddress, const std::string& hardwareAddress);
std::string networkSignature(const std::string& routerAddress, const std::string& routerHardwareAddress);
// The service State a lease from the LAN gives an adapter with that hardware address; a LAN whose
// DHCP server is off gives a self-assigned link-local address only.
mac::Value leaseState(const Lan& lan, const std::string& hardwareAddress);
// The State of an adapter that got no answer: a self-assigned link-local address.
mac::Value selfAssignedState(const std::string& hardwareAddress);

// Points "Endpoints" at this LAN's router (the Mac reaches the router it is attached to), and lets
// its entry of the "Internet" document speak for the address.
void route(const Lan& lan);

// Whether an enabled service of the "Network" document has this router as its router: its IPv4
// state names the address and, when it carries a network signature, the router's hardware address.
bool attached(const mac::Value& network, const std::string& routerAddress, const std::string& routerHardwareAddress);

// The privileged helper's adapter refresh: every enabled Ethernet service takes its state from its
// cable. A cable to a serving router gives a lease (a manually configured service keeps its own
// addresses); while that router reboots the service keeps what it has; no cable, or a cable to no
// router, leaves no state. Returns { "<service id>" = address or "" } for the journal.
mac::Value refreshWiredServices();

// Cables an Ethernet service to a router by name (empty unplugs it). False when there is no such
// service.
bool setCable(const std::string& serviceID, const std::string& routerName);

} // namespace sim::lan
