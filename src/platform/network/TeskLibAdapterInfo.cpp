/*
 * Builds snapshot records of network services from two sources: the preferences supply names, type
 * and the enabled flag, and the dynamic store supplies the current addresses, router and DNS
 * servers. The enumerators and adapterWithServiceID open a guarded preferences session and hand it
 * to initWithServiceID, which fills the record step by step and returns null if a source is
 * lacking. A record does not follow later changes; only its IPv4 and DNS parts can be read again,
 * through the public populate methods. One process-wide lock covers the building and those store
 * reads.
 */
#include "platform/network/TeskLibAdapterInfo.h"

#include "mac/Bundle.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCSchema.h"
#include "platform/network/TeskLibSCSession.h"

#include <mutex>

using namespace mac::sysconfig;

namespace {

// Recursive because initWithServiceID holds it while calling the private populate methods, which
// lock it again; a plain mutex would deadlock there.
std::recursive_mutex& adapterLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// An array copied, a single text wrapped, anything else empty.
TeskLibTextArray textArray(const mac::Value& v) {
    TeskLibTextArray out;
    if (v.isString()) {
        out.push_back(v.string());
    } else if (v.isArray()) {
        // Entries that are not text are skipped, so the result can be shorter than the source
        // array.
        for (const auto& item : v.arrayValue())
            if (item.isString())
                out.push_back(item.string());
    }
    return out;
}

// Keys point at the State domain, which holds the values in use now, as opposed to the configured
// ones in Setup.
std::string stateKey(const std::string& serviceID, const char* entity) {
    return DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, serviceID, entity);
}

mac::Value orNA(const std::optional<std::string>& text) {
    return text ? mac::Value(*text) : mac::Value("N/A");
}

// Absent and empty differ: no list gives "N/A", while an empty list gives an empty array.
mac::Value orNA(const std::optional<TeskLibTextArray>& list) {
    if (!list)
        return mac::Value("N/A");
    mac::Value out(mac::Array{});
    for (const auto& s : *list)
        out.append(s);
    return out;
}

} // namespace

std::vector<TeskLibAdapterInfoRef> TeskLibAdapterInfo::enumerateAdapters(const std::optional<std::string>& type) {
    TeskLibSCSetClientName(mac::Bundle::main()->bundleIdentifier());
    std::vector<TeskLibAdapterInfoRef> out;
    TeskLibSCSessionGuard guard(false, false);
    auto prefs = guard.preferences();
    // A failed session yields an empty list, which callers cannot tell from a set without matching
    // services.
    if (guard.error() != 0 || !prefs)
        return out;
    auto set = prefs->currentSet();
    if (!set)
        return out;
    auto order = set->serviceOrder();
    if (!order)
        return out;
    for (const auto& id : *order) {
        auto service = prefs->service(id);
        if (!service)
            continue;
        auto iface = service->interface();
        if (!iface)
            continue;
        // Filtering comes before the record is built, which spares the store reads for services of
        // other types.
        if (type && iface->interfaceType() != *type)
            continue;
        // With no store passed in, each record opens its own dynamic-store session. A service that
        // cannot be read is left out and the rest still follow in order.
        if (auto record = initWithServiceID(id, prefs, nullptr))
            out.push_back(record);
    }
    return out;
}

std::vector<TeskLibAdapterInfoRef> TeskLibAdapterInfo::enumerateWiredAdapters() {
    return enumerateAdapters(std::string(kSCNetworkInterfaceTypeEthernet));
}

std::vector<TeskLibAdapterInfoRef> TeskLibAdapterInfo::enumerateWirelessAdapters() {
    return enumerateAdapters(std::string(kSCNetworkInterfaceTypeIEEE80211));
}

TeskLibAdapterInfoRef TeskLibAdapterInfo::adapterWithServiceID(const std::optional<std::string>& serviceID) {
    TeskLibSCSessionGuard guard(false, false);
    // The guard's error is not checked here; a null preferences pointer is turned away by
    // initWithServiceID.
    return initWithServiceID(serviceID, guard.preferences(), nullptr);
}

TeskLibAdapterInfoRef TeskLibAdapterInfo::initWithServiceID(const std::optional<std::string>& serviceID,
                                                            const std::shared_ptr<Preferences>& prefs,
                                                            const std::shared_ptr<DynamicStore>& givenStore) {
    if (!serviceID || !prefs)
        return nullptr;
    auto record = std::make_shared<TeskLibAdapterInfo>();
    std::lock_guard<std::recursive_mutex> g(adapterLock());
    std::shared_ptr<DynamicStore> store = givenStore ? givenStore : DynamicStore::create("TeskLib");
    auto service = prefs->service(*serviceID);
    if (!service || !store)
        return nullptr;
    auto iface = service->interface();
    if (!iface)
        return nullptr;

    // Must be set before the populate calls below, which dereference it to build their store keys.
    record->guid_ = *serviceID;
    record->type_ = iface->interfaceType();
    record->populateIPInfo(*store);
    record->populateDNSInfo(*store);
    record->friendlyName_ = iface->localizedDisplayName();
    record->bsdName_ = iface->bsdName();
    record->active_ = service->enabled();
    record->serviceName_ = service->name();
    record->macAddress_ = iface->hardwareAddressString();
    mac::Value config = iface->configuration();
    // Power is read for Wi-Fi only. Other types keep the default of true, and a Wi-Fi
    // configuration without the power entry counts as off. The type was assigned above, so
    // dereferencing it holds.
    if (config.isDictionary() && *record->type_ == kSCNetworkInterfaceTypeIEEE80211)
        record->powered_ = config[kSCPropNetAirPortPowerEnabled].asBool(false);
    record->populateLinkStatus();
    return record;
}

// Without an identifier, or when no session can be opened, the earlier values stay as they are.
void TeskLibAdapterInfo::populateIPInfo() {
    if (!guid_)
        return;
    if (auto store = DynamicStore::create("Adapter(" + *guid_ + ")Monitor"))
        populateIPInfo(*store);
}

void TeskLibAdapterInfo::populateDNSInfo() {
    if (!guid_)
        return;
    if (auto store = DynamicStore::create("Adapter(" + *guid_ + ")Monitor"))
        populateDNSInfo(*store);
}

void TeskLibAdapterInfo::populateIPInfo(DynamicStore& store) {
    std::lock_guard<std::recursive_mutex> g(adapterLock());
    mac::Value ipv4 = store.copyValue(stateKey(*guid_, kSCEntNetIPv4));
    // A service with no IPv4 state gets empty lists, not absent ones, so an adapter that lost its
    // address does not keep showing the old one. Its description then has empty arrays for
    // addresses and masks but "N/A" for the router.
    if (ipv4.isNull()) {
        routerIP_.reset();
        ipAddresses_ = TeskLibTextArray{};
        subnetMasks_ = TeskLibTextArray{};
        return;
    }
    const mac::Value& router = ipv4[kSCPropNetIPv4Router];
    routerIP_ = router.isString() ? std::optional<std::string>(router.string()) : std::nullopt;
    ipAddresses_ = textArray(ipv4[kSCPropNetIPv4Addresses]);
    subnetMasks_ = textArray(ipv4[kSCPropNetIPv4SubnetMasks]);
}

void TeskLibAdapterInfo::populateDNSInfo(DynamicStore& store) {
    std::lock_guard<std::recursive_mutex> g(adapterLock());
    // A missing DNS entity or server entry ends as an empty list, which also clears servers from
    // an earlier reading.
    dnsList_ = textArray(store.copyValue(stateKey(*guid_, kSCEntNetDNS))[kSCPropNetDNSServerAddresses]);
}

void TeskLibAdapterInfo::populateLinkStatus() {
    // Called only while a record is built; refreshing IPv4 or DNS later leaves this value
    // untouched.
    linkStatus_ = connectionStatus(*guid_);
}

// Wi-Fi power is not part of the description, and the active flag appears as 1 or 0.
mac::Value TeskLibAdapterInfo::descriptionDictionary() const {
    return mac::Value::dictionary({
        {"FriendlyName", orNA(friendlyName_)},
        {"BSDName", orNA(bsdName_)},
        {"ServiceName", orNA(serviceName_)},
        {"ServiceID", orNA(guid_)},
        {"Type", orNA(type_)},
        {"LinkStatus", linkStatus_},
        {"IPAddresses", orNA(ipAddresses_)},
        {"SubnetMasks", orNA(subnetMasks_)},
        {"RouterIP", orNA(routerIP_)},
        {"MACAddress", orNA(macAddress_)},
        {"DNSList", orNA(dnsList_)},
        {"Active", active_ ? 1 : 0},
    });
}
