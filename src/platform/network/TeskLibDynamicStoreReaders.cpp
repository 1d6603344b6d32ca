/*
 * Reads the settings of network services from the dynamic store and sorts the services by hardware
 * and link. Each single-value reader comes in two forms: one asks a given domain, State or Setup,
 * and the other tries State first and falls back to Setup. TeskLibServiceWanSettings combines
 * these readers into one dictionary of connection settings. The classification functions instead
 * walk the services in their configured order, and since that order decides which service wins a
 * shared device, it must be kept. The last functions look into the device registry and the
 * preferences by BSD name; the Bluetooth check among them also decides what counts as wired.
 */
#include "platform/network/TeskLibDynamicStoreReaders.h"

#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCSchema.h"
#include "platform/log/TeskLog.h"

#include <algorithm>
#include <cctype>

using namespace mac::sysconfig;
using mac::Value;

namespace {

std::string domainOf(bool useState) {
    return useState ? "State" : "Setup";
}

// Builds keys such as "State:/Network/Service/<id>/IPv4". The readers index the result directly
// and check only the value they end up with.
Value entity(const TeskLibStore& store, const std::string& serviceID, bool useState, const char* name) {
    return store.copyValue(domainOf(useState) + ":/Network/Service/" + serviceID + "/" + name);
}

TeskLibOptionalText optionalTextOf(const Value& v) {
    if (!v.isString())
        return std::nullopt;
    return v.string();
}

// Null and containers count as absent, which keeps a missing number apart from a stored 0: the
// first gives no text, the second "0".
TeskLibOptionalText integerText(const Value& v) {
    if (v.isNull() || v.isArray() || v.isDictionary())
        return std::nullopt;
    return std::to_string(v.asInteger());
}

// Only the first entry is considered; if that one is not text the result is absent, even when
// later entries are.
TeskLibOptionalText firstText(const Value& v) {
    if (!v.isArray() || v.size() == 0)
        return std::nullopt;
    return optionalTextOf(v.at(0));
}

// Falls back only when State has no value at all. An empty text found in State is still a value
// and hides the one in Setup. The reader must return the same optional type for both domains.
template <typename Reader> auto bothDomains(const TeskLibStore& store, const std::string& serviceID, Reader reader) {
    auto state = reader(store, serviceID, true);
    return state ? state : reader(store, serviceID, false);
}

// The registry lookup comes last, so it runs only for named Ethernet devices. It answers true for
// a device it cannot find, so such a device is not counted as wired.
bool isWired(const Value& iface) {
    const std::string device = iface[kSCPropNetInterfaceDeviceName].asString();
    return !device.empty() && iface[kSCPropNetInterfaceHardware].asString() == kSCEntNetEthernet &&
           !TeskLibHasBluetoothParent(device);
}

// Comparing the type as well keeps services of different kinds apart: a PPP service and an
// Ethernet service on en0 are not the same device.
bool sameDevice(const Value& a, const Value& b) {
    return a[kSCPropNetInterfaceDeviceName] == b[kSCPropNetInterfaceDeviceName] &&
           a[kSCPropNetInterfaceType] == b[kSCPropNetInterfaceType];
}

// The Setup Interface entities of the services in order, each with "GUID" and the user-defined name;
// visit answers nothing for a service without one.
template <typename Visit> void walkServiceOrder(const TeskLibStore& store, Visit visit) {
    Value order = store.copyValue("Setup:/Network/Global/IPv4")[kSCPropNetServiceOrder];
    // One pattern read fetches all Interface entities together; the loop then picks them by key,
    // so the result follows the service order and not the dictionary's.
    mac::Dictionary interfaces = store.copyMultiple({}, {"Setup:/Network/Service/.*/Interface"});
    for (const auto& idValue : order.arrayValue()) {
        const std::string id = idValue.asString();
        auto it = interfaces.find("Setup:/Network/Service/" + id + "/Interface");
        if (it == interfaces.end() || !it->second.isDictionary()) {
            visit(id, nullptr);
            continue;
        }
        // A copy is extended, and visit gets a pointer to it that is valid only during the call;
        // visitors that keep the data must copy it.
        Value iface = it->second;
        iface.set("GUID", id);
        iface.set(kSCPropUserDefinedName,
                  store.copyValue("Setup:/Network/Service/" + id)[kSCPropUserDefinedName].asString(""));
        visit(id, &iface);
    }
}

} // namespace

TeskLibOptionalText TeskLibServiceWanTypeInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                  bool useState) {
    Value ipv4 = entity(store, serviceID, useState, kSCEntNetIPv4);
    Value subtype = entity(store, serviceID, useState, kSCEntNetInterface)[kSCPropNetInterfaceSubType];
    // The method is required, the subtype is not. A State entity without a method therefore gives
    // no answer, and TeskLibServiceWanType goes on to Setup.
    if (!ipv4.isDictionary() || !ipv4[kSCPropNetIPv4ConfigMethod].isString())
        return std::nullopt;
    const std::string sub = subtype.asString("");
    std::string base;
    // The base is joined with the subtype. Manual gives "Static", or "StaticPPPoE" with that
    // subtype. Any other method gives "DHCP" without a subtype, "DHCPPPPoE" with PPPoE, and for
    // another subtype such as PPTP "DynamicPPTP".
    if (ipv4[kSCPropNetIPv4ConfigMethod].string() == kSCValNetIPv4ConfigMethodManual)
        base = "Static";
    else
        base = sub.empty() || sub == kSCValNetInterfaceSubTypePPPoE ? "DHCP" : "Dynamic";
    return base + sub;
}

TeskLibOptionalText TeskLibServiceWanType(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceWanTypeInDomain);
}

TeskLibOptionalText TeskLibServiceMTUInDomain(const TeskLibStore& store, const std::string& serviceID, bool useState) {
    return integerText(entity(store, serviceID, useState, kSCEntNetEthernet)[kSCPropNetEthernetMTU]);
}

TeskLibOptionalText TeskLibServiceMTU(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceMTUInDomain);
}

TeskLibOptionalText TeskLibServiceMACAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                     bool useState) {
    return optionalTextOf(entity(store, serviceID, useState, kSCEntNetEthernet)[kSCPropMACAddress]);
}

TeskLibOptionalText TeskLibServiceMACAddress(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceMACAddressInDomain);
}

TeskLibOptionalText TeskLibServicePPPIdleTimerInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                       bool useState) {
    return integerText(entity(store, serviceID, useState, kSCEntNetPPP)[kSCPropNetPPPDisconnectOnIdleTimer]);
}

TeskLibOptionalText TeskLibServicePPPIdleTimer(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServicePPPIdleTimerInDomain);
}

TeskLibOptionalText TeskLibServicePPPRemoteAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                           bool useState) {
    return optionalTextOf(entity(store, serviceID, useState, kSCEntNetPPP)[kSCPropNetPPPCommRemoteAddress]);
}

TeskLibOptionalText TeskLibServicePPPRemoteAddress(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServicePPPRemoteAddressInDomain);
}

TeskLibOptionalText TeskLibServicePPPAccountNameInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                         bool useState) {
    return optionalTextOf(entity(store, serviceID, useState, kSCEntNetPPP)[kSCPropNetPPPAuthName]);
}

TeskLibOptionalText TeskLibServicePPPAccountName(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServicePPPAccountNameInDomain);
}

std::optional<mac::Array> TeskLibServiceDNSServersInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                           bool useState) {
    Value servers = entity(store, serviceID, useState, kSCEntNetDNS)[kSCPropNetDNSServerAddresses];
    // An empty array is returned as such, not as absent, which is why TeskLibServiceDNSServers
    // tests for emptiness itself.
    if (!servers.isArray())
        return std::nullopt;
    return servers.arrayValue();
}

// Does not use bothDomains, because an empty State list would count as an answer there and hide
// the configured servers. The Setup result is returned as it is, so it may be empty or absent.
std::optional<mac::Array> TeskLibServiceDNSServers(const TeskLibStore& store, const std::string& serviceID) {
    auto state = TeskLibServiceDNSServersInDomain(store, serviceID, true);
    if (state && !state->empty())
        return state;
    return TeskLibServiceDNSServersInDomain(store, serviceID, false);
}

TeskLibOptionalText TeskLibServiceSubnetMaskInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                     bool useState) {
    return firstText(entity(store, serviceID, useState, kSCEntNetIPv4)[kSCPropNetIPv4SubnetMasks]);
}

TeskLibOptionalText TeskLibServiceSubnetMask(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceSubnetMaskInDomain);
}

TeskLibOptionalText TeskLibServiceRouterInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                 bool useState) {
    return optionalTextOf(entity(store, serviceID, useState, kSCEntNetIPv4)[kSCPropNetIPv4Router]);
}

TeskLibOptionalText TeskLibServiceRouter(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceRouterInDomain);
}

TeskLibOptionalText TeskLibServiceIPAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                    bool useState) {
    return firstText(entity(store, serviceID, useState, kSCEntNetIPv4)[kSCPropNetIPv4Addresses]);
}

TeskLibOptionalText TeskLibServiceIPAddress(const TeskLibStore& store, const std::string& serviceID) {
    return bothDomains(store, serviceID, TeskLibServiceIPAddressInDomain);
}

// Gives an empty dictionary when the type cannot be told. Otherwise every key is present and the
// values are text, apart from the nested DNS dictionary; what is unknown becomes an empty text or
// "0". The password and hardware address are left empty for every type.
Value TeskLibServiceWanSettings(const TeskLibStore& store, const std::string& serviceID) {
    auto type = TeskLibServiceWanType(store, serviceID);
    if (!type)
        return Value(mac::Dictionary{});
    Value out(mac::Dictionary{});
    out.set("Type", *type);
    out.set("Password", "");
    out.set("MacAddress", "");
    // Whole names are compared here, while the address block below tests only the prefix.
    // "StaticPPPoE" thus takes the login branch and still gets its fixed addresses, whereas plain
    // "Static" gets addresses and a blank login.
    if (*type == "Static" || *type == "DHCP") {
        out.set("Username", "");
        out.set("ServiceName", "");
        out.set("MaxIdleTime", "0");
        out.set("AutoReconnect", "false");
    } else {
        auto idle = TeskLibServicePPPIdleTimer(store, serviceID);
        out.set("Username", TeskLibServicePPPAccountName(store, serviceID).value_or(""));
        out.set("ServiceName", TeskLibServicePPPRemoteAddress(store, serviceID).value_or(""));
        out.set("MaxIdleTime", idle.value_or("0"));
        // Derived from the idle timer: "600" gives "true", while "0" or no timer gives "false".
        out.set("AutoReconnect", idle && *idle != "0" ? "true" : "false");
    }
    Value dns = Value::dictionary({{"Primary", ""}, {"Secondary", ""}});
    if (type->rfind("Static", 0) == 0) {
        out.set("IPAddress", TeskLibServiceIPAddress(store, serviceID).value_or(""));
        out.set("SubnetMask", TeskLibServiceSubnetMask(store, serviceID).value_or(""));
        out.set("Gateway", TeskLibServiceRouter(store, serviceID).value_or(""));
        auto servers = TeskLibServiceDNSServers(store, serviceID);
        // Only the first two servers are used; with a single one Secondary stays empty.
        if (servers && !servers->empty())
            dns.set("Primary", (*servers)[0].asString(""));
        if (servers && servers->size() >= 2)
            dns.set("Secondary", (*servers)[1].asString(""));
    } else {
        out.set("IPAddress", "");
        out.set("SubnetMask", "");
        out.set("Gateway", "");
    }
    out.set("DNS", dns);
    out.set("MTU", TeskLibServiceMTU(store, serviceID).value_or(""));
    return out;
}

// Sorts into local dictionaries first and copies them out at the end. Callers may pass null for
// results they do not want, and each dictionary they do pass is replaced, not added to. Wired and
// other split all services that have an interface entity; the active results are narrower
// selections of the same entries.
void TeskLibClassifyServices(const TeskLibStore& store, mac::Dictionary* wired, mac::Dictionary* other,
                             mac::Dictionary* active, mac::Dictionary* wiredPlain, mac::Dictionary* wiredWithSubtype,
                             mac::Dictionary* activeWired, mac::Dictionary* activeOther) {
    mac::Dictionary w, o, a, wp, ws, aw, ao;
    walkServiceOrder(store, [&](const std::string& id, const Value* iface) {
        if (!iface) {
            Value idValue(id);
            TeskLog(kTeskLogVerbose, "rejecting device %@ because it's de-activeated", &idValue);
            return;
        }
        const bool isWiredService = isWired(*iface);
        const std::string device = (*iface)[kSCPropNetInterfaceDeviceName].asString();
        // The link belongs to the device, not the service, so services sharing a device all read
        // the same value. Without a device name there is no link to ask for and the service is
        // inactive.
        bool linkActive =
            !device.empty() &&
            store.copyValue("State:/Network/Interface/" + device + "/Link")[kSCPropNetLinkActive].asBool(false);
        // Only the first service in order counts as active for a device. If two Ethernet services
        // share en0 and its link is up, the earlier one enters the active set and the later one is
        // refused here, though it still appears under wired or other.
        for (const auto& [otherID, seen] : a)
            if (sameDevice(seen, *iface))
                linkActive = false;
        if (isWiredService) {
            // The presence of a subtype entry decides, whatever its value.
            w[id] = *iface;
            ((*iface).contains(kSCPropNetInterfaceSubType) ? ws : wp)[id] = *iface;
        } else {
            o[id] = *iface;
        }
        if (linkActive) {
            a[id] = *iface;
            (isWiredService ? aw : ao)[id] = *iface;
        }
    });
    for (auto [out, value] : {std::pair{wired, &w},
                              {other, &o},
                              {active, &a},
                              {wiredPlain, &wp},
                              {wiredWithSubtype, &ws},
                              {activeWired, &aw},
                              {activeOther, &ao}})
        if (out)
            *out = *value;
}

mac::Array TeskLibWiredInterfacesInServiceOrder(const TeskLibStore& store) {
    mac::Array out;
    walkServiceOrder(store, [&](const std::string&, const Value* iface) {
        if (!iface || !isWired(*iface))
            return;
        // Keeps the first service of each device and type; the linear search leaves the service
        // order intact.
        for (const auto& seen : out)
            if (sameDevice(seen, *iface))
                return;
        out.push_back(*iface);
    });
    return out;
}

bool TeskLibHasBluetoothParent(const std::string& bsdName) {
    Value name(bsdName);
    TeskLog(kTeskLogVerbose, "bsdName = %@", &name);
    auto ancestors = registryAncestorsOfBSDName(bsdName);
    // No registry entry, or one without ancestors, is answered with true, so isWired leaves out
    // devices that cannot be traced.
    if (!ancestors)
        return true;
    if (ancestors->empty())
        return true;
    TeskLog(kTeskLogVerbose, "parentTree: ");
    bool has = false;
    for (const auto& ancestor : *ancestors) {
        Value ancestorName(ancestor);
        TeskLog(kTeskLogVerbose, " - %@", &ancestorName);
        std::string lower = ancestor;
        // Lower-casing makes the match independent of spelling, so "IOBluetoothHCIController" is
        // found. The unsigned char parameter matters because tolower is undefined for negative
        // values other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("bluetooth") != std::string::npos) {
            has = true;
            break;
        }
    }
    Value verdict(has ? "has" : "does not have");
    TeskLog(kTeskLogVerbose, "%@ %@ a bluetooth parent", &name, &verdict);
    return has;
}

// Compares the ancestor name exactly, and unlike the Bluetooth check answers false for a device
// that is not found.
bool TeskLibHasIOResourcesAncestor(const std::string& bsdName) {
    auto ancestors = registryAncestorsOfBSDName(bsdName);
    if (!ancestors)
        return false;
    return std::find(ancestors->begin(), ancestors->end(), "IOResources") != ancestors->end();
}

std::optional<NetworkInterface> TeskLibCopyInterfaceWithBSDName(const std::string& bsdName) {
    auto prefs = Preferences::create("TeskLib");
    if (!prefs || bsdName.empty())
        return std::nullopt;
    for (auto& service : prefs->allServices()) {
        auto iface = service.interface();
        if (!iface || iface->bsdName() != bsdName)
            continue;
        const std::string type = iface->interfaceType();
        // PPP and IPSec interfaces are passed over even when their device name matches, and the
        // search goes on to a later service that uses the device directly. If only such interfaces
        // match, the result is empty.
        if (type != kSCNetworkInterfaceTypePPP && type != kSCNetworkInterfaceTypeIPSec)
            return iface;
    }
    return std::nullopt;
}
