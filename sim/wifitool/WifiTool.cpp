/*
 * Answers Wi-Fi commands from the simulated Mac's world state instead of a radio. A command line
 * is parsed into options and looked up in a table. Its handler then either reads the documents as
 * they are or edits the "WiFi" document inside one update. The association lives there under
 * "Current". When it changes, or a handler asks for it, the Wi-Fi service in the "Network"
 * document gets matching addresses after that update has ended. Replies are dictionaries with a
 * Result, plus an Error when a command fails.
 */
#include "WifiTool.h"

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "world/Lan.h"

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <optional>

namespace wifitool {

using mac::Value;

namespace {

constexpr const char* kWiFi = "WiFi";
constexpr const char* kNetwork = "Network";
// The names are matched exactly, case included. getFallbackCommand answers "Prompt" when no mode
// is stored.
const char* const kFallbackModes[] = {"Prompt", "JoinOpen", "KeepLooking", "DoNothing"};
const char* const kSecurityTypes[] = {"Open", "WEP", "WPA", "WPA2"};

// A command line taken apart: values is keyed by option name without its dashes, so "--ssid Home"
// becomes values["ssid"] = "Home".
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    bool passwordOnInput = false;
};

// Checks only the form of the line; the handlers judge whether options are present and make sense.
// An argument that is not a known option, even one starting with dashes, becomes an operand.
std::optional<Options> parse(const std::vector<std::string>& args, std::string* why) {
    Options o;
    if (args.empty()) {
        *why = "no command";
        return std::nullopt;
    }
    o.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--password-stdin") {
            o.passwordOnInput = true;
        } else if (a == "--ssid" || a == "--type" || a == "--index" || a == "--mode") {
            if (i + 1 >= args.size()) {
                *why = a + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken as the value whatever it looks like, and a repeated
            // option keeps its last value.
            o.values[a.substr(2)] = args[++i];
        } else {
            o.operands.push_back(a);
        }
    }
    return o;
}

// Result is set last, so a member of that name cannot turn a success into something else.
Value ok(mac::Dictionary members = {}) {
    members["Result"] = true;
    return Value(std::move(members));
}

Value fail(const std::string& why) {
    return Value::dictionary({{"Result", false}, {"Error", why}});
}

// Profiles keep a digest, never the password: enough to recognise the network's key again.
std::string passwordDigest(const std::string& ssid, const std::string& password) {
    // The zero byte keeps name and password apart: without it "ab" with "c" and "a" with "bc"
    // would give the same digest. It is built with a count because a plain "\0" literal would
    // append nothing.
    std::string material = ssid + std::string(1, '\0') + password;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(material.data(), material.size(), md, &len, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so the byte 0x3f becomes "3f" and the SHA-256 digest 64 characters.
        // Stored digests are compared as text, so a change of this form would stop saved profiles
        // from fitting.
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 0xF];
    }
    return out;
}

// A network without a security type counts as open, and then no key is checked anywhere.
std::string securityOf(const Value& network) {
    return network["Security"].asString("Open");
}

// An open network takes any password or none. Elsewhere a missing password never fits, while an
// empty one is compared like any other.
bool passwordFits(const Value& network, const std::optional<std::string>& password) {
    if (securityOf(network) == "Open")
        return true;
    return password && *password == network["Password"].asString();
}

// Recomputes the digest from the network's present key, so a profile stops fitting once that key
// changes. The profile's own WiFiType plays no part: an open network fits every profile of its
// name.
bool profileFits(const Value& profile, const Value& network) {
    if (securityOf(network) == "Open")
        return true;
    const std::string ssid = network["SSID"].asString();
    return profile["PasswordDigest"].asString() == passwordDigest(ssid, network["Password"].asString());
}

// What a scan shows of a network: the network record's form, without its key or router.
Value scanRecord(const Value& network) {
    Value r = Value::dictionary({{"SSID", network["SSID"].asString()},
                                 {"BSSID", network["BSSID"].asString()},
                                 {"WiFiType", securityOf(network)}});
    // Signal and channel are left out rather than reported as zero when the world gives no number.
    if (network["RSSI"].isNumber())
        r.set("RSSI", network["RSSI"].asInteger());
    if (network["Channel"].isNumber())
        r.set("Channel", network["Channel"].asInteger());
    return r;
}

// The strongest network in the air with that SSID.
const Value* findNetwork(const Value& wifi, const std::string& ssid) {
    // A network without a signal strength counts as -100, so one at -70 beats it; on a tie the
    // first listed stays. The result points into the document, so it must be used before Networks
    // changes.
    const Value* best = nullptr;
    for (const auto& n : wifi["Networks"].arrayValue())
        if (n["SSID"].asString() == ssid && (!best || n["RSSI"].asInteger(-100) > (*best)["RSSI"].asInteger(-100)))
            best = &n;
    return best;
}

// Tells apart networks that share an SSID, which findNetwork cannot do.
const Value* findByBSSID(const Value& wifi, const std::string& bssid) {
    for (const auto& n : wifi["Networks"].arrayValue())
        if (n["BSSID"].asString() == bssid)
            return &n;
    return nullptr;
}

// ---- the Wi-Fi service in the "Network" document ----

std::optional<std::string> wifiServiceID(const Value& network, const Value& wifi) {
    // Without an interface name in the "WiFi" document, any service of the Wi-Fi type matches.
    const std::string device = wifi["Interface"].asString();
    auto matches = [&](const Value& service) {
        return service["Interface"]["Type"].asString() == "IEEE80211" &&
               (device.empty() || service["Interface"]["DeviceName"].asString() == device);
    };
    // The service order is searched first, so with several matches the one ranked highest wins.
    // Services missing from the order are tried afterwards.
    for (const auto& id : network["ServiceOrder"].arrayValue())
        if (matches(network["Services"][id.asString()]))
            return id.asString();
    for (const auto& [id, service] : network["Services"].dictionaryValue())
        if (matches(service))
            return id;
    return std::nullopt;
}

// The state an association gives the Wi-Fi service: a lease from the LAN of the network's router
// when that router serves one (sim/world/Lan.h), else from the router the world names, with a /24
// around it; no router or no DHCP gives a self-assigned address. routed: the LAN to route to.
Value associationState(const Value& joined, const std::string& hardwareAddress, std::optional<sim::lan::Lan>* routed) {
    // A known LAN wins over the Router and DHCP members of the network, which are read only when
    // no LAN is found. Only this branch can fill routed, and not for a guest.
    if (auto lan = sim::lan::find(joined["LAN"].asString())) {
        if (joined["Guest"].asBool())
            lan->macAddress = joined["BSSID"].asString(); // the guest network keeps guests off the LAN
        else
            *routed = lan;
        return sim::lan::leaseState(*lan, hardwareAddress);
    }
    sim::lan::Lan plain;
    plain.address = joined["Router"].asString();
    plain.dhcp = joined["DHCP"].asBool(true);
    return sim::lan::leaseState(plain, hardwareAddress);
}

// Gives the Wi-Fi service the addresses of an association (nothing: none), when it is enabled.
void setAdapterState(const Value& wifi, const Value* joined) {
    // Stops before the update when there is no network configuration to bring in line.
    if (!mac::WorldState::read(kNetwork).isDictionary())
        return;
    // Filled inside the update but used after it, so that route is called once the update of
    // "Network" has returned.
    std::optional<sim::lan::Lan> routed;
    mac::WorldState::update(kNetwork, [&](Value& doc) {
        auto id = wifiServiceID(doc, wifi);
        if (!id)
            return;
        Value& service = doc.mutableDictionary()["Services"].mutableDictionary()[*id];
        // The radio's power shows in the service's AirPort entity, as in the network preferences.
        Value& configuration = service.mutableDictionary()["Configuration"];
        Value airport = configuration["AirPort"].isDictionary() ? configuration["AirPort"] : Value(mac::Dictionary{});
        // Written before the check below, so the power shows even when the service is disabled or
        // nothing is joined.
        airport.set("PowerEnabled", wifi["Power"].asBool(true) ? 1 : 0);
        configuration.set("AirPort", airport);
        // Without an association, or with the service disabled, the old addresses are removed, so
        // none outlive the connection they came from.
        if (!joined || !service["Enabled"].asBool(true)) {
            service.erase("State");
            return;
        }
        const std::string hw = service["Interface"]["HardwareAddress"].asString("00:1B:63:00:00:01");
        service.set("State", associationState(*joined, hw, &routed));
    });
    if (routed)
        sim::lan::route(*routed);
}

// The service is looked up afresh from both documents. Null when there is no Wi-Fi service.
Value adapterIPv4() {
    Value doc = mac::WorldState::read(kNetwork);
    auto id = wifiServiceID(doc, mac::WorldState::read(kWiFi));
    return id ? doc["Services"][*id]["State"]["IPv4"] : Value();
}

// ---- commands; each runs under the "WiFi" document's lock ----

std::string keyDigest(const Value& network) {
    return passwordDigest(network["SSID"].asString(), network["Password"].asString());
}

// The association remembers the key it was made with, so that a network that changes its key
// drops its clients, as a router does when its radio settings change.
void associate(Value& wifi, const Value& network) {
    // The new record is built completely before set changes wifi, because network usually points
    // into the same document.
    wifi.set(
        "Current",
        Value::dictionary({{"SSID", network["SSID"]}, {"BSSID", network["BSSID"]}, {"KeyDigest", keyDigest(network)}}));
}

// Joins the first saved profile that is in the air and whose key still fits.
bool autoJoin(Value& wifi) {
    // The order of the profiles is their priority: an earlier one wins even over a stronger
    // network of a later one. For each name only the strongest network is tried.
    for (const auto& profile : wifi["Profiles"].arrayValue()) {
        const Value* network = findNetwork(wifi, profile["SSID"].asString());
        if (network && profileFits(profile, *network)) {
            associate(wifi, *network);
            return true;
        }
    }
    return false;
}

// Null unless the associated BSSID is still in the air with the same name and key. It leaves a
// stale "Current" in place; refreshCommand is what drops it.
const Value* currentNetwork(const Value& wifi) {
    const Value& current = wifi["Current"];
    if (!current.isDictionary())
        return nullptr;
    const Value* network = findByBSSID(wifi, current["BSSID"].asString());
    if (!network || (*network)["SSID"].asString() != current["SSID"].asString() ||
        keyDigest(*network) != current["KeyDigest"].asString())
        return nullptr;
    return network;
}

// Saves no profile and leaves adapterChanged alone: runCommand notices the new association by
// comparing "Current".
Value join(Value& wifi, const Options& o, const std::optional<std::string>& password) {
    auto ssid = o.values.find("ssid");
    if (ssid == o.values.end())
        return fail("--ssid is required");
    const Value* network = findNetwork(wifi, ssid->second);
    if (!network)
        return fail("network not found");
    bool fits = passwordFits(*network, password);
    // Saved profiles are asked only when no password was given. A wrong password therefore fails
    // even if a fitting profile exists.
    if (!fits && !password)
        for (const auto& profile : wifi["Profiles"].arrayValue())
            if (profile["SSID"].asString() == ssid->second && profileFits(profile, *network))
                fits = true;
    if (!fits)
        return fail("wrong password");
    associate(wifi, *network);
    return ok();
}

Value saveProfile(Value& wifi, const Options& o, const std::optional<std::string>& password) {
    auto ssid = o.values.find("ssid");
    if (ssid == o.values.end() || ssid->second.empty())
        return fail("--ssid is required");
    std::string type = o.values.count("type") ? o.values.at("type") : "Open";
    if (std::find(std::begin(kSecurityTypes), std::end(kSecurityTypes), type) == std::end(kSecurityTypes))
        return fail("unknown security type " + type);
    // Without an index the profile goes to the front, where autoJoin tries it first.
    long index = o.values.count("index") ? std::strtol(o.values.at("index").c_str(), nullptr, 10) : 0;
    mac::Array& profiles = wifi.mutableDictionary()["Profiles"].mutableArray();
    // The old profile of that name goes first, so a name is listed once and the index counts the
    // remaining ones. Saving A at index 1 in A, B, C leaves B, C and then gives B, A, C.
    profiles.erase(std::remove_if(profiles.begin(), profiles.end(),
                                  [&](const Value& p) { return p["SSID"].asString() == ssid->second; }),
                   profiles.end());
    Value profile = Value::dictionary({{"SSID", ssid->second}, {"WiFiType", type}});
    // The digest of the replaced profile is not carried over: saving a secured network again
    // without a password leaves the profile without one.
    if (password && type != "Open")
        profile.set("PasswordDigest", passwordDigest(ssid->second, *password));
    // Clamps the position into the list: -3 becomes 0, and 9 with two profiles left becomes 2, the
    // end.
    std::size_t at = index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), profiles.size());
    profiles.insert(profiles.begin() + static_cast<std::ptrdiff_t>(at), profile);
    return ok();
}

Value removeProfile(Value& wifi, const Options& o) {
    mac::Array& profiles = wifi.mutableDictionary()["Profiles"].mutableArray();
    // A name takes precedence over an index when both are given.
    if (auto ssid = o.values.find("ssid"); ssid != o.values.end()) {
        auto before = profiles.size();
        profiles.erase(std::remove_if(profiles.begin(), profiles.end(),
                                      [&](const Value& p) { return p["SSID"].asString() == ssid->second; }),
                       profiles.end());
        return profiles.size() != before ? ok() : fail("no such profile");
    }
    if (auto index = o.values.find("index"); index != o.values.end()) {
        char* end = nullptr;
        long i = std::strtol(index->second.c_str(), &end, 10);
        // Unlike in saveProfile, a position outside the list is refused, not clamped, and so is a
        // number with trailing text such as "2x".
        if (*end || i < 0 || static_cast<std::size_t>(i) >= profiles.size())
            return fail("no profile at that index");
        profiles.erase(profiles.begin() + i);
        return ok();
    }
    return fail("--ssid or --index is required");
}

// ---- the command table ----

// One command line as the handlers see it.
struct Request {
    // Both references point to locals of runCommand, so a Request must not be kept beyond that
    // call.
    const Options& options;
    const std::optional<std::string>& password;
    bool adapterChanged = false; // the adapter's addresses must be brought in line afterwards
};

// Power counts as on until a power command or the world says otherwise.
bool powered(const Value& wifi) {
    return wifi["Power"].asBool(true);
}

Value versionCommand(const Request&) {
    return ok({{"VersionInfo", Value::dictionary({{"Version", kToolVersion}, {"MinimumOS", kMinimumOS}})}});
}

// Answers even on a Mac without an adapter, with Exists false. The documents are read one after
// the other, not under a common lock.
Value statusCommand(const Request&) {
    Value wifi = mac::WorldState::read(kWiFi);
    Value ipv4 = adapterIPv4();
    // Active says only that an association is recorded, so it can stay true after the network has
    // left the air, until a refresh.
    Value status = Value::dictionary({{"Exists", wifi.isDictionary() && wifi["Exists"].asBool(true)},
                                      {"Active", wifi["Current"].isDictionary()},
                                      {"Power", wifi["Power"].asBool(true)}});
    if (ipv4["Addresses"].size() > 0)
        status.set("AdapterIP", ipv4["Addresses"].at(0));
    if (ipv4["Router"].isString())
        status.set("RouterIP", ipv4["Router"]);
    return ok({{"Status", status}});
}

Value scanCommand(Value& wifi, Request& r) {
    if (!powered(wifi))
        return fail("Wi-Fi is powered off");
    Value list(mac::Array{});
    auto ssid = r.options.values.find("ssid");
    // A network that hides its name answers only a scan that asks for it by name.
    for (const auto& n : wifi["Networks"].arrayValue())
        if (ssid == r.options.values.end() ? !n["Hidden"].asBool() : n["SSID"].asString() == ssid->second)
            list.append(scanRecord(n));
    return ok({{"Networks", list}});
}

Value joinCommand(Value& wifi, Request& r) {
    return powered(wifi) ? join(wifi, r.options, r.password) : fail("Wi-Fi is powered off");
}

// The saved profiles stay and nothing is joined in its place, but a later refresh may join again
// through them.
Value disconnectCommand(Value& wifi, Request&) {
    wifi.erase("Current");
    return ok();
}

Value currentCommand(Value& wifi, Request&) {
    const Value* network = currentNetwork(wifi);
    // Having no network is a success too: the reply then simply lacks the Network member.
    return network ? ok({{"Network", scanRecord(*network)}}) : ok();
}

Value profilesCommand(Value& wifi, Request&) {
    // The list keeps the stored order, so a position in it is the index that remove-profile takes.
    // Digests are left out.
    Value list(mac::Array{});
    for (const auto& p : wifi["Profiles"].arrayValue())
        list.append(Value::dictionary({{"SSID", p["SSID"]}, {"WiFiType", p["WiFiType"]}}));
    return ok({{"Profiles", list}});
}

Value saveProfileCommand(Value& wifi, Request& r) {
    return saveProfile(wifi, r.options, r.password);
}

Value removeProfileCommand(Value& wifi, Request& r) {
    return removeProfile(wifi, r.options);
}

Value powerCommand(Value& wifi, Request& r) {
    const auto& operands = r.options.operands;
    if (operands.size() != 1 || (operands[0] != "on" && operands[0] != "off"))
        return fail("power needs on or off");
    const bool on = operands[0] == "on";
    // Switching off drops the association; switching on joins a saved profile only when none is
    // recorded.
    wifi.set("Power", on);
    if (!on)
        wifi.erase("Current");
    else if (!wifi["Current"].isDictionary())
        autoJoin(wifi);
    // Set even when "Current" stays the same, as when nothing was joined, because the service also
    // shows the radio's power.
    r.adapterChanged = true;
    return ok();
}

Value getFallbackCommand(Value& wifi, Request&) {
    return ok({{"Mode", wifi["JoinModeFallback"].asString("Prompt")}});
}

Value setFallbackCommand(Value& wifi, Request& r) {
    auto mode = r.options.values.find("mode");
    if (mode == r.options.values.end() ||
        std::find(std::begin(kFallbackModes), std::end(kFallbackModes), mode->second) == std::end(kFallbackModes))
        return fail("unknown join mode");
    wifi.set("JoinModeFallback", mode->second);
    return ok();
}

Value refreshCommand(Value& wifi, Request& r) {
    if (!powered(wifi))
        return fail("Wi-Fi is powered off");
    // A network that left the air is dropped; then the saved profiles get their chance.
    if (wifi["Current"].isDictionary() && !currentNetwork(wifi))
        wifi.erase("Current");
    if (!wifi["Current"].isDictionary())
        autoJoin(wifi);
    // Asks for the addresses again even when the association is unchanged, so that changed router
    // settings reach the service.
    r.adapterChanged = true;
    return ok();
}

// A command runs either on its own (it needs no adapter, or reads the documents as they are) or on
// the "WiFi" document under its lock, with the adapter present; only the latter are journalled.
struct Command {
    // Exactly one of the two is set in each row of the table. runCommand tests onItsOwn and
    // otherwise calls onDocument without checking it.
    Value (*onItsOwn)(const Request&);
    Value (*onDocument)(Value& wifi, Request&);
};

const std::map<std::string, Command>& commandTable() {
    static const std::map<std::string, Command> table = {
        {"version", {versionCommand, nullptr}},
        {"status", {statusCommand, nullptr}},
        {"scan", {nullptr, scanCommand}},
        {"join", {nullptr, joinCommand}},
        {"disconnect", {nullptr, disconnectCommand}},
        {"current", {nullptr, currentCommand}},
        {"profiles", {nullptr, profilesCommand}},
        {"save-profile", {nullptr, saveProfileCommand}},
        {"remove-profile", {nullptr, removeProfileCommand}},
        {"power", {nullptr, powerCommand}},
        {"get-fallback", {nullptr, getFallbackCommand}},
        {"set-fallback", {nullptr, setFallbackCommand}},
        {"refresh", {nullptr, refreshCommand}},
    };
    return table;
}

} // namespace

Value runCommand(const std::vector<std::string>& arguments, const std::string& standardInput) {
    std::string why;
    auto options = parse(arguments, &why);
    if (!options)
        return fail(why);
    const Options& o = *options;
    // The input is the password exactly as passed, including any line end. Empty input still
    // counts as a password given, which keeps join from turning to the profiles.
    const std::optional<std::string> password =
        o.passwordOnInput ? std::optional<std::string>(standardInput) : std::nullopt;
    Request request{o, password};

    auto found = commandTable().find(o.command);
    if (found != commandTable().end() && found->second.onItsOwn)
        return found->second.onItsOwn(request);

    // This refusal comes before the update and leaves no journal entry.
    if (!mac::WorldState::read(kWiFi).isDictionary())
        return fail("this Mac has no Wi-Fi adapter");

    Value reply;
    Value after;
    mac::WorldState::update(kWiFi, [&](Value& wifi) {
        if (!wifi["Exists"].asBool(true)) {
            reply = fail("this Mac has no Wi-Fi adapter");
            return;
        }
        // A copy, since the handler may change or erase "Current". The comparison below catches
        // join and disconnect, which do not set the flag themselves.
        const Value before = wifi["Current"];
        // An unknown command is reported only here, so a Mac without an adapter complains of that
        // first.
        reply = found != commandTable().end() ? found->second.onDocument(wifi, request)
                                              : fail("unknown command " + o.command);
        if (wifi["Current"] != before)
            request.adapterChanged = true;
        after = wifi;
    });

    // Works on the copy taken inside the update. When the adapter does not exist, after is still
    // null and this is skipped; a stale association yields a null network, which clears the
    // addresses.
    if (request.adapterChanged && after.isDictionary())
        setAdapterState(after, currentNetwork(after));
    // The entry names the command, its result and the SSID, but never that a password was given or
    // what it was.
    Value entry = Value::dictionary({{"Command", o.command}, {"Result", reply["Result"].asBool()}});
    if (o.values.count("ssid"))
        entry.set("SSID", o.values.at("ssid"));
    mac::Journal::record("WiFiTool", entry);
    return reply;
}

} // namespace wifitool
