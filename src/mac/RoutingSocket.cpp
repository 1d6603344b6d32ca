/*
 * Answers routing messages and the routing-table query from the "ARP" world document. The document
 * is read afresh for each request and its items are decoded into Entry values, which are then
 * encoded as binary messages of a header, an IPv4 address and a link-layer address. A socket's
 * write() does the work at once and queues the answer, and read() takes answers off that queue in
 * order. The queue is the socket's only state and has its own mutex; the table itself is shared by
 * all sockets through the world document.
 */
#include "mac/RoutingSocket.h"

#include "mac/HostTable.h"
#include "mac/WorldState.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mac::route {

namespace {

// Longer link-layer addresses in the document are not read (Ethernet has 6 bytes, FireWire 8).
constexpr std::size_t kLongestLinkAddress = 32;

// One entry of the simulated ARP table.
struct Entry {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> linkAddress;
    std::uint16_t index = 0;
    std::uint8_t type = 0;
    bool proxy = false;
    bool gateway = false;
};

// "00:1b:63:0a:0b:0c": fields of one or two hexadecimal digits; none for anything else.
std::optional<std::vector<std::uint8_t>> parseLinkAddress(const std::string& text) {
    // An empty text gives an empty address, not a failure: it stands for an incomplete entry,
    // which must stay in the table.
    std::vector<std::uint8_t> bytes;
    if (text.empty())
        return bytes;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(':', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(pos, end - pos);
        // "0:1b" gives the bytes 0x00 and 0x1b. A trailing colon, as in "00:", leaves an empty
        // last field and is refused. After this test std::stoul cannot throw.
        if (field.empty() || field.size() > 2 || field.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(field, nullptr, 16)));
        if (end == text.size())
            break;
        pos = end + 1;
    }
    if (bytes.size() > kLongestLinkAddress)
        return std::nullopt;
    return bytes;
}

// None when the IP address or the link-layer address cannot be parsed; callers skip such an item
// and go on with the rest.
std::optional<Entry> entryOf(const Value& item, const Value& interfaces) {
    auto address = parseIPv4Address(item["IPAddress"].asString());
    auto link = parseLinkAddress(item["LinkAddress"].asString());
    if (!address || !link)
        return std::nullopt;
    Entry e;
    e.address = *address;
    e.linkAddress = std::move(*link);
    const Value& iface = interfaces[item["Interface"].asString()];
    e.index = static_cast<std::uint16_t>(iface["Index"].asInteger(0));
    e.type = static_cast<std::uint8_t>(iface["Type"].asInteger(0));
    e.proxy = item["Proxy"].asBool();
    e.gateway = item["Gateway"].asBool();
    return e;
}

std::vector<Entry> entriesOf(const Value& document) {
    std::vector<Entry> entries;
    for (const auto& item : document["Entries"].arrayValue())
        if (auto e = entryOf(item, document["Interfaces"]))
            entries.push_back(std::move(*e));
    return entries;
}

// Appends the value's bytes as they lie in memory, hence in host byte order; T must be trivially
// copyable.
template <typename T> void append(std::vector<std::uint8_t>& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Must come last, once the addresses are appended: the length covers the whole message, header
// included.
void finish(std::vector<std::uint8_t>& message) {
    const auto length = static_cast<std::uint16_t>(message.size());
    std::memcpy(message.data() + offsetof(MessageHeader, length), &length, sizeof length);
}

InetArpAddress inetAddress(std::uint32_t address, bool proxy) {
    InetArpAddress a{};
    a.length = sizeof(InetArpAddress);
    a.family = kFamilyInet;
    a.address = address;
    a.other = proxy ? kProxyEntry : 0;
    return a;
}

// The kernel's description of an entry: header, destination and link-layer gateway.
std::vector<std::uint8_t> entryMessage(const Entry& e, std::uint8_t type, std::int32_t pid, std::int32_t sequence) {
    MessageHeader header{};
    header.version = kMessageVersion;
    header.type = type;
    header.index = e.index;
    header.flags = kFlagUp | kFlagHost | kFlagLinkInfo | (e.gateway ? kFlagGateway : 0);
    header.addresses = kAddressDestination | kAddressGateway;
    header.pid = pid;
    header.sequence = sequence;
    std::vector<std::uint8_t> message;
    append(message, header);
    append(message, inetAddress(e.address, e.proxy));

    // At least the size of the structure: 6 address bytes need 8 + 6 = 14 and still take 20, while
    // 32 bytes take 40. The unused bytes stay zero.
    std::vector<std::uint8_t> link(std::max(sizeof(LinkAddress), kLinkAddressHeaderSize + e.linkAddress.size()), 0);
    link[offsetof(LinkAddress, length)] = static_cast<std::uint8_t>(link.size());
    link[offsetof(LinkAddress, family)] = kFamilyLink;
    std::memcpy(link.data() + offsetof(LinkAddress, index), &e.index, sizeof e.index);
    link[offsetof(LinkAddress, type)] = e.type;
    link[offsetof(LinkAddress, addressLength)] = static_cast<std::uint8_t>(e.linkAddress.size());
    std::copy(e.linkAddress.begin(), e.linkAddress.end(), link.begin() + kLinkAddressHeaderSize);
    // Padding comes after the length field is set, so that field keeps the unpadded size: 13
    // address bytes give a length of 21 in a block of 24. A reader has to step by the rounded
    // length.
    link.resize(roundedAddressLength(link.size()), 0);
    message.insert(message.end(), link.begin(), link.end());
    finish(message);
    return message;
}

// What a get finds for an address without an entry: the default route, through a gateway.
std::vector<std::uint8_t> defaultRouteMessage(std::int32_t pid, std::int32_t sequence) {
    MessageHeader header{};
    header.version = kMessageVersion;
    header.type = kMessageGet;
    header.flags = kFlagUp | kFlagGateway | kFlagStatic;
    header.addresses = kAddressDestination | kAddressGateway;
    header.pid = pid;
    header.sequence = sequence;
    std::vector<std::uint8_t> message;
    append(message, header);
    // Destination and gateway are both 0.0.0.0. The message has no kFlagLinkInfo and its second
    // address is of the IPv4 family, which tells it apart from the answer for an ARP entry.
    append(message, inetAddress(0, false));
    append(message, inetAddress(0, false));
    finish(message);
    return message;
}

// A proxy entry and an ordinary one may share an IP address, so both fields must match: a request
// with other = 0 does not find the proxy entry.
bool sameEntry(const Entry& e, const InetArpAddress& destination) {
    return e.address == destination.address && e.proxy == (destination.other == kProxyEntry);
}

bool isTableName(const int* name, unsigned count) {
    static const int table[] = {kCtlNet, kFamilyRoute, 0, kFamilyInet, kNetRouteFlags, kFlagLinkInfo};
    return name && count == 6 && std::equal(table, table + 6, name);
}

} // namespace

std::unique_ptr<RoutingSocket> RoutingSocket::open() {
    // Only the document's presence is tested here; write() reads it again, so later changes to the
    // table are seen.
    if (!WorldState::read(kArpDocument).isDictionary()) {
        errno = EAFNOSUPPORT;
        return nullptr;
    }
    return std::unique_ptr<RoutingSocket>(new RoutingSocket());
}

ssize_t RoutingSocket::write(const void* message, std::size_t length) {
    MessageHeader header{};
    InetArpAddress destination{};
    // The least is 92 + 16 = 108 bytes, header and destination. Anything shorter has no complete
    // header to carry an error, so it fails without queueing an answer.
    if (!message || length < sizeof header + sizeof destination) {
        errno = EINVAL;
        return -1;
    }
    std::vector<std::uint8_t> sent(static_cast<const std::uint8_t*>(message),
                                   static_cast<const std::uint8_t*>(message) + length);
    // Copied out rather than cast, because the caller's bytes need not be aligned for these
    // structures.
    std::memcpy(&header, sent.data(), sizeof header);
    std::memcpy(&destination, sent.data() + sizeof header, sizeof destination);
    header.pid = static_cast<std::int32_t>(::getpid());

    int error = 0;
    std::vector<std::uint8_t> answer;
    // The header's own length must equal the bytes written. The destination is taken to follow the
    // header directly.
    if (header.length != length || header.version != kMessageVersion || !(header.addresses & kAddressDestination) ||
        destination.family != kFamilyInet || destination.length != sizeof destination) {
        error = EINVAL;
    } else if (header.type == kMessageGet) {
        const auto entries = entriesOf(WorldState::read(kArpDocument));
        auto found =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return sameEntry(e, destination); });
        answer = found != entries.end() ? entryMessage(*found, kMessageGet, header.pid, header.sequence)
                                        : defaultRouteMessage(header.pid, header.sequence);
    } else if (header.type == kMessageDelete) {
        // Search and removal happen inside one update of the document. Only the first matching
        // entry goes; items that cannot be decoded are passed over and stay.
        WorldState::update(kArpDocument, [&](Value& document) {
            if (!document.isDictionary())
                return;
            auto& items = document.mutableDictionary()["Entries"].mutableArray();
            for (auto it = items.begin(); it != items.end(); ++it) {
                auto e = entryOf(*it, document["Interfaces"]);
                if (e && sameEntry(*e, destination)) {
                    // The answer also serves as the sign of success: it stays empty when nothing
                    // matched or the document is no dictionary, and that becomes ESRCH below.
                    answer = entryMessage(*e, kMessageDelete, header.pid, header.sequence);
                    items.erase(it);
                    return;
                }
            }
        });
        if (answer.empty())
            error = ESRCH;
    } else {
        error = EOPNOTSUPP;
    }

    // On failure the caller's message is echoed back, with this process's id and the error in its
    // header and the bytes after the header unchanged.
    if (error) {
        header.error = error;
        std::memcpy(sent.data(), &header, sizeof header);
        answer = std::move(sent);
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        answers_.push_back(std::move(answer));
    }
    if (error) {
        // Set after the queueing, so that nothing done in between can overwrite it.
        errno = error;
        return -1;
    }
    return static_cast<ssize_t>(length);
}

ssize_t RoutingSocket::read(void* buffer, std::size_t length) {
    std::lock_guard<std::mutex> lock(lock_);
    if (answers_.empty() || !buffer)
        return 0;
    const std::vector<std::uint8_t> next = std::move(answers_.front());
    // The message leaves the queue whole, whatever the buffer's size: with 128 bytes queued and a
    // length of 92, the last 36 are lost and the next read starts at the next message.
    answers_.pop_front();
    const std::size_t n = std::min(length, next.size());
    std::memcpy(buffer, next.data(), n);
    return static_cast<ssize_t>(n);
}

int routingTableSysctl(const int* name, unsigned nameCount, void* buffer, std::size_t* length) {
    const Value document = WorldState::read(kArpDocument);
    if (!isTableName(name, nameCount) || !document.isDictionary() || !length) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::uint8_t> table;
    // RawTable is passed on unchecked and takes the place of the entries, even when it is empty.
    if (document["RawTable"].isData())
        table = document["RawTable"].data();
    else
        for (const auto& e : entriesOf(document)) {
            const auto message = entryMessage(e, kMessageGet, 0, 0);
            table.insert(table.end(), message.begin(), message.end());
        }
    // Callers ask for the size first and then for the data. Two entries with 6-byte link addresses
    // need 2 * (92 + 16 + 20) = 256 bytes.
    if (!buffer) {
        *length = table.size();
        return 0;
    }
    // The table can grow between the two calls, so a size learned earlier may be too small.
    // *length is left as it was; the caller has to ask for the size again.
    if (*length < table.size()) {
        errno = ENOMEM;
        return -1;
    }
    if (!table.empty())
        std::memcpy(buffer, table.data(), table.size());
    *length = table.size();
    return 0;
}

std::optional<std::string> interfaceNameForIndex(unsigned index) {
    // 0 is never a real index: an interface without an Index also reads as 0 below and would
    // otherwise match.
    if (index == 0)
        return std::nullopt;
    const Value document = WorldState::read(kArpDocument);
    for (const auto& [name, iface] : document["Interfaces"].dictionaryValue())
        if (iface["Index"].asInteger(0) == static_cast<std::int64_t>(index))
            return name;
    return std::nullopt;
}

} // namespace mac::route
