/*
 * Reads router addresses from the dynamic store, turns IPv4 key changes into notifications, makes
 * UUID texts and searches for an address in a free subnet. Router lookups and the change callback
 * open a TeskLibSCSessionGuard for the preferences and pair it with a dynamic store session. The
 * watch's store is set only while watching, which is how start and stop know the state.
 * FindNonConflictingAddress alternates a test, IsSameOctetSubnet, with a step, NextSubnetAddress;
 * both use the octet picked by steppedOctet.
 */
#include "platform/network/TeskLibNetworkHelpers.h"

#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCSchema.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "platform/network/TeskLibSCSession.h"
#include "platform/validate/Validators.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <random>

using namespace mac::sysconfig;

namespace {

constexpr const char* kIPv4KeyPattern = "State:/Network/Service/[^/]+/IPv4";
constexpr const char* kServiceKeyPrefix = "State:/Network/Service/";

struct Watch {
    std::mutex mutex;
    std::shared_ptr<DynamicStore> store;
};

Watch& watch() {
    static Watch* w = new Watch;
    return *w;
}

// The four decimal octets of a dotted quad already known to be valid.
std::array<int, 4> octets(const std::string& text) {
    std::array<int, 4> out{0, 0, 0, 0};
    std::sscanf(text.c_str(), "%d.%d.%d.%d", &out[0], &out[1], &out[2], &out[3]);
    return out;
}

// The place the mask's last non-zero octet is in (0 when the mask is 0.0.0.0).
int steppedOctet(const std::array<int, 4>& mask) {
    for (int i = 3; i > 0; --i)
        if (mask[i] > 0)
            return i;
    return 0;
}

void AdapterIPv4ChangeCallback(DynamicStore& store, const std::vector<std::string>& changedKeys) {
    mac::Value keys(mac::Array{});
    for (const auto& k : changedKeys)
        keys.append(k);
    TeskLog(kTeskLogVerbose, "DynamicStoreNotificationHandler hit with keys:\n%@", &keys);
    for (const auto& key : changedKeys) {
        if (key.rfind(kServiceKeyPrefix, 0) != 0 || key.size() < 4 || key.compare(key.size() - 4, 4, "IPv4") != 0)
            continue;
        // Opened per key and held to the end of the pass, so the record is built and posted under
        // the session lock; the lock is re-entrant, so code called on this thread can nest a guard
        // of its own.
        TeskLibSCSessionGuard guard(false, false);
        // For "State:/Network/Service/ABC/IPv4" the cut at the last slash leaves
        // "State:/Network/Service/ABC", and the text after the slash that is then last is the
        // identifier ABC.
        std::string path = key.substr(0, key.rfind('/'));
        std::string serviceID = path.substr(path.rfind('/') + 1);
        auto record = TeskLibAdapterInfo::initWithServiceID(serviceID, guard.preferences(), store.shared_from_this());
        if (!record)
            continue;
        mac::Value id(serviceID);
        TeskLog(kTeskLogVerbose, "Notifying that %@ adapter's IPv4 info has changed", &id);
        mac::NotificationCenter::defaultCenter().post(kTeskLibAdapterIPv4ChangeNotification, record,
                                                      {{"ChangedKey", std::any(key)}});
    }
}

} // namespace

std::optional<std::vector<std::string>> RouterAddressesForInterfaceType(const std::optional<std::string>& type) {
    if (!type)
        return std::nullopt;
    // Must come before the guard, because a new session takes its client name at the moment it is
    // created.
    TeskLibSCSetClientName(mac::Bundle::main()->bundleIdentifier());
    std::vector<std::string> out;
    TeskLibSCSessionGuard guard(false, false);
    auto prefs = guard.preferences();
    // A failed session, like a missing service order or store below, gives an empty list; only a
    // missing type gives nothing.
    if (guard.error() != 0 || !prefs)
        return out;
    auto set = prefs->currentSet();
    auto order = set ? set->serviceOrder() : std::nullopt;
    auto store = DynamicStore::create("TeskLib");
    if (!order || !store)
        return out;
    for (const auto& id : *order) {
        auto service = prefs->service(id);
        auto iface = service ? service->interface() : std::nullopt;
        if (!iface || iface->interfaceType() != *type)
            continue;
        mac::Value router = store->copyValue(
            DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, id, kSCEntNetIPv4))[kSCPropNetIPv4Router];
        if (router.isString())
            out.push_back(router.string());
    }
    return out;
}

std::optional<std::vector<std::string>> WiredRouterAddresses() {
    return RouterAddressesForInterfaceType(std::string(kSCNetworkInterfaceTypeEthernet));
}

std::optional<std::vector<std::string>> WirelessRouterAddresses() {
    return RouterAddressesForInterfaceType(std::string(kSCNetworkInterfaceTypeIEEE80211));
}

void StartAdapterIPv4Notifications() {
    Watch& w = watch();
    std::lock_guard<std::mutex> g(w.mutex);
    if (w.store)
        return;
    auto store = DynamicStore::create("TeskLib", AdapterIPv4ChangeCallback);
    if (!store || !store->setNotificationKeys({}, {kIPv4KeyPattern}))
        return;
    if (!store->scheduleWithRunLoop(mac::MainLoop::current(), mac::kDefaultRunLoopMode))
        return;
    // Stored last, after each step has succeeded, so that a failed start leaves the watch empty
    // and a later call can try again.
    w.store = store;
}

void StopAdapterIPv4Notifications() {
    std::shared_ptr<DynamicStore> store;
    {
        Watch& w = watch();
        std::lock_guard<std::mutex> g(w.mutex);
        // Taking the store out under the mutex makes a second stop find null; the unscheduling
        // then runs with the mutex released.
        store.swap(w.store);
    }
    if (store)
        store->unscheduleFromRunLoop();
}

std::string NewUUIDString() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t hi, lo;
    {
        std::lock_guard<std::mutex> g(mutex);
        hi = engine();
        lo = engine();
    }
    // The version digit is the first of the third group; the variant fills the top two bits of the
    // fourth, which therefore starts with 8, 9, A or B.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull; // RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

// Returns the address unchanged when a check fails. With checkMask false the caller must have
// validated the mask itself, as FindNonConflictingAddress does.
std::string NextSubnetAddress(const std::string& address, const std::string& mask, bool checkMask) {
    if (checkMask && !IsValidSubnetMaskString(mask))
        return address;
    if (!IsValidIPv4Address(address, false))
        return address;
    std::array<int, 4> a = octets(address);
    std::array<int, 4> m = octets(mask);
    int place = steppedOctet(m);
    a[place] += 1;
    if (a[place] > m[place])
        a[place] = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

bool IsSameOctetSubnet(const std::string& address, const std::string& other, const std::string& mask) {
    if (!IsValidIPv4Address(address, false) || !IsValidIPv4Address(other, false) || !IsValidSubnetMaskString(mask))
        return false;
    if (address == other)
        return true;
    std::array<int, 4> a = octets(address);
    std::array<int, 4> b = octets(other);
    int last = steppedOctet(octets(mask));
    for (int i = 0; i <= last; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

std::optional<std::string> FindNonConflictingAddress(const std::string& address,
                                                     const std::optional<std::vector<std::string>>& others,
                                                     const std::string& mask) {
    // Each pass either answers or moves the candidate at least one subnet on; after as many passes
    // as the stepped octet has values, every subnet has been tried and none is free.
    constexpr int kMaxPasses = 257;
    std::string current = address;
    // Without a list the loop is skipped, and a valid address comes back as it is, whatever the
    // mask.
    for (int pass = 0; IsValidIPv4Address(current, false) && others; ++pass) {
        if (others->empty())
            return current;
        if (!IsValidSubnetMaskString(mask))
            return std::nullopt;
        if (pass >= kMaxPasses)
            return std::nullopt;
        std::string candidate = current;
        bool conflicted = false;
        for (const auto& other : *others) {
            if (IsSameOctetSubnet(candidate, other, mask)) {
                candidate = NextSubnetAddress(candidate, mask, false);
                conflicted = true;
            }
        }
        if (!conflicted)
            return current;
        // Stepped all the way round within one pass: back where it started, and still taken.
        if (candidate == current)
            return std::nullopt;
        current = candidate;
    }
    if (IsValidIPv4Address(current, false))
        return current;
    return std::nullopt;
}
