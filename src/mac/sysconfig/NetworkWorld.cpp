/*
 * Translates between three forms of the network setup: the "Network" world-state document, the
 * preferences document in the platform's layout, and the flat keys of the dynamic store. Reading
 * goes from the document through preferencesFromNetwork to the mirrored file, and
 * dynamicStoreContents then joins those preferences with the live state. Writing goes the other
 * way: commitPreferences folds an edited preferences document back into the world document before
 * it writes the file. The live setters change only a service's State. Rewrites of the current
 * root's file share one lock, and currentPreferences keeps its last answer until the document or
 * the file changes.
 */
#include "mac/sysconfig/NetworkWorld.h"

#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/SCSchema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace mac::sysconfig {

namespace fs = std::filesystem;

namespace {

// Used when the document names no set. It is fixed so that repeated conversions give the same
// bytes, which mirror compares before it rewrites the file.
constexpr const char* kDefaultSetID = "5E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B";

// Takes a single address as text as well as a list; an empty text or an empty list counts as no
// address.
bool hasAddresses(const Value& v) {
    if (v.isString())
        return !v.string().empty();
    return v.isArray() && v.size() > 0;
}

// PPP and IPSec services can name the same DeviceName as the service that owns the hardware, so
// lookups and changes by device use this test to pass them over.
bool isConnectionType(const std::string& type) {
    return type == kSCNetworkInterfaceTypePPP || type == kSCNetworkInterfaceTypeIPSec;
}

// The preferences' Interface entity for a service that describes only its interface.
Value interfaceEntity(const Value& iface, const std::string& name) {
    // A missing type counts as Ethernet. Wi-Fi is the special case: its entity has type Ethernet
    // and hardware AirPort, so only the hardware tells it from a wired service.
    // interfaceDescription reads the pair back the same way.
    const std::string type = iface["Type"].asString(kSCNetworkInterfaceTypeEthernet);
    Value entity(Dictionary{});
    if (type == kSCNetworkInterfaceTypeIEEE80211) {
        entity.set(kSCPropNetInterfaceType, kSCValNetInterfaceTypeEthernet);
        entity.set(kSCPropNetInterfaceHardware, kSCEntNetAirPort);
    } else if (type == kSCNetworkInterfaceTypePPP) {
        entity.set(kSCPropNetInterfaceType, kSCValNetInterfaceTypePPP);
        entity.set(kSCPropNetInterfaceHardware, "PPP");
    } else if (type == kSCNetworkInterfaceTypeIPSec) {
        entity.set(kSCPropNetInterfaceType, kSCNetworkInterfaceTypeIPSec);
    } else {
        entity.set(kSCPropNetInterfaceType, type);
        entity.set(kSCPropNetInterfaceHardware, type);
    }
    if (iface["SubType"].isString())
        entity.set(kSCPropNetInterfaceSubType, iface["SubType"]);
    if (iface["DeviceName"].isString())
        entity.set(kSCPropNetInterfaceDeviceName, iface["DeviceName"]);
    entity.set(kSCPropUserDefinedName, name);
    return entity;
}

// The live description's interface for a configured Interface entity (a service that a session
// created).
Value interfaceDescription(const Value& entity) {
    const std::string type = entity[kSCPropNetInterfaceType].asString();
    const std::string hardware = entity[kSCPropNetInterfaceHardware].asString();
    Value iface(Dictionary{});
    // PPP and IPSec are known by their type. For the rest the hardware decides: AirPort gives
    // IEEE80211, other hardware is taken as the type itself, and the entity's type is used only
    // when no hardware is given.
    if (type == kSCNetworkInterfaceTypePPP || type == kSCNetworkInterfaceTypeIPSec)
        iface.set("Type", type);
    else if (hardware == kSCEntNetAirPort)
        iface.set("Type", kSCNetworkInterfaceTypeIEEE80211);
    else
        iface.set("Type", hardware.empty() ? type : hardware);
    if (entity[kSCPropNetInterfaceSubType].isString())
        iface.set("SubType", entity[kSCPropNetInterfaceSubType]);
    if (entity[kSCPropNetInterfaceDeviceName].isString())
        iface.set("DeviceName", entity[kSCPropNetInterfaceDeviceName]);
    return iface;
}

// Without a ServiceOrder the services come in the dictionary's own order. A given order is
// returned as it stands, so it may name services that do not exist and callers have to cope with
// that.
Array serviceOrderOf(const Value& network) {
    if (network["ServiceOrder"].isArray())
        return network["ServiceOrder"].arrayValue();
    Array order;
    for (const auto& [id, svc] : network["Services"].dictionaryValue())
        order.push_back(id);
    return order;
}

// An exclusive lock on a side file, held while the preferences file is rewritten.
class SideLock {
public:
    // The lock is on a file of its own, so the preferences file can be rewritten while it is held.
    // Each SideLock opens its own descriptor and flock treats these as separate holders, so a
    // thread that holds one must not take a second on the same path: it would wait for itself.
    explicit SideLock(const fs::path& path) {
        PlatformRoot::makePrivateFolders(path.parent_path());
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~SideLock() {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    // A copy would unlock and close the same descriptor twice.
    SideLock(const SideLock&) = delete;
    SideLock& operator=(const SideLock&) = delete;

private:
    int fd_ = -1;
};

fs::path mirrorLockPath() {
    return PlatformRoot::stateFolder() / "sysconfig" / "mirror.lock";
}

// A file that cannot be opened reads as empty text, which mirror sees as different from the
// serialized document and so writes it.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps the file in step with the document; rewritten only when it differs.
void mirror(const Value& preferences) {
    fs::path file = PlatformRoot::map(kPreferencesMacPath);
    std::string bytes = serializePlist(preferences);
    // The comparison is made under the lock, so a caller that had to wait compares with what the
    // last holder wrote and leaves an equal file alone. An untouched file also keeps its time
    // stamp, on which the signature in currentPreferences depends.
    SideLock lock(mirrorLockPath());
    if (fileBytes(file) != bytes)
        writePlistFile(file, preferences);
}

// Applies fn to every service on the device except PPP and IPSec ones, and tells whether there was
// one. The first read keeps a root without the document from being given one by the update.
bool updateServicesOnDevice(const std::string& bsdName, const std::function<void(Value&)>& fn) {
    bool found = false;
    if (!WorldState::read(kNetworkDocument).isDictionary())
        return false;
    WorldState::update(kNetworkDocument, [&](Value& doc) {
        // The changes are made on a copy of the services, which is stored back only when a service
        // matched.
        Value services = doc["Services"];
        for (auto& [id, svc] : services.mutableDictionary()) {
            if (svc["Interface"]["DeviceName"].asString() == bsdName &&
                !isConnectionType(svc["Interface"]["Type"].asString())) {
                fn(svc);
                found = true;
            }
        }
        if (found)
            doc.set("Services", services);
    });
    return found;
}

} // namespace

// Builds one set that holds every service of the document, enabled or not; a disabled service is
// marked with kSCResvInactive in its own entry instead of being left out. The set's service
// entries are links to /NetworkServices/ followed by the identifier, so the configuration itself
// is stored once.
Value preferencesFromNetwork(const Value& network, const std::string& computerName) {
    const std::string setID = network["SetID"].asString(kDefaultSetID);
    Value services(Dictionary{});
    Value setServices(Dictionary{});
    Value order(Array{});
    // Identifiers without a service are dropped from the order. With the order A, B, C and
    // services A and C, the result is A, C. A service the order does not name still joins the set
    // below.
    for (const auto& id : serviceOrderOf(network))
        if (network["Services"][id.asString()].isDictionary())
            order.append(id);
    for (const auto& [id, svc] : network["Services"].dictionaryValue()) {
        Value configured = svc["Configuration"].isDictionary() ? svc["Configuration"] : Value(Dictionary{});
        // The name is the first text found among the configured name, the service's Name, its
        // interface type and, last, its identifier.
        const std::string name =
            configured[kSCPropUserDefinedName].asString(svc["Name"].asString(svc["Interface"]["Type"].asString(id)));
        configured.set(kSCPropUserDefinedName, name);
        if (!configured[kSCEntNetInterface].isDictionary())
            configured.set(kSCEntNetInterface, interfaceEntity(svc["Interface"], name));
        if (!svc["Enabled"].asBool(true))
            configured.set(kSCResvInactive, 1);
        services.set(id, configured);
        setServices.set(id, Value::dictionary({{kSCResvLink, "/NetworkServices/" + id}}));
    }
    Value global = Value::dictionary({{kSCEntNetIPv4, Value::dictionary({{kSCPropNetServiceOrder, order}})}});
    Value set = Value::dictionary({
        {kSCPropUserDefinedName, network["SetName"].asString("Automatic")},
        {"Network", Value::dictionary({{"Global", global}, {"Service", setServices}})},
    });
    return Value::dictionary({
        {"CurrentSet", "/Sets/" + setID},
        {"NetworkServices", services},
        {"Sets", Value::dictionary({{setID, set}})},
        {"System", Value::dictionary({{"System", Value::dictionary({{"ComputerName", computerName}})}})},
    });
}

bool writePreferencesFromNetwork(const Value& network, const fs::path& file, const std::string& computerName,
                                 std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return writePlistFile(file, preferencesFromNetwork(network, computerName), PlistFormat::Xml, error);
}

// The signature joins the path, the document's generation and the file's time and size, so another
// root, a document change or an edit of the file each bring a fresh answer. With a document the
// answer is built from it and an outdated file is rewritten; without one the file is read, and a
// missing file gives null.
Value currentPreferences() {
    fs::path file = PlatformRoot::map(kPreferencesMacPath);
    // Readers ask often (every dynamic-store read); while neither the document nor the file moved,
    // the last answer stands.
    static std::mutex cacheMutex;
    // Starts empty, which no real signature is, since each holds separators; so the first call
    // always computes.
    static std::string cachedSignature;
    static Value cached;
    std::error_code ec;
    auto stamp = fs::last_write_time(file, ec);
    std::string signature = file.string() + "|" + std::to_string(WorldState::generation(kNetworkDocument)) + "|" +
                            (ec ? std::string("none") : std::to_string(stamp.time_since_epoch().count())) + "|" +
                            std::to_string(ec ? 0 : fs::file_size(file, ec));
    {
        std::lock_guard<std::mutex> g(cacheMutex);
        if (signature == cachedSignature)
            return cached;
    }
    Value network = WorldState::read(kNetworkDocument);
    Value prefs;
    if (!network.isDictionary()) {
        auto v = readPlistFile(file);
        prefs = v ? *v : Value();
    } else {
        // The computer name lives in the file only; keep it across rewrites.
        auto old = readPlistFile(file);
        prefs = preferencesFromNetwork(network, old ? (*old)["System"]["System"]["ComputerName"].asString() : "");
        mirror(prefs);
        // mirror may just have rewritten the file, so its time and size are taken again. With the
        // earlier signature the next call would miss the cache although nothing else had changed.
        stamp = fs::last_write_time(file, ec);
        signature = file.string() + "|" + std::to_string(WorldState::generation(kNetworkDocument)) + "|" +
                    (ec ? std::string("none") : std::to_string(stamp.time_since_epoch().count())) + "|" +
                    std::to_string(ec ? 0 : fs::file_size(file, ec));
    }
    std::lock_guard<std::mutex> g(cacheMutex);
    cachedSignature = signature;
    cached = prefs;
    return prefs;
}

// Updates the document first and the file last, and returns whether the file was written. Anything
// but a dictionary is refused before either is touched. Without a document only the file changes.
bool commitPreferences(const Value& preferences) {
    if (!preferences.isDictionary())
        return false;
    if (WorldState::read(kNetworkDocument).isDictionary()) {
        std::string setPath = preferences["CurrentSet"].asString();
        // The prefix is six characters long, so "/Sets/ABC" gives "ABC". A path of another form
        // gives an empty identifier, and the document's SetID then stays as it was.
        std::string setID = setPath.rfind("/Sets/", 0) == 0 ? setPath.substr(6) : "";
        const Value& set = preferences["Sets"][setID];
        WorldState::update(kNetworkDocument, [&](Value& doc) {
            if (!setID.empty())
                doc.set("SetID", setID);
            if (set[kSCPropUserDefinedName].isString())
                doc.set("SetName", set[kSCPropUserDefinedName]);
            if (set["Network"]["Global"][kSCEntNetIPv4][kSCPropNetServiceOrder].isArray())
                doc.set("ServiceOrder", set["Network"]["Global"][kSCEntNetIPv4][kSCPropNetServiceOrder]);
            // The services are collected anew from the preferences, so one that was deleted there
            // disappears from the document too.
            Value services(Dictionary{});
            for (const auto& [id, configured] : preferences["NetworkServices"].dictionaryValue()) {
                if (!configured.isDictionary())
                    continue;
                // Starts from the service as the document has it, which keeps what the preferences
                // do not carry, such as its live State and the hardware address in its Interface.
                Value svc = doc["Services"][id].isDictionary() ? doc["Services"][id] : Value(Dictionary{});
                Value config = configured;
                // The document expresses this mark through Enabled, set below; left in the
                // configuration it would be a second and possibly conflicting answer, and
                // preferencesFromNetwork would copy it out again.
                config.erase(kSCResvInactive);
                // Only a service new to the document gets its Interface from the configured
                // entity; an existing description is kept.
                if (!svc["Interface"].isDictionary())
                    svc.set("Interface", interfaceDescription(config[kSCEntNetInterface]));
                svc.set("Enabled", !configured[kSCResvInactive].asBool(false));
                // A disabled service has no live state, so its addresses do not come back when it
                // is enabled again; they have to be set anew.
                if (!svc["Enabled"].asBool(true))
                    svc.erase("State");
                svc.set("Configuration", config);
                services.set(id, svc);
            }
            doc.set("Services", services);
        });
    }
    // Taken only after the world document has been updated. currentPreferences must not be called
    // while it is held, because mirror takes the same lock.
    SideLock lock(mirrorLockPath());
    fs::path file = PlatformRoot::map(kPreferencesMacPath);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return writePlistFile(file, preferences);
}

// Returns a copy, since the document read here ends with the call; changing the result does not
// change the service.
std::optional<Value> liveService(const std::string& serviceID) {
    Value doc = WorldState::read(kNetworkDocument);
    const Value* svc = doc["Services"].find(serviceID);
    if (!svc || !svc->isDictionary())
        return std::nullopt;
    return *svc;
}

// Goes through the services in the user's order, passing over those without an address and the PPP
// and IPSec ones, whose DeviceName may be a device they merely run over.
std::optional<std::string> hardwareAddressForBSDName(const std::string& bsdName) {
    if (bsdName.empty())
        return std::nullopt;
    Value doc = WorldState::read(kNetworkDocument);
    for (const auto& id : serviceOrderOf(doc)) {
        const Value& iface = doc["Services"][id.asString()]["Interface"];
        if (iface["DeviceName"].asString() == bsdName && iface["HardwareAddress"].isString() &&
            !isConnectionType(iface["Type"].asString()))
            return iface["HardwareAddress"].string();
    }
    return std::nullopt;
}

// A ConnectionStatus number in the state wins for any type of service. Without one, only PPP and
// IPSec get a derived answer: an L2TP service with an address list of one entry is connected, with
// an empty list disconnected, while an Ethernet service is invalid either way.
int connectionStatus(const std::string& serviceID) {
    auto svc = liveService(serviceID);
    if (!svc)
        return kSCNetworkConnectionInvalid;
    const Value& state = (*svc)["State"];
    if (state["ConnectionStatus"].isNumber())
        return static_cast<int>(state["ConnectionStatus"].asInteger());
    if (!isConnectionType((*svc)["Interface"]["Type"].asString()))
        return kSCNetworkConnectionInvalid;
    return hasAddresses(state[kSCEntNetIPv4][kSCPropNetIPv4Addresses]) ? kSCNetworkConnectionConnected
                                                                       : kSCNetworkConnectionDisconnected;
}

// Replaces the whole IPv4 entity instead of merging into it, so an older router is gone when none
// is given. With no addresses the entity is removed, and the masks and router are ignored.
bool setInterfaceIPv4(const std::string& bsdName, const std::vector<std::string>& addresses,
                      const std::vector<std::string>& subnetMasks, const std::optional<std::string>& router) {
    return updateServicesOnDevice(bsdName, [&](Value& svc) {
        Value state = svc["State"];
        if (addresses.empty()) {
            state.erase(kSCEntNetIPv4);
        } else {
            Value ipv4(Dictionary{});
            Value a(Array{}), m(Array{});
            for (const auto& s : addresses)
                a.append(s);
            for (const auto& s : subnetMasks)
                m.append(s);
            ipv4.set(kSCPropNetIPv4Addresses, a);
            ipv4.set(kSCPropNetIPv4SubnetMasks, m);
            if (router)
                ipv4.set(kSCPropNetIPv4Router, *router);
            state.set(kSCEntNetIPv4, ipv4);
        }
        svc.set("State", state);
    });
}

// Once set, this value decides the device's link in dynamicStoreContents, which otherwise derives
// it from the presence of IPv4. Setting false therefore shows the link as down while the addresses
// stay.
bool setInterfaceLinkActive(const std::string& bsdName, bool active) {
    return updateServicesOnDevice(bsdName, [&](Value& svc) {
        Value state = svc["State"];
        state.set(kSCEntNetLink, Value::dictionary({{kSCPropNetLinkActive, active}}));
        svc.set("State", state);
    });
}

std::optional<std::vector<std::string>> registryAncestorsOfBSDName(const std::string& bsdName) {
    if (bsdName.empty())
        return std::nullopt;
    Value doc = WorldState::read(kNetworkDocument);
    // An entry in IORegistry wins, even for a device that no service uses. Only without one does a
    // device need a service that is not PPP or IPSec to get the default chain.
    if (const Value* chain = doc["IORegistry"].find(bsdName)) {
        std::vector<std::string> out;
        for (const auto& name : chain->arrayValue())
            out.push_back(name.asString());
        return out;
    }
    for (const auto& [id, svc] : doc["Services"].dictionaryValue())
        if (svc["Interface"]["DeviceName"].asString() == bsdName &&
            !isConnectionType(svc["Interface"]["Type"].asString()))
            return std::vector<std::string>{"IOPCIDevice", "PCI2PCIBridge", "AppleACPIPCI", "AppleACPIPlatformExpert",
                                            "Root"};
    return std::nullopt;
}

// Lays out keys in three layers: Setup keys from the preferences, State keys from the live
// services, then the document's raw StateKeys, which replace a computed value under the same key.
Dictionary dynamicStoreContents(const Value& preferences, const Value& network) {
    Dictionary out;
    const std::string setup = kSCDynamicStoreDomainSetup;
    const std::string state = kSCDynamicStoreDomainState;

    // Setup: the current set as configured.
    std::string setPath = preferences["CurrentSet"].asString();
    const Value* set = nullptr;
    if (setPath.rfind("/Sets/", 0) == 0)
        set = preferences["Sets"].find(setPath.substr(6));
    const Value& configured = preferences["NetworkServices"];
    if (set)
        out[setup + "/Network/Global/IPv4"] = Value::dictionary(
            {{kSCPropNetServiceOrder, (*set)["Network"]["Global"][kSCEntNetIPv4][kSCPropNetServiceOrder]}});
    // A service counts as enabled only when the current set lists it, the preferences hold its
    // configuration and it is not marked inactive. Without a current set no service is enabled.
    auto inSet = [&](const std::string& id) { return set && (*set)["Network"]["Service"].contains(id); };
    auto enabled = [&](const std::string& id) {
        return inSet(id) && configured[id].isDictionary() && !configured[id][kSCResvInactive].asBool(false);
    };
    for (const auto& [id, svc] : configured.dictionaryValue()) {
        if (!enabled(id))
            continue;
        out[setup + "/Network/Service/" + id] =
            Value::dictionary({{kSCPropUserDefinedName, svc[kSCPropUserDefinedName].asString()}});
        // Entities that are dictionaries get a key each, such as the service's key followed by
        // /IPv4; plain values like the name do not, and the name is carried by the service's own
        // key above.
        for (const auto& [entity, value] : svc.dictionaryValue())
            if (value.isDictionary())
                out[setup + "/Network/Service/" + id + "/" + entity] = value;
    }

    // State: the live services the current set enables, in service order.
    std::string primary;
    Value primaryRouter;
    for (const auto& idValue : serviceOrderOf(network)) {
        const std::string id = idValue.asString();
        const Value& svc = network["Services"][id];
        const std::string type = svc["Interface"]["Type"].asString(kSCNetworkInterfaceTypeEthernet);
        const std::string bsd = svc["Interface"]["DeviceName"].asString();
        const Value& live = svc["State"];
        const Value& ipv4 = live[kSCEntNetIPv4];
        const bool up = svc["Enabled"].asBool(true) && enabled(id);
        // This stands before the test of up, so the device of a disabled service still has a link
        // key; without an explicit Link it then reads inactive.
        if (!bsd.empty() && !isConnectionType(type)) {
            const std::string link = state + "/Network/Interface/" + bsd + "/" + kSCEntNetLink;
            bool active = live[kSCEntNetLink].isDictionary() ? live[kSCEntNetLink][kSCPropNetLinkActive].asBool(false)
                                                             : up && ipv4.isDictionary();
            // Two services may share a device; the device is up when either gives it a link.
            if (!out.contains(link) || active)
                out[link] = Value::dictionary({{kSCPropNetLinkActive, active}});
        }
        if (!up)
            continue;
        // A PPP or IPSec service publishes its addresses only while connected; addresses left in
        // its state with another status stay out of the store.
        if (ipv4.isDictionary() && (!isConnectionType(type) || connectionStatus(id) == kSCNetworkConnectionConnected)) {
            Value entity = ipv4;
            if (!bsd.empty() && !entity.contains("InterfaceName"))
                entity.set("InterfaceName", bsd);
            out[state + "/Network/Service/" + id + "/" + kSCEntNetIPv4] = entity;
            // The first service in order that publishes IPv4 with a router becomes primary. If the
            // first has addresses but no router and the second has both, the second is chosen; if
            // none has a router, the global State key is left out.
            if (primary.empty() && ipv4[kSCPropNetIPv4Router].isString()) {
                primary = id;
                primaryRouter = ipv4[kSCPropNetIPv4Router];
            }
        }
        if (live[kSCEntNetDNS].isDictionary())
            out[state + "/Network/Service/" + id + "/" + kSCEntNetDNS] = live[kSCEntNetDNS];
        for (const char* entity : {kSCEntNetPPP, kSCEntNetInterface})
            if (live[entity].isDictionary())
                out[state + "/Network/Service/" + id + "/" + entity] = live[entity];
    }
    if (!primary.empty())
        out[state + "/Network/Global/IPv4"] =
            Value::dictionary({{"PrimaryService", primary}, {kSCPropNetIPv4Router, primaryRouter}});

    // Last on purpose: values written through DynamicStore::setValue must win over the computed
    // ones.
    for (const auto& [key, value] : network["StateKeys"].dictionaryValue())
        out[key] = value;
    return out;
}

} // namespace mac::sysconfig
