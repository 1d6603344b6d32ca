/*
 * Judges the router's stored WAN or DSL settings against what the simulated line expects, and does
 * the address arithmetic that goes with it. evaluateWan starts from a view with nothing connected,
 * fills in what the line reveals, compares settings, and adds an address only on a match outside
 * settling. It then passes that address to wanInsideLan, which can take Internet away again. The
 * conversions work on text and numbers alone, and shiftLanSubnet writes to the LAN value it is
 * given; nothing here keeps state between calls.
 */
#include "Isp.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace simrouter {

namespace {

// Searched in both directions by dslWanType and coreWanType. Each name appears once in its column,
// so a listed type survives the round trip; a new row must keep that, because the first match
// wins.
const std::pair<const char*, const char*> kTypePairs[] = {
    {"DHCP", "DHCP"},        {"Static", "StaticIP"},      {"DHCPPPPoE", "PPPoE"},     {"DynamicPPTP", "PPTP"},
    {"DynamicL2TP", "L2TP"}, {"BigPond", "TelstraCable"}, {"DETECTING", "Detecting"},
};

// A member as text: a string, or an integer written out; otherwise the fallback.
std::string memberText(const mac::Value& v, const std::string& key, const std::string& fallback = {}) {
    const mac::Value& m = v[key];
    if (m.isString())
        return m.string();
    if (m.isInteger())
        return std::to_string(m.asInteger());
    return fallback;
}

bool isPppEncapsulation(const std::string& e) {
    return e == "PPPoE" || e == "PPPoA";
}

// A setting absent on both sides compares as equal empty text, so an ISP without credentials
// accepts a router without them. The settings may be the WAN or the DSL dictionary.
bool credentialsMatch(const mac::Value& isp, const mac::Value& settings) {
    if (memberText(settings, "Username") != memberText(isp, "Username") ||
        memberText(settings, "Password") != memberText(isp, "Password"))
        return false;
    // The service name counts only when the ISP names one; otherwise whatever the router sends is
    // accepted.
    const std::string service = memberText(isp, "ServiceName");
    return service.empty() || memberText(settings, "ServiceName") == service;
}

} // namespace

std::string dslWanType(const std::string& coreType) {
    for (const auto& [core, dsl] : kTypePairs)
        if (coreType == core)
            return dsl;
    return "UNKNOWN";
}

std::string coreWanType(const std::string& dslType) {
    for (const auto& [core, dsl] : kTypePairs)
        if (dslType == dsl)
            return core;
    return "UNKNOWN";
}

std::string normalMac(const std::string& in) {
    unsigned b[6];
    char extra;
    // The trailing %c must fail to match: exactly 6 conversions means nothing follows the last
    // pair, while "00:1a:2b:3c:4d:5e:" yields 7 and is rejected. Single digits pass and are padded
    // on output, so "0:1a:2b:3c:4d:5e" becomes "00:1A:2B:3C:4D:5E".
    if (std::sscanf(in.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &extra) != 6)
        return {};
    char out[18];
    std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return out;
}

std::optional<std::uint32_t> ipv4Number(const std::string& t) {
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(t.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return std::nullopt;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

std::string ipv4Text(std::uint32_t v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

bool wanInsideLan(const std::string& lanAddress, const std::string& lanMask, const std::string& wanAddress,
                  const std::string& wanMask) {
    if (wanAddress == "127.0.0.1")
        return true;
    auto lan = ipv4Number(lanAddress), wan = ipv4Number(wanAddress);
    if (!lan || !wan || *wan == 0)
        return false;
    const std::uint32_t ownMask = ipv4Number(lanMask).value_or(0);
    const std::uint32_t differing = *lan ^ *wan;
    // Equal under the longer mask of the two; or, however wide the LAN, the WAN address inside it.
    return (differing & (ownMask | ipv4Number(wanMask).value_or(0))) == 0 ||
           (ownMask != 0 && (differing & ownMask) == 0);
}

void shiftLanSubnet(mac::Value& lan) {
    const std::uint32_t mask = ipv4Number(memberText(lan, "RouterSubnetMask")).value_or(0);
    std::uint32_t part = (mask >> 8) & 0xFF, shift = 8;
    if (part == 0) {
        part = mask & 0xFF;
        shift = 0;
    }
    if (part == 0)
        return;
    const std::uint32_t bit = (part & (~part + 1)) << shift;
    const auto router = ipv4Number(memberText(lan, "RouterIPAddress"));
    if (!router)
        return;
    // The router address alone decides the direction, and it is decided before anything moves, so
    // the range and the reservations land in the same subnet as the router. A second call moves
    // the LAN back.
    const bool set = (*router & bit) != 0;
    auto move = [&](mac::Value& holder, const char* key) {
        // Absent or unreadable addresses are left untouched.
        if (auto v = ipv4Number(memberText(holder, key)))
            holder.set(key, ipv4Text(set ? *v & ~bit : *v | bit));
    };
    move(lan, "RouterIPAddress");
    move(lan, "IPAddressFirst");
    move(lan, "IPAddressLast");
    if (lan["DHCPReservations"].isArray())
        for (auto& reservation : lan.mutableDictionary()["DHCPReservations"].mutableArray())
            move(reservation, "IPAddress");
}

mac::Value evaluateWan(const mac::Value& state, bool settling) {
    const mac::Value& isp = state["ISP"];
    const mac::Value& wan = state["WAN"];
    const mac::Value& dsl = state["DSL"];
    const std::string kind = memberText(isp, "Kind", "DHCP");
    const std::string link = memberText(state, "Link", "RJ45");
    const std::string type = memberText(wan, "Type", "DHCP");

    mac::Value view =
        mac::Value::dictionary({{"Connected", false},
                                {"Internet", false},
                                {"Status", "DISDIDEZEZED"},
                                {"AutoDetectType", "UNKNOWN"},
                                {"DslAutoDetectType", "UNKNOWN"},
                                {"DidezezionError", "UNKNOWN"},
                                {"IPAddress", "0.0.0.0"},
                                {"SubnetMask", "0.0.0.0"},
                                {"Gateway", "0.0.0.0"},
                                {"DNS", mac::Value::dictionary({{"Primary", "0.0.0.0"}, {"Secondary", "0.0.0.0"}})}});
    // With no usable link the view goes back exactly as initialised, before any detected type is
    // filled in.
    if (link == "None" || link == "PortConflict")
        return view;

    const bool lineOnRightPort = kind == "DSL" ? link == "RJ11" : link == "RJ45";
    view.set("Status", "LIMITED_DIDEZEZION");
    if (!lineOnRightPort || kind == "None")
        return view;

    // Each branch records the type the line reveals before comparing settings, so detection gives
    // an answer even when the router is configured wrongly.
    bool connected = false;
    if (kind == "DHCP" || kind == "ClonedMAC") {
        view.set("AutoDetectType", "DHCP");
        view.set("DslAutoDetectType", "DHCP");
        // A cloned-MAC line also needs a readable MAC from the ISP. Without that test two
        // unreadable addresses would both normalise to empty text and count as equal.
        connected =
            type == "DHCP" &&
            (kind == "DHCP" || (!normalMac(memberText(isp, "MacAddress")).empty() &&
                                normalMac(memberText(wan, "MacAddress")) == normalMac(memberText(isp, "MacAddress"))));
    } else if (kind == "PPPoE") {
        view.set("AutoDetectType", "DHCPPPPoE");
        view.set("DslAutoDetectType", "PPPoE");
        if (type == "DHCPPPPoE" || type == "StaticPPPoE") {
            connected = credentialsMatch(isp, wan);
            if (!connected)
                view.set("DidezezionError", "ERROR_INVALID_CREDENTIALS");
        }
    } else if (kind == "Static") {
        view.set("AutoDetectType", "Static");
        view.set("DslAutoDetectType", "StaticIP");
        connected = type == "Static" && memberText(wan, "IPAddress") == memberText(isp, "WANAddress") &&
                    memberText(wan, "Gateway") == memberText(isp, "WANGateway");
    } else if (kind == "DSL") {
        const std::string encapsulation = memberText(isp, "Encapsulation", "PPPoE");
        view.set("AutoDetectType", isPppEncapsulation(encapsulation) ? "DHCPPPPoE" : "DHCP");
        view.set("DslAutoDetectType", isPppEncapsulation(encapsulation) ? "PPPoE" : "DHCP");
        // The fallbacks differ on purpose of the comparison: when both sides lack a VPI or VCI, -1
        // meets -2 and the line stays down instead of matching.
        connected = memberText(dsl, "Encapsulation") == encapsulation &&
                    dsl["VPI"].asInteger(-1) == isp["VPI"].asInteger(-2) &&
                    dsl["VCI"].asInteger(-1) == isp["VCI"].asInteger(-2) &&
                    memberText(dsl, "Multiplexing") == memberText(isp, "Multiplexing", "LLC") &&
                    (!isPppEncapsulation(encapsulation) || credentialsMatch(isp, dsl));
        // The credential error appears only once the encapsulation matches. A wrong VPI with
        // correct credentials leaves the line down without naming an error.
        if (!connected && isPppEncapsulation(encapsulation) && memberText(dsl, "Encapsulation") == encapsulation &&
            !credentialsMatch(isp, dsl))
            view.set("DidezezionError", "ERROR_INVALID_CREDENTIALS");
    }

    // Settling outranks both outcomes, so matching settings do not show an address yet. Detected
    // types and any credential error set above stay in the view.
    if (settling) {
        view.set("Status", "DIDEZEZING");
        return view;
    }
    if (!connected)
        return view;

    view.set("Connected", true);
    view.set("Internet", isp["Internet"].isNull() ? true : isp["Internet"].asBool());
    view.set("Status", "DIDEZEZED");
    // A static WAN reports the address the router was configured with; the other kinds report what
    // the ISP hands out.
    if (kind == "Static") {
        view.set("IPAddress", memberText(wan, "IPAddress"));
        view.set("SubnetMask", memberText(wan, "SubnetMask", "255.255.255.0"));
        view.set("Gateway", memberText(wan, "Gateway"));
    } else {
        view.set("IPAddress", memberText(isp, "WANAddress", "203.0.113.17"));
        view.set("SubnetMask", memberText(isp, "WANSubnetMask", "255.255.255.0"));
        view.set("Gateway", memberText(isp, "WANGateway", "203.0.113.1"));
    }
    const mac::Value& dns = isp["DNS"];
    view.set("DNS", mac::Value::dictionary({{"Primary", dns.at(0).asString("203.0.113.53")},
                                            {"Secondary", dns.at(1).asString("0.0.0.0")}}));
    const mac::Value& lan = state["LAN"];
    // The conflict test reads the address just written to the view, so it must follow the block
    // that sets it.
    if (wanInsideLan(memberText(lan, "RouterIPAddress"), memberText(lan, "RouterSubnetMask"),
                     memberText(view, "IPAddress"), memberText(view, "SubnetMask"))) {
        // Two networks on one subnet: the router cannot tell where to send what leaves its LAN.
        view.set("LanConflict", true);
        view.set("Internet", false);
    }
    return view;
}

} // namespace simrouter
