/*
 * Works out the network state the simulated Mac's services get from the routers' LANs and writes
 * it into shared world-state documents. Router entries live in LANs through publish, find and
 * withdraw, while setCable only records in Network which router a service is plugged into.
 * refreshWiredServices joins the two: it reads LANs, rewrites the State of enabled wired services,
 * then calls route so that Endpoints and Internet follow the attachment. A changed cable or LAN
 * therefore reaches a wired service's State only at the next refresh.
 */
#include "world/Lan.h"

#include "mac/WorldState.h"

#include <cstdlib>
#include <vector>

namespace sim::lan {

using mac::Value;

namespace {

constexpr const char* kNetwork = "Network";
constexpr const char* kEndpoints = "Endpoints";

// A world "Network" service that a cable can reach: a wired interface of its own, not a PPP or VPN
// connection riding on one.
bool isWired(const Value& service) {
    return service["Interface"]["Type"].asString() == "Ethernet";
}

// What a cable gives a manually configured service: its own addresses, with the signature of the
// router when that is the router it names.
Value manualState(const Value& configuration, const Lan& lan) {
    const Value& configured = configuration["IPv4"];
    // Addresses and masks are copied from the configuration without being compared with the LAN's
    // subnet.
    Value ipv4 =
        Value::dictionary({{"Addresses", configured["Addresses"]}, {"SubnetMasks", configured["SubnetMasks"]}});
    const std::string router = configured["Router"].asString();
    if (!router.empty()) {
        ipv4.set("Router", router);
        // With another router configured, the signature stays out, since this LAN's hardware
        // address would describe the wrong router. attached then matches on the address alone.
        if (router == lan.address && !lan.macAddress.empty())
            ipv4.set("NetworkSignature", networkSignature(router, lan.macAddress));
    }
    Value state = Value::dictionary({{"IPv4", ipv4}});
    if (configuration["DNS"]["ServerAddresses"].isArray())
        state.set("DNS", Value::dictionary({{"ServerAddresses", configuration["DNS"]["ServerAddresses"]}}));
    return state;
}

} // namespace

Value Lan::toValue() const {
    Value v = Value::dictionary({{"Address", address},
                                 {"Port", port},
                                 {"SubnetMask", subnetMask},
                                 {"MacAddress", macAddress},
                                 {"DHCP", dhcp},
                                 {"Endpoint", endpoint},
                                 {"OnAir", onAir}});
    // Left out unless it is a dictionary; route makes the same test before it touches the Internet
    // document.
    if (internet.isDictionary())
        v.set("Internet", internet);
    return v;
}

Lan Lan::fromValue(const std::string& name, const Value& v) {
    // The name is the entry's key, not a member of it, so the caller passes it in. Missing members
    // fall back to the struct's own defaults, such as port 80 and DHCP on.
    Lan lan;
    lan.name = name;
    lan.address = v["Address"].asString();
    lan.port = static_cast<int>(v["Port"].asInteger(80));
    lan.subnetMask = v["SubnetMask"].asString(lan.subnetMask);
    lan.macAddress = v["MacAddress"].asString();
    lan.dhcp = v["DHCP"].asBool(true);
    lan.endpoint = v["Endpoint"].asString();
    lan.onAir = v["OnAir"].asBool(true);
    lan.internet = v["Internet"];
    return lan;
}

std::optional<Lan> find(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    const Value doc = mac::WorldState::read(kDocument);
    const Value* entry = doc.find(name);
    if (!entry || !entry->isDictionary())
        return std::nullopt;
    return Lan::fromValue(name, *entry);
}

void publish(const Lan& lan) {
    // The first router to publish finds no dictionary and starts one; later ones replace only the
    // entry under their own name.
    mac::WorldState::update(kDocument, [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        doc.set(lan.name, lan.toValue());
    });
}

void withdraw(const std::string& name) {
    mac::WorldState::update(kDocument, [&](Value& doc) {
        if (doc.isDictionary())
            doc.erase(name);
    });
}

std::string hostAddress(const std::string& routerAddress, const std::string& hardwareAddress) {
    auto dot = routerAddress.rfind('.');
    std::string prefix = dot == std::string::npos ? "192.168.0" : routerAddress.substr(0, dot);
    int routerHost = dot == std::string::npos ? 1 : std::atoi(routerAddress.c_str() + dot + 1);
    int last = 0;
    // The last two characters are read as hex, so an address ending in 5E gives 94 and host 194,
    // and one ending in FF gives 255, then 55, and host 155. A shorter address counts as 0.
    if (hardwareAddress.size() >= 2)
        last = static_cast<int>(std::strtol(hardwareAddress.substr(hardwareAddress.size() - 2).c_str(), nullptr, 16));
    int host = 100 + last % 100;
    // Hosts run from 100 to 199, so stepping past the router gives 200 at most: a router at .155
    // moves the FF adapter to .156.
    if (host == routerHost)
        ++host;
    return prefix + "." + std::to_string(host);
}

std::string networkSignature(const std::string& routerAddress, const std::string& routerHardwareAddress) {
    return "IPv4.Router=" + routerAddress + ";IPv4.RouterHardwareAddress=" + routerHardwareAddress;
}

Value selfAssignedState(const std::string& hardwareAddress) {
    // The router address passed here is only a way to get the prefix 169.254.77; its last part, 1,
    // cannot collide with a host of 100 or more. The state has no Router and no DNS, so attached
    // never matches it.
    return Value::dictionary(
        {{"IPv4", Value::dictionary({{"Addresses", Value::array({hostAddress("169.254.77.1", hardwareAddress)})},
                                     {"SubnetMasks", Value::array({"255.255.0.0"})}})}});
}

Value leaseState(const Lan& lan, const std::string& hardwareAddress) {
    if (!lan.dhcp || lan.address.empty())
        return selfAssignedState(hardwareAddress);
    // The router serves as gateway and DNS server alike. Its signature is added only when its
    // hardware address is known, because attached compares that string exactly.
    Value ipv4 = Value::dictionary({{"Addresses", Value::array({hostAddress(lan.address, hardwareAddress)})},
                                    {"SubnetMasks", Value::array({lan.subnetMask})},
                                    {"Router", lan.address}});
    if (!lan.macAddress.empty())
        ipv4.set("NetworkSignature", networkSignature(lan.address, lan.macAddress));
    return Value::dictionary(
        {{"IPv4", ipv4}, {"DNS", Value::dictionary({{"ServerAddresses", Value::array({lan.address})}})}});
}

void route(const Lan& lan) {
    if (lan.address.empty() || lan.endpoint.empty())
        return;
    mac::WorldState::update(kEndpoints, [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        doc.set(lan.endpointKey(), lan.endpoint);
    });
    if (!lan.internet.isDictionary())
        return;
    mac::WorldState::update("Internet", [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        doc.mutableDictionary()["Routers"].set(lan.endpointKey(), lan.internet);
    });
}

bool attached(const Value& network, const std::string& routerAddress, const std::string& routerHardwareAddress) {
    for (const auto& [id, service] : network["Services"].dictionaryValue()) {
        if (!service["Enabled"].asBool(true))
            continue;
        const Value& ipv4 = service["State"]["IPv4"];
        if (ipv4["Router"].asString() != routerAddress || routerAddress.empty())
            continue;
        const std::string signature = ipv4["NetworkSignature"].asString();
        // The address alone decides when either side lacks a hardware address. With both present
        // the signatures must agree, which tells apart two routers that share an address.
        if (signature.empty() || routerHardwareAddress.empty() ||
            signature == networkSignature(routerAddress, routerHardwareAddress))
            return true;
    }
    return false;
}

Value refreshWiredServices() {
    Value renewed(mac::Dictionary{});
    // Without a Network document there is nothing to refresh, and returning here keeps the update
    // below from creating one.
    if (!mac::WorldState::read(kNetwork).isDictionary())
        return renewed;
    // Read once before the update, so the services are all judged against the same set of routers.
    const Value lans = mac::WorldState::read(kDocument);
    std::vector<Lan> routed;
    mac::WorldState::update(kNetwork, [&](Value& doc) {
        for (auto& [id, service] : doc.mutableDictionary()["Services"].mutableDictionary()) {
            if (!isWired(service) || !service["Enabled"].asBool(true))
                continue;
            const std::string cable = service["Cable"].asString();
            const Value* entry = cable.empty() ? nullptr : lans.find(cable);
            // Unplugged, or plugged into a router that has no entry: the old lease is dropped and
            // an empty address reported.
            if (!entry || !entry->isDictionary()) {
                service.erase("State");
                renewed.set(id, "");
                continue;
            }
            const Lan lan = Lan::fromValue(cable, *entry);
            // While the router reboots, State stays untouched, and the address reported below is
            // the one the service already had.
            if (lan.onAir) {
                const Value& configuration = service["Configuration"];
                const bool manual = configuration["IPv4"]["ConfigMethod"].asString() == "Manual";
                service.set("State", manual ? manualState(configuration, lan)
                                            : leaseState(lan, service["Interface"]["HardwareAddress"].asString()));
                // A manual service may name another router, and a self-assigned state names none;
                // neither should redirect the LAN's address to this router.
                if (service["State"]["IPv4"]["Router"].asString() == lan.address)
                    routed.push_back(lan);
            }
            renewed.set(id, service["State"]["IPv4"]["Addresses"].at(0).asString());
        }
    });
    // Routing waits until the Network update is over, so no document update runs inside another.
    for (const Lan& lan : routed)
        route(lan);
    return renewed;
}

bool setCable(const std::string& serviceID, const std::string& routerName) {
    if (!mac::WorldState::read(kNetwork)["Services"].contains(serviceID))
        return false;
    bool found = false;
    mac::WorldState::update(kNetwork, [&](Value& doc) {
        // Checked again inside the update, since the document may have changed after the read
        // above.
        if (!doc["Services"].contains(serviceID))
            return;
        found = true;
        Value& service = doc.mutableDictionary()["Services"].mutableDictionary()[serviceID];
        if (routerName.empty())
            service.erase("Cable");
        else
            service.set("Cable", routerName);
    });
    return found;
}

} // namespace sim::lan
