#pragma once
// SystemConfiguration preferences sessions (SCPreferences and the SCNetwork configuration API)
// over the root's /Library/Preferences/SystemConfiguration/preferences.plist.
//
// A session reads the file when it is created (and on synchronize); changes stay in the session
// until commit writes the whole document atomically. lock() keeps other sessions, in this or any
// other process, from committing meanwhile; a commit without the lock takes it for the write.
// Nothing here caches across sessions, so a change the helper commits is seen by the next session.

#include "mac/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mac::sysconfig {

class Preferences;
class NetworkService;

// An interface of a service (SCNetworkInterfaceRef): the service's Interface entity.
class NetworkInterface {
public:
    NetworkInterface(std::shared_ptr<Preferences> prefs, std::string serviceID, Value entity)
        : prefs_(std::move(prefs)), serviceID_(std::move(serviceID)), entity_(std::move(entity)) {}

    // SCNetworkInterfaceGetInterfaceType: "IEEE80211" for AirPort hardware, "PPP" and "IPSec" for
    // those connection types, else the hardware name ("Ethernet", "FireWire", "Bluetooth"...).
    std::string interfaceType() const;
    std::optional<std::string> bsdName() const;
    std::optional<std::string> localizedDisplayName() const;
    // From the simulated hardware (the live network), not from the preferences.
    std::optional<std::string> hardwareAddressString() const;
    // The service entity named after the interface type ("AirPort" for Wi-Fi, "Ethernet", "PPP"...);
    // null when the service has none. For the Mac's Wi-Fi adapter (the "WiFi" document's device) the
    // "JoinModeFallback" is the adapter's live value, the one the Wi-Fi tool reads and sets.
    Value configuration() const;
    // SCNetworkInterfaceSetConfiguration: replaces the entity in the session (a dictionary only);
    // the Wi-Fi adapter's "JoinModeFallback" reaches the "WiFi" document when the session commits.
    bool setConfiguration(const Value& configuration);
    const Value& entity() const { return entity_; }

private:
    std::shared_ptr<Preferences> prefs_;
    std::string serviceID_;
    Value entity_;
};

class NetworkService {
public:
    NetworkService(std::shared_ptr<Preferences> prefs, std::string serviceID)
        : prefs_(std::move(prefs)), id_(std::move(serviceID)) {}

    const std::string& serviceID() const { return id_; }
    std::optional<std::string> name() const;
    bool enabled() const;
    bool setEnabled(bool enabled);
    std::optional<NetworkInterface> interface() const;
    // The whole service dictionary (entity name to entity dictionary), as the helper reports it.
    Value configuration() const;
    // Replaces the entities; the service's name is kept when the new dictionary has none.
    bool setConfiguration(const Value& configuration);
    Value protocolConfiguration(const std::string& entity) const;
    bool setProtocolConfiguration(const std::string& entity, const Value& value);

private:
    std::shared_ptr<Preferences> prefs_;
    std::string id_;
};

class NetworkSet {
public:
    NetworkSet(std::shared_ptr<Preferences> prefs, std::string setID)
        : prefs_(std::move(prefs)), id_(std::move(setID)) {}

    const std::string& setID() const { return id_; }
    std::optional<std::string> name() const;
    // The service identifiers in the user's order; nothing when the set has no order.
    std::optional<std::vector<std::string>> serviceOrder() const;
    bool setServiceOrder(const std::vector<std::string>& order);
    // The set's services, in no particular order.
    std::vector<NetworkService> services() const;

private:
    std::shared_ptr<Preferences> prefs_;
    std::string id_;
};

class Preferences : public std::enable_shared_from_this<Preferences> {
public:
    // SCPreferencesCreate: null (with the status in *status) when the root cannot be used or the
    // file is not a property list; a missing file is an empty configuration.
    static std::shared_ptr<Preferences> create(const std::string& name, int* status = nullptr);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    const std::string& name() const { return name_; }
    int lastError() const { return lastError_; }

    // The whole document, and values under "/"-separated paths; a "__LINK__" on the way is followed.
    const Value& document() const { return doc_; }
    Value getValue(const std::string& key) const { return doc_[key]; }
    Value pathGetValue(const std::string& path) const;
    bool pathSetValue(const std::string& path, const Value& value);
    bool pathRemoveValue(const std::string& path);

    bool lock(bool wait);
    bool unlock();
    bool isLocked() const { return lockFd_ >= 0; }
    bool commit();
    // The running system picks the committed configuration up; nothing more to do here.
    bool apply() { return true; }
    // Re-reads the file, dropping changes that were not committed.
    bool synchronize();

    std::optional<NetworkSet> currentSet();
    std::optional<NetworkService> service(const std::string& serviceID);
    std::vector<NetworkService> allServices();

    // A join mode set through an interface configuration, written to the "WiFi" document at commit.
    void setPendingJoinModeFallback(std::string mode) { pendingJoinMode_ = std::move(mode); }

private:
    explicit Preferences(std::string name) : name_(std::move(name)) {}
    bool load();
    std::string resolve(const std::string& path, int depth = 0) const;

    std::string name_;
    Value doc_;
    int lockFd_ = -1;
    int lastError_ = 0;
    std::optional<std::string> pendingJoinMode_;
};

} // namespace mac::sysconfig
