/*
 * Sessions over one preferences document held in memory, with handle objects for its sets,
 * services and interfaces. Loading fills the session's document, the handles read and edit it by
 * slash-separated path, and a commit writes it back under a file lock. Service and set handles
 * hold just the shared session and an identifier, so they see each other's edits at once; an
 * interface handle also carries the Interface entity it was made from, which later edits don't
 * refresh. One setting, the Wi-Fi join mode, lives in a separate world-state document, so it waits
 * in the session until the commit.
 */
#include "mac/sysconfig/SCPreferences.h"

#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCSchema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace mac::sysconfig {

namespace fs = std::filesystem;

namespace {

// Empty components are dropped, so leading, doubled and trailing slashes don't matter: "/Sets//A/"
// gives "Sets" and "A", and "/" gives an empty list, which callers treat as the document root.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        auto next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        if (next > pos)
            parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

fs::path lockPath() {
    return PlatformRoot::stateFolder() / "sysconfig" / "commit.lock";
}

// Returns a descriptor that holds the exclusive lock, or -1 when the file can't be opened or,
// without wait, when another descriptor holds it. Creating the folders may throw, so callers run
// this inside a try block.
int openLock(bool wait) {
    PlatformRoot::makePrivateFolders(lockPath().parent_path());
    // The close-on-exec flag matters because a flock lasts as long as a copy of its descriptor is
    // open; a program started from here would otherwise keep the lock.
    int fd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Accepts -1 as "nothing held", which lets the destructor and commit call it unconditionally.
void closeLock(int fd) {
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

} // namespace

// --- NetworkInterface

std::string NetworkInterface::interfaceType() const {
    const std::string type = entity_[kSCPropNetInterfaceType].asString();
    const std::string hardware = entity_[kSCPropNetInterfaceHardware].asString();
    // The connection types are tested before the hardware, so a PPP service running over
    // "Ethernet" hardware still reports "PPP". With Type "Ethernet" and Hardware "AirPort" the
    // result is "IEEE80211".
    if (type == kSCNetworkInterfaceTypePPP || type == kSCNetworkInterfaceTypeIPSec)
        return type;
    if (hardware == kSCEntNetAirPort)
        return kSCNetworkInterfaceTypeIEEE80211;
    return hardware.empty() ? type : hardware;
}

std::optional<std::string> NetworkInterface::bsdName() const {
    if (!entity_[kSCPropNetInterfaceDeviceName].isString())
        return std::nullopt;
    return entity_[kSCPropNetInterfaceDeviceName].string();
}

std::optional<std::string> NetworkInterface::localizedDisplayName() const {
    if (!entity_[kSCPropUserDefinedName].isString())
        return std::nullopt;
    return entity_[kSCPropUserDefinedName].string();
}

std::optional<std::string> NetworkInterface::hardwareAddressString() const {
    // PPP and IPSec are connections rather than adapters, so they report no address even if the
    // entity names a device.
    const std::string type = interfaceType();
    if (type == kSCNetworkInterfaceTypePPP || type == kSCNetworkInterfaceTypeIPSec)
        return std::nullopt;
    auto bsd = bsdName();
    return bsd ? hardwareAddressForBSDName(*bsd) : std::nullopt;
}

namespace {

constexpr const char* kWiFiDocument = "WiFi";
constexpr const char* kJoinModeFallback = "JoinModeFallback";

// Wi-Fi is the one type whose entity has a different name: the type is "IEEE80211" but the
// settings sit under "AirPort". The other types name their entity directly.
std::string configurationEntityName(const NetworkInterface& iface) {
    const std::string type = iface.interfaceType();
    return type == kSCNetworkInterfaceTypeIEEE80211 ? kSCEntNetAirPort : type;
}

// The Mac's Wi-Fi adapter is the "WiFi" document's device ("en1" when it names none).
bool isWiFiAdapter(const NetworkInterface& iface, const Value& wifi) {
    if (!wifi.isDictionary() || !wifi["Exists"].asBool(true) ||
        iface.interfaceType() != kSCNetworkInterfaceTypeIEEE80211)
        return false;
    auto bsd = iface.bsdName();
    return bsd && *bsd == wifi["Interface"].asString("en1");
}

} // namespace

// Starts from the entity stored in the session and lays the live join mode over it, wrapped in a
// one-element array. A mode set through setConfiguration therefore doesn't show here until the
// session has committed.
Value NetworkInterface::configuration() const {
    Value config = prefs_->pathGetValue("/NetworkServices/" + serviceID_ + "/" + configurationEntityName(*this));
    try {
        Value wifi = WorldState::read(kWiFiDocument);
        if (config.isDictionary() && isWiFiAdapter(*this, wifi))
            config.set(kJoinModeFallback, Value(Array{Value(wifi[kJoinModeFallback].asString("Prompt"))}));
    } catch (const std::exception&) {
        // no usable root: the preferences alone
    }
    return config;
}

bool NetworkInterface::setConfiguration(const Value& configuration) {
    if (!configuration.isDictionary())
        return false;
    if (!prefs_->pathSetValue("/NetworkServices/" + serviceID_ + "/" + configurationEntityName(*this), configuration))
        return false;
    // The entity is already stored in the session by now, so failing to read the Wi-Fi document
    // only leaves the join mode unqueued and the call still succeeds.
    try {
        const Value& mode = configuration[kJoinModeFallback];
        // Takes either a bare string or the first element of an array, the shape configuration()
        // returns. An empty array falls through to itself, isn't a string, and queues nothing.
        const Value& first = mode.isArray() && !mode.arrayValue().empty() ? mode.arrayValue().front() : mode;
        if (first.isString() && isWiFiAdapter(*this, WorldState::read(kWiFiDocument)))
            prefs_->setPendingJoinModeFallback(first.string());
    } catch (const std::exception&) {
    }
    return true;
}

// --- NetworkService

std::optional<std::string> NetworkService::name() const {
    Value v = prefs_->pathGetValue("/NetworkServices/" + id_ + "/" + kSCPropUserDefinedName);
    if (!v.isString())
        return std::nullopt;
    return v.string();
}

// A service is active unless its inactive marker says otherwise, so a service without the key is
// enabled.
bool NetworkService::enabled() const {
    return !prefs_->pathGetValue("/NetworkServices/" + id_ + "/" + kSCResvInactive).asBool(false);
}

bool NetworkService::setEnabled(bool on) {
    const std::string path = "/NetworkServices/" + id_ + "/" + kSCResvInactive;
    if (on) {
        // Enabling deletes the marker instead of storing a false value. The result is ignored
        // because a marker that was already absent is the wanted state.
        prefs_->pathRemoveValue(path);
        return true;
    }
    return prefs_->pathSetValue(path, 1);
}

std::optional<NetworkInterface> NetworkService::interface() const {
    Value entity = protocolConfiguration(kSCEntNetInterface);
    if (!entity.isDictionary())
        return std::nullopt;
    return NetworkInterface(prefs_, id_, entity);
}

Value NetworkService::configuration() const {
    return prefs_->pathGetValue("/NetworkServices/" + id_);
}

bool NetworkService::setConfiguration(const Value& configuration) {
    if (!configuration.isDictionary())
        return false;
    Value next = configuration;
    // The old name has to be fetched before the write below, which replaces the whole service
    // dictionary and the name with it.
    Value name = prefs_->pathGetValue("/NetworkServices/" + id_ + "/" + kSCPropUserDefinedName);
    if (!next.contains(kSCPropUserDefinedName) && name.isString())
        next.set(kSCPropUserDefinedName, name);
    return prefs_->pathSetValue("/NetworkServices/" + id_, next);
}

Value NetworkService::protocolConfiguration(const std::string& entity) const {
    return prefs_->pathGetValue("/NetworkServices/" + id_ + "/" + entity);
}

bool NetworkService::setProtocolConfiguration(const std::string& entity, const Value& value) {
    return prefs_->pathSetValue("/NetworkServices/" + id_ + "/" + entity, value);
}

// --- NetworkSet

std::optional<std::string> NetworkSet::name() const {
    Value v = prefs_->pathGetValue("/Sets/" + id_ + "/" + kSCPropUserDefinedName);
    if (!v.isString())
        return std::nullopt;
    return v.string();
}

std::optional<std::vector<std::string>> NetworkSet::serviceOrder() const {
    Value v = prefs_->pathGetValue("/Sets/" + id_ + "/Network/Global/IPv4/" + kSCPropNetServiceOrder);
    if (!v.isArray())
        return std::nullopt;
    // An order that exists but is empty gives an empty list, distinct from the nullopt of a
    // missing one. Entries that aren't strings are skipped.
    std::vector<std::string> out;
    for (const auto& id : v.arrayValue())
        if (id.isString())
            out.push_back(id.string());
    return out;
}

bool NetworkSet::setServiceOrder(const std::vector<std::string>& order) {
    Value v(Array{});
    for (const auto& id : order)
        v.append(id);
    return prefs_->pathSetValue("/Sets/" + id_ + "/Network/Global/IPv4/" + kSCPropNetServiceOrder, v);
}

std::vector<NetworkService> NetworkSet::services() const {
    std::vector<NetworkService> out;
    // The keys of this dictionary are the service identifiers, so the links themselves needn't be
    // followed. An identifier without a dictionary under /NetworkServices is left out.
    const Value entries = prefs_->pathGetValue("/Sets/" + id_ + "/Network/Service");
    for (const auto& [id, link] : entries.dictionaryValue()) {
        (void)link;
        if (prefs_->pathGetValue("/NetworkServices/" + id).isDictionary())
            out.emplace_back(prefs_, id);
    }
    return out;
}

// --- Preferences

std::shared_ptr<Preferences> Preferences::create(const std::string& name, int* status) {
    std::shared_ptr<Preferences> prefs(new Preferences(name));
    if (!prefs->load()) {
        if (status)
            *status = prefs->lastError_;
        return nullptr;
    }
    if (status)
        *status = kSCStatusOK;
    return prefs;
}

Preferences::~Preferences() {
    closeLock(lockFd_);
}

bool Preferences::load() {
    try {
        Value doc = currentPreferences();
        // A null document has two meanings: with no file it becomes an empty configuration, while
        // with a file present it falls to the check below and is reported as
        // kSCStatusNoConfigFile.
        if (doc.isNull() && !fs::exists(PlatformRoot::map(kPreferencesMacPath)))
            doc = Value(Dictionary{}); // no file yet: an empty configuration
        if (!doc.isDictionary()) {
            lastError_ = kSCStatusNoConfigFile;
            return false;
        }
        // Assigned only once the new document has passed the checks, so a failed synchronize
        // leaves the session's current document in place.
        doc_ = doc;
        lastError_ = kSCStatusOK;
        return true;
    } catch (const std::exception&) {
        lastError_ = kSCStatusAccessError;
        return false;
    }
}

bool Preferences::synchronize() {
    return load();
}

std::string Preferences::resolve(const std::string& path, int depth) const {
    // Follows a link on the way, the way the set's service entries point into /NetworkServices; a
    // chain of links is cut short rather than followed round a loop.
    std::vector<std::string> parts = splitPath(path);
    const Value* node = &doc_;
    std::string resolved;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        resolved += "/" + parts[i];
        node = node ? node->find(parts[i]) : nullptr;
        // Links hold full paths, so resolution restarts from the root with the remaining parts
        // appended. If /Sets/A/Network/Service/X links to /NetworkServices/X, then asking for its
        // IPv4 child resolves to /NetworkServices/X/IPv4. At depth 8 links are no longer followed
        // and the path is returned as it stands.
        if (node && (*node)[kSCResvLink].isString() && depth < 8) {
            std::string rest;
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                rest += "/" + parts[j];
            return resolve((*node)[kSCResvLink].string() + rest, depth + 1);
        }
    }
    return resolved;
}

Value Preferences::pathGetValue(const std::string& path) const {
    const Value* node = &doc_;
    for (const auto& part : splitPath(resolve(path))) {
        node = node->find(part);
        if (!node)
            return Value();
    }
    return *node;
}

bool Preferences::pathSetValue(const std::string& path, const Value& value) {
    std::vector<std::string> parts = splitPath(resolve(path));
    // The root itself can't be replaced, and a top-level key takes only a dictionary: a string at
    // "/CurrentSet" is refused, a dictionary at "/Sets" is accepted.
    if (parts.empty() || (!value.isDictionary() && parts.size() < 2)) {
        lastError_ = kSCStatusInvalidArgument;
        return false;
    }
    Value* node = &doc_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Dictionary& dict = node->mutableDictionary();
        // Indexing creates a missing step as null, and the walk goes on into it, so intermediate
        // dictionaries needn't exist beforehand. A step already holding some other kind of value
        // stops the write rather than being overwritten.
        Value& child = dict[parts[i]];
        if (!child.isDictionary() && !child.isNull()) {
            lastError_ = kSCStatusFailed;
            return false;
        }
        node = &child;
    }
    node->mutableDictionary()[parts.back()] = value;
    lastError_ = kSCStatusOK;
    return true;
}

// Unlike pathSetValue, this looks steps up without creating them, and returns false when one is
// missing. It doesn't touch lastError_.
bool Preferences::pathRemoveValue(const std::string& path) {
    std::vector<std::string> parts = splitPath(resolve(path));
    if (parts.empty())
        return false;
    Value* node = &doc_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!node->isDictionary())
            return false;
        auto& dict = node->mutableDictionary();
        auto it = dict.find(parts[i]);
        if (it == dict.end())
            return false;
        node = &it->second;
    }
    return node->erase(parts.back());
}

bool Preferences::lock(bool wait) {
    // Locking twice succeeds without reopening the file. The lock isn't counted, so a single
    // unlock releases it.
    if (lockFd_ >= 0)
        return true;
    try {
        lockFd_ = openLock(wait);
    } catch (const std::exception&) {
        lockFd_ = -1;
    }
    lastError_ = lockFd_ >= 0 ? kSCStatusOK : kSCStatusPrefsBusy;
    return lockFd_ >= 0;
}

bool Preferences::unlock() {
    if (lockFd_ < 0)
        return false;
    closeLock(lockFd_);
    lockFd_ = -1;
    return true;
}

bool Preferences::commit() {
    try {
        // A session that already holds the lock must not open the file again: flock treats a
        // second descriptor as a rival even within one process, and the waiting call would block
        // on itself. The -1 then also keeps closeLock below from releasing the session's own lock.
        int fd = lockFd_ >= 0 ? -1 : openLock(true);
        bool ok = commitPreferences(doc_);
        // The join mode goes out only after the preferences were written, still within the lock.
        // It's cleared after the update, so a failed commit keeps it for the next attempt and a
        // successful one doesn't write it again.
        if (ok && pendingJoinMode_) {
            WorldState::update(kWiFiDocument, [&](Value& wifi) {
                if (wifi.isDictionary())
                    wifi.set(kJoinModeFallback, *pendingJoinMode_);
            });
            pendingJoinMode_.reset();
        }
        closeLock(fd);
        lastError_ = ok ? kSCStatusOK : kSCStatusFailed;
        return ok;
    } catch (const std::exception&) {
        lastError_ = kSCStatusAccessError;
        return false;
    }
}

std::optional<NetworkSet> Preferences::currentSet() {
    Value current = doc_["CurrentSet"];
    if (!current.isString() || current.string().rfind("/Sets/", 0) != 0)
        return std::nullopt;
    // Skips the six characters of "/Sets/", so "/Sets/ABC" gives "ABC".
    std::string id = current.string().substr(6);
    if (id.empty() || !doc_["Sets"][id].isDictionary())
        return std::nullopt;
    return NetworkSet(shared_from_this(), id);
}

std::optional<NetworkService> Preferences::service(const std::string& serviceID) {
    if (serviceID.empty() || !doc_["NetworkServices"][serviceID].isDictionary())
        return std::nullopt;
    return NetworkService(shared_from_this(), serviceID);
}

// Walks /NetworkServices directly, so services that belong to no set are included.
std::vector<NetworkService> Preferences::allServices() {
    std::vector<NetworkService> out;
    for (const auto& [id, svc] : doc_["NetworkServices"].dictionaryValue())
        if (svc.isDictionary())
            out.emplace_back(shared_from_this(), id);
    return out;
}

} // namespace mac::sysconfig
