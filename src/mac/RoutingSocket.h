#pragma once
// The kernel's routing messages (route(4)) with a simulated routing socket and routing-table sysctl
// that speak them over the world-state document "ARP", the simulated kernel's ARP table:
//
//   ARP = {
//     Interfaces = { en0 = { Index = 4; Type = 6; }; vlan0 = { Index = 9; Type = 135; }; };
//     Entries = ( { IPAddress = "10.0.1.1";
//                   LinkAddress = "00:1b:63:0a:0b:0c";   (absent or empty: an incomplete entry)
//                   Interface = "en0";                   (an interface the table does not list has
//                                                         index 0 and type 0)
//                   Proxy = NO;                          (a published proxy entry)
//                   Gateway = NO; } );                   (a route through a gateway)
//     RawTable = <data>;                                 (a kernel gone wrong: the bytes the sysctl
//                                                         answers in place of the entries)
//   }
//
// Structures are laid out as the kernel lays them out on the Mac (host byte order, addresses in
// network order). Without an "ARP" document this Mac has no routing table: the socket cannot be
// opened and the sysctl fails. No real socket is ever made.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mac::route {

inline constexpr const char* kArpDocument = "ARP";

// Message versions, types, flags and address bits.
inline constexpr std::uint8_t kMessageVersion = 5;
inline constexpr std::uint8_t kMessageDelete = 2;
inline constexpr std::uint8_t kMessageGet = 4;
inline constexpr std::int32_t kFlagUp = 0x1;
inline constexpr std::int32_t kFlagGateway = 0x2;
inline constexpr std::int32_t kFlagHost = 0x4;
inline constexpr std::int32_t kFlagLinkInfo = 0x400;
inline constexpr std::int32_t kFlagStatic = 0x800;
inline constexpr std::int32_t kAddressDestination = 0x1;
inline constexpr std::int32_t kAddressGateway = 0x2;

// Address families and interface types.
inline constexpr std::uint8_t kFamilyInet = 2;
inline constexpr std::uint8_t kFamilyRoute = 17;
inline constexpr std::uint8_t kFamilyLink = 18;
inline constexpr std::uint8_t kInterfaceEthernet = 6;
inline constexpr std::uint8_t kInterfaceVlan = 135;
inline constexpr std::uint8_t kInterfaceFirewire = 144;

// The routing-table sysctl names: network, route, 0, IPv4, by flags, link-layer information.
inline constexpr int kCtlNet = 4;
inline constexpr int kNetRouteFlags = 2;

// The routing message header (92 bytes).
struct MessageHeader {
    std::uint16_t length;
    std::uint8_t version;
    std::uint8_t type;
    std::uint16_t index;
    std::int32_t flags;
    std::int32_t addresses;
    std::int32_t pid;
    std::int32_t sequence;
    std::int32_t error;
    std::int32_t use;
    std::uint32_t inits;
    std::uint32_t metrics[14];
};
static_assert(sizeof(MessageHeader) == 92);

// An IPv4 ARP socket address (16 bytes); other = kProxyEntry marks a proxy entry.
struct InetArpAddress {
    std::uint8_t length;
    std::uint8_t family;
    std::uint16_t port;
    std::uint32_t address;
    std::uint32_t sourceAddress;
    std::uint16_t typeOfService;
    std::uint16_t other;
};
static_assert(sizeof(InetArpAddress) == 16);
inline constexpr std::uint16_t kProxyEntry = 1;

// A link-layer socket address: 8 bytes of header, then the interface name (nameLength bytes) and
// the link-layer address (addressLength bytes) in data; length covers all of it (at least 20).
struct LinkAddress {
    std::uint8_t length;
    std::uint8_t family;
    std::uint16_t index;
    std::uint8_t type;
    std::uint8_t nameLength;
    std::uint8_t addressLength;
    std::uint8_t selectorLength;
    std::uint8_t data[12];
};
static_assert(sizeof(LinkAddress) == 20);
inline constexpr std::size_t kLinkAddressHeaderSize = 8;

// Socket address lengths rounded up to 4 bytes as messages lay them out (0 takes 4).
inline constexpr std::size_t roundedAddressLength(std::size_t length) {
    return length == 0 ? 4 : (length + 3) & ~std::size_t(3);
}

// A raw socket of the route family (socket(PF_ROUTE, SOCK_RAW, 0)).
class RoutingSocket {
public:
    // The open socket, or null with errno set (EAFNOSUPPORT: this Mac has no routing table).
    static std::unique_ptr<RoutingSocket> open();

    // write(2): the kernel takes the whole message, stamps this process's id into it and acts on
    // it; its answer (or, after a failure, the message with the error in it) is queued for reading,
    // as the kernel echoes routing messages to their sender. Returns the length, or -1 with errno:
    // EINVAL for a malformed message, EOPNOTSUPP for another type, ESRCH for a delete that finds no
    // entry.
    ssize_t write(const void* message, std::size_t length);
    // read(2): the next queued message, cut to length; 0 when nothing is queued.
    ssize_t read(void* buffer, std::size_t length);

private:
    RoutingSocket() = default;
    std::mutex lock_;
    std::deque<std::vector<std::uint8_t>> answers_;
};

// sysctl(2) for the routing table {kCtlNet, kFamilyRoute, 0, kFamilyInet, kNetRouteFlags,
// kFlagLinkInfo}: one get message per ARP entry (header, IPv4 ARP address, link-layer address).
// With no buffer the size needed goes to *length; a buffer too small fails with ENOMEM. Other names
// fail with ENOENT, a missing table with ENOENT too. 0 on success, else -1 with errno.
int routingTableSysctl(const int* name, unsigned nameCount, void* buffer, std::size_t* length);

// if_indextoname(3): the name of the "ARP" document's interface with that index.
std::optional<std::string> interfaceNameForIndex(unsigned index);

} // namespace mac::route
