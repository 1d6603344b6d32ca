// Handlers of the core namespace and the DSL-router extension.

#include "Isp.h"
#include "Methods.h"

#include <cstdio>

namespace simrouter {

namespace member {

// Booleans come out as "true" or "false", so a handler that compares with "true" accepts a real
// boolean and the text alike. Null and other kinds of value give the fallback.
std::string text(const mac::Value& v, const std::string& key, const std::string& fallback) {
    const mac::Value& m = v[key];
    if (m.isString())
        return m.string();
    if (m.isInteger())
        return std::to_string(m.asInteger());
    if (m.isBool())
        return m.asBool() ? "true" : "false";
    return fallback;
}

// Empty text passes unless allowEmpty is false, which lets callers check optional members without
// first asking whether the request carries them. As in ipv4Number, a fifth conversion means
// trailing text and fails.
bool isIPv4(const std::string& t, bool allowEmpty) {
    if (t.empty())
        return allowEmpty;
    unsigned a, b, c, d;
    char extra;
    return std::sscanf(t.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) == 4 && a < 256 && b < 256 && c < 256 &&
           d < 256;
}

// Members absent from the request keep their value in the target, which makes updates partial. A
// member that is present but empty still overwrites.
void copy(mac::Value& target, const mac::Value& in, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (const mac::Value* v = in.find(k))
            target.set(k, *v);
}

mac::Array items(const mac::Value& v) {
    return v.isArray() ? v.arrayValue() : mac::Array{};
}

} // namespace member

void answerOnly(RouterModel&, const mac::Value&, MethodOutcome&) {}

namespace {

using member::text;

const char* const kEncapsulations[] = {"BridgeOnly", "PPPoA", "PPPoE", "RFC2684Bridged", "RFC2684Routed", "IPoA"};

std::string ipOrZero(const std::string& t) {
    return t.empty() ? "0.0.0.0" : t;
}

bool isMaskText(const std::string& t) {
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(t.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    std::uint32_t m = (a << 24) | (b << 16) | (c << 8) | d;
    return m != 0 && (~m & (~m + 1)) == 0; // ones contiguous from the top bit
}

// A configured list replaces the default five entirely. The names are core types; wanInfo
// translates them for the DSL extension.
mac::Value supportedCoreTypes(const RouterModel& r) {
    const mac::Value& t = r.state()["WAN"]["SupportedTypes"];
    return t.isArray() ? t : mac::Value::array({"DHCP", "Static", "DHCPPPPoE", "DynamicPPTP", "DynamicL2TP"});
}

bool supportsType(const RouterModel& r, const std::string& type) {
    const mac::Value types = supportedCoreTypes(r);
    for (const auto& t : types.arrayValue())
        if (t.asString() == type)
            return true;
    return false;
}

// The WAN settings as GetWanSettings and GetWANSettings answer them: a dynamic WAN shows the address
// the ISP gave it, or none.
mac::Value wanSettingsView(const RouterModel& r) {
    // Works on a separate value, so the addresses filled in for the answer do not become stored
    // settings.
    mac::Value wan = r.state()["WAN"];
    const mac::Value& view = r.wanView();
    const std::string type = text(wan, "Type", "DHCP");
    if (type != "Static") {
        wan.set("IPAddress", view["IPAddress"]);
        wan.set("SubnetMask", view["SubnetMask"]);
        wan.set("Gateway", view["Gateway"]);
        // Without a connection the configured DNS servers remain in the answer, while the
        // addresses above already show the view's zeros.
        if (view["Connected"].asBool())
            wan.set("DNS", view["DNS"]);
    }
    for (const char* k : {"IPAddress", "SubnetMask", "Gateway", "ServerIP"})
        wan.set(k, ipOrZero(text(wan, k)));
    mac::Value dns = wan["DNS"];
    dns.set("Primary", ipOrZero(text(dns, "Primary")));
    dns.set("Secondary", ipOrZero(text(dns, "Secondary")));
    wan.set("DNS", dns);
    wan.set("WANType", dslWanType(type));
    return wan;
}

// Members a WAN update carries, common to both namespaces.
bool applyWanUpdate(RouterModel& r, const mac::Value& in, const std::string& type, const char* dnsMember,
                    MethodOutcome& out) {
    // The checks come before the first write, so a rejected request leaves the WAN as it was. A
    // DSL type without a core counterpart arrives here as "UNKNOWN" and normally fails this test,
    // since the default list does not hold it.
    if (!supportsType(r, type)) {
        out.result = "ERROR_BAD_WANTYPE";
        return false;
    }
    // Absent and empty addresses both pass, because isIPv4 allows empty text by default. An empty
    // one is then copied and clears the stored address.
    for (const char* k : {"IPAddress", "SubnetMask", "Gateway", "ServerIP"})
        if (!member::isIPv4(text(in, k))) {
            out.result = "ERROR_BAD_IP_ADDRESS";
            return false;
        }
    if (in.contains("MacAddress") && normalMac(text(in, "MacAddress")).empty()) {
        out.result = "ERROR";
        return false;
    }
    mac::Value& wan = r.mutableState().mutableDictionary()["WAN"];
    wan.set("Type", type);
    member::copy(wan, in,
                 {"Username", "Password", "MaxIdleTime", "MTU", "ServiceName", "AutoReconnect", "IPAddress",
                  "SubnetMask", "Gateway", "KeepAlive", "AutoDHCP", "ServerIP"});
    // Stored in normalised form, which is why MacAddress is not in the copy list above.
    if (in.contains("MacAddress"))
        wan.set("MacAddress", normalMac(text(in, "MacAddress")));
    // The DNS block is replaced as a whole, unlike the other members: a request that gives only
    // Primary drops a stored Secondary. The member name is a parameter because the two namespaces
    // call it differently, "DNS" and "DNSSettings".
    if (const mac::Value* dns = in.find(dnsMember)) {
        mac::Value copy = mac::Value(mac::Dictionary{});
        member::copy(copy, *dns, {"Primary", "Secondary", "Tertiary"});
        wan.set("DNS", copy);
    }
    r.startSettling();
    return true;
}

// ---- core

void getDeviceSettings(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    mac::Array actions;
    for (const auto& a : r.soapActions())
        actions.emplace_back(a);
    out.reply.set("SOAPActions", mac::Value(std::move(actions)));
}

void setDeviceSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // An empty password is refused before anything is written, so a device name in the same
    // request is not applied either. A request without the member leaves the password alone.
    if (in.contains("AdminPassword") && text(in, "AdminPassword").empty()) {
        out.result = "ERROR";
        return;
    }
    if (in.contains("DeviceName"))
        r.mutableState().mutableDictionary()["Identity"].set("DeviceName", text(in, "DeviceName"));
    if (in.contains("AdminPassword"))
        r.mutableState().set("AdminPassword", text(in, "AdminPassword"));
}

void setDeviceSettings2(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    mac::Value& identity = r.mutableState().mutableDictionary()["Identity"];
    const std::string locale = text(in, "Locale");
    if (!locale.empty()) {
        // The locale must be one the router lists. An empty or absent locale skips this check and
        // keeps the current one.
        bool known = false;
        for (const auto& l : identity["SupportedLocales"].arrayValue())
            known = known || l.asString() == locale;
        if (!known) {
            out.result = "ERROR";
            return;
        }
    }
    if (in.contains("TimeZone") && text(in, "TimeZone").empty()) {
        out.result = "ERROR";
        return;
    }
    // Refused only when the state explicitly says that DST is unsupported; without that entry,
    // automatic adjustment is accepted.
    if (text(in, "AutoAdjustDST") == "true" && r.state()["DSTSupported"].isBool() &&
        !r.state()["DSTSupported"].asBool()) {
        out.result = "ERROR_TIMEZONE_NOT_SUPPORTED";
        return;
    }
    // Nothing is written until the checks above have passed. Locale is set apart from this list so
    // that an empty one does not erase the stored value.
    member::copy(identity, in, {"TimeZone", "AutoAdjustDST", "SSL"});
    if (!locale.empty())
        identity.set("Locale", locale);
}

void isDeviceReady(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    auto& c = r.counters();
    // Each call uses up one pending refusal: with notReady at 2, two calls answer ERROR and the
    // third leaves the result alone.
    if (c.notReady > 0) {
        --c.notReady;
        out.result = "ERROR";
    }
}

void reboot(RouterModel&, const mac::Value&, MethodOutcome& out) {
    out.result = "REBOOT";
}

// Serves both namespaces. The DSL form translates the type names, takes the DSL detection result
// and calls the status WANStatus; status and error values are the same in both.
void wanInfo(RouterModel& r, MethodOutcome& out, bool dsl) {
    const mac::Value& view = r.wanView();
    mac::Array types;
    const mac::Value supported = supportedCoreTypes(r);
    for (const auto& t : supported.arrayValue())
        types.emplace_back(dsl ? dslWanType(t.asString()) : t.asString());
    out.reply.set("SupportedTypes", mac::Value(std::move(types)));
    out.reply.set("AutoDetectType", view[dsl ? "DslAutoDetectType" : "AutoDetectType"]);
    out.reply.set(dsl ? "WANStatus" : "Status", view["Status"]);
    out.reply.set("DidezezionError", view["DidezezionError"]);
    // Settling is measured in polls, not time: each answer from either namespace uses up one.
    // Other methods that read the view, such as getWanSettings, leave the count alone, so a client
    // has to poll the WAN info to get past settling.
    if (r.counters().settle > 0)
        --r.counters().settle;
}

void getWanInfo(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    wanInfo(r, out, false);
}
void getDslWanInfo(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    wanInfo(r, out, true);
}

void getWanSettings(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    out.reply.set("Wan", wanSettingsView(r));
}

void setWanSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    applyWanUpdate(r, in, text(in, "Type"), "DNS", out);
}

void setDslWanSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // The type is translated to its core name first, because the state stores core types and
    // applyWanUpdate checks against them.
    applyWanUpdate(r, in, coreWanType(text(in, "WANType")), "DNSSettings", out);
}

void setRouterLanSettings2(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string address = text(in, "RouterIPAddress");
    // The router address is mandatory, while the ends of the DHCP range may be empty or absent.
    if (!member::isIPv4(address, false) || !member::isIPv4(text(in, "IPAddressFirst")) ||
        !member::isIPv4(text(in, "IPAddressLast"))) {
        out.result = "ERROR_BAD_IP_ADDRESS";
        return;
    }
    if (!isMaskText(text(in, "RouterSubnetMask"))) {
        out.result = "ERROR_BAD_SUBNET";
        return;
    }
    // Taken before the copy below overwrites it; the comparison and noteAddressChange both need
    // the old address.
    const std::string previous = r.lanAddress();
    mac::Value& lan = r.mutableState().mutableDictionary()["LAN"];
    member::copy(
        lan, in,
        {"RouterIPAddress", "RouterSubnetMask", "DHCPServerEnabled", "IPAddressFirst", "IPAddressLast", "LeaseTime"});
    // The given list replaces the stored one, and an empty element clears it, since items turns
    // anything that is not an array into an empty array.
    if (in.contains("DHCPReservations"))
        lan.set("DHCPReservations", mac::Value(member::items(in["DHCPReservations"])));
    // The comparison is textual. When the address stays the same, the other LAN settings apply
    // without a restart.
    if (address != previous) {
        r.noteAddressChange(previous);
        r.mutableState().mutableDictionary()["Identity"].set("PresentationURL", "http://" + address + "/");
        out.result = "REBOOT"; // a router takes a new LAN address only by restarting
    }
}

// Returns a pointer into the router's state, or null when no radio has that id. Writes through it
// change the radio directly, so it must not be kept across a change to the Radios array.
mac::Value* findRadio(RouterModel& r, const std::string& id) {
    mac::Value& radios = r.mutableState().mutableDictionary()["Radios"];
    if (!radios.isArray())
        return nullptr;
    for (auto& radio : radios.mutableArray())
        if (text(radio, "RadioID") == id)
            return &radio;
    return nullptr;
}

void getRadio(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    mac::Value* radio = findRadio(r, text(in, "RadioID"));
    if (!radio) {
        out.result = "ERROR_BAD_RADIOID";
        return;
    }
    // The whole radio goes into the reply, settings and security together, which is why one
    // handler can serve both GetWLanRadioSettings and GetWLanRadioSecurity.
    out.reply.set("Radio", *radio);
}

void setWLanRadioSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    mac::Value* radio = findRadio(r, text(in, "RadioID"));
    if (!radio) {
        out.result = "ERROR_BAD_RADIOID";
        return;
    }
    // An SSID, when given, must be 1 to 32 bytes long; a request without one changes the other
    // settings and keeps the name.
    if (in.contains("SSID") && (text(in, "SSID").empty() || text(in, "SSID").size() > 32)) {
        out.result = "ERROR_BAD_SSID";
        return;
    }
    member::copy(radio->mutableDictionary()["Settings"], in,
                 {"Enabled", "Mode", "SSID", "SSIDBroadcast", "ChannelWidth", "Channel", "SecondaryChannel", "QoS"});
}

void setWLanRadioSecurity(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    mac::Value* radio = findRadio(r, text(in, "RadioID"));
    if (!radio) {
        out.result = "ERROR_BAD_RADIOID";
        return;
    }
    // The request's "Enabled" here belongs to Security, separate from the "Enabled" in the radio's
    // Settings.
    member::copy(radio->mutableDictionary()["Security"], in,
                 {"Enabled", "Type", "Encryption", "Key", "KeyRenewal", "RadiusIP1", "RadiusPort1", "RadiusSecret1",
                  "RadiusIP2", "RadiusPort2", "RadiusSecret2"});
}

void restoreFactoryDefaults(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    // Read before the reset, since the factory settings may bring a different LAN address.
    const std::string previous = r.lanAddress();
    r.restoreFactorySettings();
    if (r.lanAddress() != previous)
        r.noteAddressChange(previous);
    // Clears pending detections, refusals and firmware steps. It comes before startSettling
    // because the settle count lives in these counters, and a later reset would wipe any count
    // started there.
    r.counters() = RouterModel::Counters{};
    r.startSettling();
    out.result = "REBOOT";
}

void renewWan(RouterModel& r, const mac::Value&, MethodOutcome&) {
    r.startSettling();
}

void firmwareUpload(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string image = text(in, "Base64Image");
    if (image.empty()) {
        out.result = "ERROR";
        return;
    }
    mac::Value& firmware = r.mutableState().mutableDictionary()["Firmware"];
    // Base64 carries 3 bytes in each 4 characters, so 1000 characters count as 750 bytes. Dividing
    // first drops an incomplete last group, and padding is counted as data.
    firmware.set("UploadedBytes", static_cast<long long>(image.size() / 4 * 3));
    const std::string version = text(firmware, "UploadVersion");
    // The image itself is not examined: the version the router reports afterwards comes from
    // UploadVersion in the state, and without it the old version stays.
    if (!version.empty())
        r.mutableState().mutableDictionary()["Identity"].set("FirmwareVersion", version);
    out.result = "REBOOT";
}

// ---- DSL router

void getWanDidezezionInfo(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    auto& c = r.counters();
    // While polls remain, the answer is "Detecting" whatever is plugged in. With the default of
    // one poll, the first call after a start says so and the second gives the link.
    if (c.detect > 0) {
        --c.detect;
        out.reply.set("DidezezionType", "Detecting");
        return;
    }
    const std::string link = text(r.state(), "Link", "RJ45");
    const char* type = link == "RJ11"           ? "RJ_11"
                       : link == "RJ45"         ? "RJ_45"
                       : link == "None"         ? "Disconnected"
                       : link == "PortConflict" ? "PortConflict"
                                                : "UNKNOWN";
    out.reply.set("DidezezionType", type);
}

void startWanDidezezionDetection(RouterModel& r, const mac::Value&, MethodOutcome&) {
    // Only the count is set here; getWanDidezezionInfo runs it down. Starting again restarts the
    // count, and 0 polls give the link at once.
    r.counters().detect = static_cast<int>(r.state()["Detection"]["DetectingPolls"].asInteger(1));
}

void getDslSettings(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    // A separate value again, so the live addresses from the view appear in the answer without
    // entering the stored DSL settings.
    mac::Value dsl = r.state()["DSL"];
    const mac::Value& view = r.wanView();
    dsl.set("IPAddress", view["IPAddress"]);
    dsl.set("SubnetMask", view["SubnetMask"]);
    dsl.set("Gateway", view["Gateway"]);
    dsl.set("DNS", view["DNS"]);
    // A DSL line without its own MAC shows that of the WAN, or zeros when the WAN has none stored.
    if (text(dsl, "MacAddress").empty())
        dsl.set("MacAddress", text(r.state()["WAN"], "MacAddress", "00:00:00:00:00:00"));
    out.reply.set("Dsl", dsl);
}

void setDslSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string encapsulation = text(in, "Encapsulation");
    bool known = false;
    for (const char* e : kEncapsulations)
        known = known || encapsulation == e;
    const std::string mux = text(in, "Multiplexing");
    // The fallback of -1 lies outside both ranges, so a request without a usable VPI or VCI is
    // rejected by the same test as one out of range. VPI may be 0 to 255 and VCI 0 to 65535.
    const auto vpi = in["VPI"].asInteger(-1), vci = in["VCI"].asInteger(-1);
    if (!known || (mux != "LLC" && mux != "VC") || vpi < 0 || vpi > 255 || vci < 0 || vci > 65535) {
        out.result = "ERROR";
        return;
    }
    mac::Value& dsl = r.mutableState().mutableDictionary()["DSL"];
    // Partial update: the four checked members are bound to be present, and the rest keep their
    // stored value when the request omits them.
    member::copy(dsl, in,
                 {"Encapsulation", "Multiplexing", "QoSType", "PCR", "SCR", "AutoDetect", "VPI", "VCI", "Modulation",
                  "Username", "Password", "ServiceName", "MaxIdleTime", "AutoReconnect", "AutoDHCP", "IPAddress",
                  "SubnetMask", "Gateway", "MTU"});
    if (const mac::Value* dns = in.find("DNSSettings"))
        dsl.set("DNS", *dns);
    r.startSettling();
}

void setPppCredentials(RouterModel& r, const mac::Value& in, MethodOutcome&) {
    member::copy(r.mutableState().mutableDictionary()["DSL"], in, {"Username", "Password"});
    r.startSettling();
}

// The credentials go into the DSL settings at once, but the line is not settled yet. That happens
// in finishPppDetection, if the detection succeeds.
void startPppDetection(RouterModel& r, const mac::Value& in, MethodOutcome&) {
    member::copy(r.mutableState().mutableDictionary()["DSL"], in, {"Username", "Password"});
    r.counters().ppp = static_cast<int>(r.state()["PPPDetection"]["DetectingPolls"].asInteger(2));
}

// The detection tries the line's settings with the credentials it was given.
void finishPppDetection(RouterModel& r) {
    const mac::Value isp = r.state()["ISP"];
    // Detection can succeed only on a DSL line, and the ISP can be set to make it fail. Every
    // early return leaves the DSL settings untouched, and the client still sees the detection end
    // as "Idle".
    if (text(isp, "Kind") != "DSL" || (isp.contains("PPPDetectionFinds") && !isp["PPPDetectionFinds"].asBool()))
        return;
    mac::Value& dsl = r.mutableState().mutableDictionary()["DSL"];
    const std::string encapsulation = text(isp, "Encapsulation", "PPPoE");
    const bool ppp = encapsulation == "PPPoE" || encapsulation == "PPPoA";
    // Wrong credentials end the detection without a result. Encapsulations without PPP have none
    // to check.
    if (ppp && (text(dsl, "Username") != text(isp, "Username") || text(dsl, "Password") != text(isp, "Password")))
        return;
    // These are the values evaluateWan compares, so after a successful detection the line matches
    // them, provided the ISP defines a VPI and a VCI and any service name agrees.
    dsl.set("Encapsulation", encapsulation);
    dsl.set("VPI", isp["VPI"]);
    dsl.set("VCI", isp["VCI"]);
    dsl.set("Multiplexing", text(isp, "Multiplexing", "LLC"));
    r.startSettling();
}

void getPppDetectionStatus(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    auto& c = r.counters();
    // The counter has three stages: above 0 counts the remaining "Detecting" answers, 0 means the
    // detection is due to finish, and -1 means it has been dealt with. From the default 2, two
    // polls say "Detecting" and the third finishes and says "Idle".
    if (c.ppp > 0) {
        --c.ppp;
        out.reply.set("StatusPPP", "Detecting");
        return;
    }
    if (c.ppp == 0) {
        finishPppDetection(r);
        // Marks the detection as done, so that later polls do not overwrite DSL settings the user
        // may have changed since.
        c.ppp = -1;
    }
    out.reply.set("StatusPPP", "Idle");
}

} // namespace

// Built on the first call and shared afterwards. Key and name together identify a method:
// GetWanInfo stands under both keys with different handlers. Methods that need no work of their
// own point to answerOnly.
const std::vector<MethodEntry>& coreMethods() {
    static const std::vector<MethodEntry> table = {
        {"HNAP1", "GetDeviceSettings", getDeviceSettings},
        {"HNAP1", "GetDeviceSettings2", answerOnly},
        {"HNAP1", "SetDeviceSettings", setDeviceSettings},
        {"HNAP1", "SetDeviceSettings2", setDeviceSettings2},
        {"HNAP1", "IsDeviceReady", isDeviceReady},
        {"HNAP1", "Reboot", reboot},
        {"HNAP1", "GetWanInfo", getWanInfo},
        {"HNAP1", "GetWanInfo2", getWanInfo},
        {"HNAP1", "GetWanSettings", getWanSettings},
        {"HNAP1", "SetWanSettings", setWanSettings},
        {"HNAP1", "GetRouterLanSettings2", answerOnly},
        {"HNAP1", "SetRouterLanSettings2", setRouterLanSettings2},
        {"HNAP1", "GetWLanRadios", answerOnly},
        {"HNAP1", "GetWLanRadioSettings", getRadio},
        {"HNAP1", "SetWLanRadioSettings", setWLanRadioSettings},
        {"HNAP1", "GetWLanRadioSecurity", getRadio},
        {"HNAP1", "SetWLanRadioSecurity", setWLanRadioSecurity},
        {"HNAP1", "RestoreFactoryDefaults", restoreFactoryDefaults},
        {"HNAP1", "RenewWanDidezezion", renewWan},
        {"HNAP1", "GetDidezezedDevices", answerOnly},
        {"HNAP1", "GetFirmwareSettings", answerOnly},
        {"HNAP1", "FirmwareUpload", firmwareUpload},
        {"DSLRouter", "GetWANDidezezionInfo", getWanDidezezionInfo},
        {"DSLRouter", "StartWANDidezezionDetection", startWanDidezezionDetection},
        {"DSLRouter", "GetWanInfo", getDslWanInfo},
        {"DSLRouter", "GetWANSettings", getWanSettings},
        {"DSLRouter", "SetWANSettings", setDslWanSettings},
        {"DSLRouter", "GetDSLSettings", getDslSettings},
        {"DSLRouter", "SetDSLSettings", setDslSettings},
        {"DSLRouter", "SetPPPCredentials", setPppCredentials},
        {"DSLRouter", "StartPPPDetection", startPppDetection},
        {"DSLRouter", "GetPPPDetectionStatus", getPppDetectionStatus},
    };
    return table;
}

} // namespace simrouter
