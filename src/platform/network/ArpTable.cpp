/*
 * Reads the ARP table as one block of routing messages and turns each message into a dictionary,
 * or deletes an entry by talking to the kernel over a routing socket. A delete takes two exchanges
 * through the same global buffer: a get whose answer is checked, then that answer sent back as the
 * delete. Nothing may touch the buffer between the two, so the public functions that use it hold
 * one lock throughout. Listing with purging runs deletes from inside its own walk.
 */
#include "platform/network/ArpTable.h"

#include "mac/HostTable.h"
#include "mac/RoutingSocket.h"

#include <err.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

namespace route = mac::route;

// The last routing message sent or received: a header and room for its socket addresses.
struct RoutingMessageBuffer {
    route::MessageHeader header;
    std::uint8_t space[512];
};
// 604 less the 512 bytes of space leaves 92 for the header; addressesOf counts on the addresses
// starting right behind it.
static_assert(sizeof(RoutingMessageBuffer) == 604);

// Recursive because the calls nest: ArpEntries holds it while calling ArpDeleteEntry, which holds
// it while calling ArpRoutingMessage.
std::recursive_mutex gLock;
std::unique_ptr<route::RoutingSocket> gSocket;
RoutingMessageBuffer gMessage;
route::InetArpAddress gDestination;
std::int32_t gSequence = 0;

// The addresses of one routing message: its IPv4 address and where its link-layer address lies.
struct MessageAddresses {
    route::InetArpAddress inet{};
    route::LinkAddress link{};
    // Points into the caller's message and is not owned, so it is valid only while the table or
    // gMessage keeps its contents.
    const std::uint8_t* linkBytes = nullptr;
    std::size_t linkAvailable = 0;
};

// None when the message is too short for its header and the addresses it places.
std::optional<MessageAddresses> addressesOf(const std::uint8_t* message, std::size_t length) {
    const std::size_t inetAt = sizeof(route::MessageHeader);
    if (length < inetAt + sizeof(route::InetArpAddress))
        return std::nullopt;
    MessageAddresses a;
    std::memcpy(&a.inet, message + inetAt, sizeof a.inet);
    // The second address follows the first one's own length field after rounding, not the size of
    // the struct.
    const std::size_t linkAt = inetAt + route::roundedAddressLength(a.inet.length);
    if (linkAt + route::kLinkAddressHeaderSize > length)
        return std::nullopt;
    a.linkBytes = message + linkAt;
    a.linkAvailable = length - linkAt;
    // The link address may be shorter or longer than the struct: a short one leaves the remaining
    // fields zero, and for a long one linkBytes still reaches the whole of it.
    std::memcpy(&a.link, a.linkBytes, std::min(sizeof a.link, a.linkAvailable));
    return a;
}

const char* hardwareTypeName(std::uint8_t type) {
    switch (type) {
    case route::kInterfaceEthernet:
        return "Ethernet";
    case route::kInterfaceVlan:
        return "VLan";
    case route::kInterfaceFirewire:
        return "Firewire";
    default:
        return "";
    }
}

// An empty MAC text, from a zero address length or an address that does not fit, is what
// ArpEntries takes as incomplete when purging.
mac::Value entryDictionary(const MessageAddresses& a) {
    const std::string address = mac::formatIPv4Address(a.inet.address);
    return mac::Value::dictionary({
        {kArpHostNameKey, mac::hostNameForAddress(a.inet.address).value_or("")},
        {kArpHardwareNameKey, route::interfaceNameForIndex(a.link.index).value_or("")},
        {kArpHardwareTypeKey, hardwareTypeName(a.link.type)},
        {kArpIPAddressKey, address},
        {kArpMacAddressKey, a.link.addressLength ? ArpFormatLinkAddress(a.linkBytes, a.linkAvailable) : ""},
    });
}

// The kernel's answer in the buffer names the destination's own entry on an interface whose
// entries can be deleted.
bool answerIsDeletable() {
    static const std::uint8_t deletableTypes[] = {6, 7, 8, 9, 15, 135};
    // The length comes from the message itself, so it is capped at the buffer's size before
    // anything is read by it.
    const std::size_t length = std::min<std::size_t>(gMessage.header.length, sizeof gMessage);
    auto a = addressesOf(reinterpret_cast<const std::uint8_t*>(&gMessage), length);
    // A get can be answered with a route that merely covers the address, so the answer must name
    // exactly the address asked for.
    if (!a || a->inet.address != gDestination.address || a->link.family != route::kFamilyLink)
        return false;
    if (!(gMessage.header.flags & route::kFlagLinkInfo) || (gMessage.header.flags & route::kFlagGateway))
        return false;
    return std::find(std::begin(deletableTypes), std::end(deletableTypes), a->link.type) != std::end(deletableTypes);
}

std::optional<std::uint32_t> addressOfHost(const std::string& host) {
    // Dotted text is tried first, so a numeric address needs no name lookup.
    if (auto address = mac::parseIPv4Address(host))
        return address;
    return mac::hostAddressForName(host);
}

} // namespace

std::string ArpFormatLinkAddress(const std::uint8_t* linkAddress, std::size_t available) {
    if (!linkAddress || available < route::kLinkAddressHeaderSize)
        return {};
    route::LinkAddress link{};
    std::memcpy(&link, linkAddress, route::kLinkAddressHeaderSize);
    // The interface name lies between the header and the address: with "en0" the address starts
    // three bytes after the header.
    const std::size_t start = route::kLinkAddressHeaderSize + link.nameLength;
    // The address must end within both the readable bytes and the length the structure states for
    // itself.
    if (start + link.addressLength > std::min<std::size_t>(available, std::max<std::size_t>(link.length, start)))
        return {};
    std::string text;
    char field[3];
    for (std::size_t i = 0; i < link.addressLength; ++i) {
        // Without padding, the bytes 00 1b 0a become "0:1b:a"; two digits and the terminator fill
        // the field.
        std::snprintf(field, sizeof field, "%x", linkAddress[start + i]);
        text += (i ? ":" : "");
        text += field;
    }
    return text;
}

std::optional<mac::Array> ArpEntries(bool purgeIncomplete) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    const int name[] = {route::kCtlNet,     route::kFamilyRoute,   0,
                        route::kFamilyInet, route::kNetRouteFlags, route::kFlagLinkInfo};
    std::size_t needed = 0;
    // The first call passes no buffer and only learns the size; the second fills the table and
    // sets needed to the bytes really returned.
    if (route::routingTableSysctl(name, 6, nullptr, &needed) < 0)
        return std::nullopt;
    std::vector<std::uint8_t> table;
    try {
        // At least one byte, so that data() is not null and the second call is not taken for
        // another size query.
        table.resize(std::max<std::size_t>(needed, 1));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (route::routingTableSysctl(name, 6, table.data(), &needed) < 0)
        return std::nullopt;

    mac::Array entries;
    std::size_t at = 0;
    while (at + sizeof(route::MessageHeader) <= needed) {
        std::uint16_t length = 0;
        // Copied out because a message in the byte table need not be aligned for its header type.
        std::memcpy(&length, table.data() + at + offsetof(route::MessageHeader, length), sizeof length);
        // A zero length would never move on, and one past the end would read outside the table.
        if (length == 0 || length > needed - at)
            break;
        auto addresses = addressesOf(table.data() + at, length);
        if (!addresses)
            break;
        mac::Value entry = entryDictionary(*addresses);
        // Advanced before the purge check, so that the continue below also moves on to the next
        // message. The table is a copy, so deleting entries does not disturb the walk.
        at += length;
        if (purgeIncomplete && entry[kArpMacAddressKey].string().empty()) {
            ArpDeleteEntry(entry[kArpIPAddressKey].string());
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool ArpDeleteEntry(const std::optional<std::string>& host) {
    if (!host || host->empty())
        return false;
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!gSocket) {
        gSocket = route::RoutingSocket::open();
        if (!gSocket) {
            warn("socket");
            return false;
        }
    }
    gDestination = route::InetArpAddress{};
    gDestination.length = sizeof gDestination;
    gDestination.family = route::kFamilyInet;
    auto address = addressOfHost(*host);
    if (!address)
        return false;
    gDestination.address = *address;
    // At most two rounds: the first asks for a plain entry, the second for a proxy entry, and a
    // proxy answer that cannot be deleted ends the search.
    while (true) {
        if (!ArpRoutingMessage(route::kMessageGet))
            return false;
        if (answerIsDeletable())
            return ArpRoutingMessage(route::kMessageDelete);
        if (gDestination.other == route::kProxyEntry)
            return false;
        gDestination.other = route::kProxyEntry;
    }
}

bool ArpDeleteEntryForDictionary(const mac::Value& entry) {
    const mac::Value& address = entry[kArpIPAddressKey];
    // An address that is not text is passed on as none, which ArpDeleteEntry answers with false.
    return ArpDeleteEntry(address.isString() ? std::optional<std::string>(address.string()) : std::nullopt);
}

bool ArpRoutingMessage(int command) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    errno = 0;
    std::size_t length = 0;
    if (command == route::kMessageDelete) {
        // The kernel's answer to the preceding get goes back as it came.
        length = gMessage.header.length;
        if (length < sizeof gMessage.header || length > sizeof gMessage) {
            warnx("routing message of %zu bytes", length);
            return false;
        }
    } else if (command == route::kMessageGet) {
        std::memset(&gMessage, 0, sizeof gMessage);
        gMessage.header.flags = 0;
        gMessage.header.version = route::kMessageVersion;
        gMessage.header.addresses = route::kAddressDestination;
        std::memcpy(gMessage.space, &gDestination, sizeof gDestination);
        length = sizeof gMessage.header + sizeof gDestination;
        gMessage.header.length = static_cast<std::uint16_t>(length);
    } else {
        warnx("internal wrong cmd");
        return false;
    }
    // Added as unsigned because signed overflow is undefined; after 2147483647 the count goes on
    // from -2147483648.
    gSequence = static_cast<std::int32_t>(static_cast<std::uint32_t>(gSequence) + 1);
    gMessage.header.sequence = gSequence;
    gMessage.header.type = static_cast<std::uint8_t>(command);

    // The socket is opened only by ArpDeleteEntry, so a direct call before any delete ends here.
    if (!gSocket) {
        errno = EBADF;
        warn("writing to routing socket");
        return false;
    }
    // ESRCH on a delete means the entry has already gone, which is the wanted result, so it does
    // not count as a failure.
    if (gSocket->write(&gMessage, length) < 0 && !(command == route::kMessageDelete && errno == ESRCH)) {
        warn("writing to routing socket");
        return false;
    }
    const auto pid = static_cast<std::int32_t>(::getpid());
    ssize_t n;
    // A routing socket also delivers messages caused by other processes and by the kernel, so
    // reading goes on until both the sequence number and the process id match. The matching answer
    // stays in gMessage for answerIsDeletable and the delete that follows.
    do {
        n = gSocket->read(&gMessage, sizeof gMessage);
    } while (n > 0 && (gMessage.header.sequence != gSequence || gMessage.header.pid != pid));
    if (n < 0)
        warn("read from routing socket");
    return true;
}
