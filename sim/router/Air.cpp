/*
 * Derives the list of visible wireless networks from a router's state. airNetworks walks the
 * radios, adds a record for each one that is enabled and named, and remembers the first 2.4 GHz
 * radio among them. The guest record comes last because it borrows that radio's address and
 * channel. airSecurity reduces a radio's security settings to the short label used in its record.
 */
#include "Air.h"

#include <cstdint>
#include <cstdio>

namespace simrouter {

using mac::Value;

namespace {

// The guest network's BSSID: the radio's address as a locally administered one.
std::string guestBssid(const std::string& radioMac) {
    unsigned first = 0;
    // An address that does not start with a hex digit pair is returned unchanged.
    if (radioMac.size() < 2 || std::sscanf(radioMac.c_str(), "%2x", &first) != 1)
        return radioMac;
    char head[3];
    // Bit 0x02 of the first octet marks a locally administered address, so A4 becomes A6 and 00
    // becomes 02; the rest of the address is kept.
    std::snprintf(head, sizeof head, "%02X", (first | 0x02) & 0xFF);
    return head + radioMac.substr(2);
}

} // namespace

std::string airSecurity(const Value& security) {
    if (!security["Enabled"].asBool(false))
        return "Open";
    const std::string type = security["Type"].asString();
    // These prefixes must be tested before plain WPA, which they also begin with. A WPA-AUTO type
    // is therefore shown as WPA2.
    if (type.rfind("WPA2", 0) == 0 || type.rfind("WPA-AUTO", 0) == 0)
        return "WPA2";
    if (type.rfind("WPA", 0) == 0)
        return "WPA";
    if (type.rfind("WEP", 0) == 0)
        return "WEP";
    // An enabled radio whose type matches no prefix is also reported as open.
    return "Open";
}

Value airNetworks(const Value& state, const std::string& lanName, bool guestNetwork) {
    const std::string router = state["LAN"]["RouterIPAddress"].asString();
    const bool dhcp = state["LAN"]["DHCPServerEnabled"].asBool(true);
    const std::int64_t strongest = state["Air"]["RSSI"].asInteger(-45);
    Value networks(mac::Array{});
    const Value* guestRadio = nullptr; // the first 2.4 GHz radio on the air carries the guest network
    std::int64_t guestChannel = 6;
    for (const auto& radio : state["Radios"].arrayValue()) {
        const Value& settings = radio["Settings"];
        // A radio skipped here can't carry the guest network either.
        if (!settings["Enabled"].asBool(false) || settings["SSID"].asString().empty())
            continue;
        // Any frequency other than 5 is treated as 2.4 GHz.
        const bool fiveGHz = radio["Frequency"].asInteger(2) == 5;
        const std::int64_t channel = settings["Channel"].asInteger(0);
        // Channel 0 is replaced by a fixed one, 36 on 5 GHz and 6 otherwise. With the default
        // signal of -45, a 5 GHz radio is listed at -52.
        Value n = Value::dictionary({{"SSID", settings["SSID"].asString()},
                                     {"BSSID", settings["MacAddress"].asString()},
                                     {"Security", airSecurity(radio["Security"])},
                                     {"RSSI", fiveGHz ? strongest - 7 : strongest},
                                     {"Channel", channel != 0 ? channel
                                                 : fiveGHz    ? 36
                                                              : 6},
                                     {"Band", fiveGHz ? 5 : 2},
                                     {"Router", router},
                                     {"DHCP", dhcp},
                                     {"LAN", lanName}});
        if (n["Security"].asString() != "Open")
            n.set("Password", radio["Security"]["Key"].asString());
        if (!settings["SSIDBroadcast"].asBool(true))
            n.set("Hidden", true);
        if (!guestRadio && !fiveGHz) {
            guestRadio = &radio;
            // Taken from the finished record, so a channel of 0 has already become 6.
            guestChannel = n["Channel"].asInteger();
        }
        networks.append(std::move(n));
    }
    const Value& guest = state["Guest"];
    // The guest network needs the caller's flag, its own enabled setting, a name and a 2.4 GHz
    // radio on the air; with only 5 GHz radios enabled there is no guest record.
    if (guestNetwork && guestRadio && guest["Enabled"].asBool(false) && !guest["SSID"].asString().empty()) {
        const std::string password = guest["Password"].asString();
        Value n = Value::dictionary({{"SSID", guest["SSID"].asString()},
                                     {"BSSID", guestBssid((*guestRadio)["Settings"]["MacAddress"].asString())},
                                     {"Security", password.empty() ? "Open" : "WPA2"},
                                     {"RSSI", strongest},
                                     {"Channel", guestChannel},
                                     {"Band", 2},
                                     {"Router", router},
                                     {"DHCP", dhcp},
                                     {"LAN", lanName},
                                     {"Guest", true}});
        if (!password.empty())
            n.set("Password", password);
        networks.append(std::move(n));
    }
    return networks;
}

} // namespace simrouter
