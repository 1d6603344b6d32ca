/*
 * Creates the object that talks HNAP to the router and reports the addresses connected with it.
 * NewHotSpotClient takes the cached router address, or runs discovery and stores what that
 * returns, and builds the device's URL from it. The address getters, and through them the search
 * for the Mac's own address, read that shared state under the lock that NewHotSpotClient holds
 * while discovering. GetRouterHardwareAddress uses none of this state: its caller supplies the
 * router address, and the answer comes from the system configuration store.
 */
#include "engine/EngineSettings.h"
#include "engine/HotSpotClient.h"
#include "engine/HotSpotClientState.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Format.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCSchema.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibAdapterInfo.h"

#include <new>

namespace HotSpotCPPClient {

namespace {

using HotSpotClient::detail::clientState;

constexpr int kErrorNoPassword = 3;
constexpr int kErrorNoRouter = 7;

// The copy is made while the lock is held, so the caller can go on using it after another thread
// changes the state.
std::optional<std::string> readAddress(const std::optional<std::string> HotSpotClient::detail::ClientState::*field) {
    std::lock_guard<std::recursive_mutex> lock(GetClientLock());
    return clientState().*field;
}

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

// Recursive, so a thread that already holds the lock can call the address getters, which take it
// again.
std::recursive_mutex& GetClientLock() {
    static std::recursive_mutex lock;
    return lock;
}

// error must not be null. The expected serial and model matter only to discovery, so they have no
// effect when an address is cached and force is false.
std::unique_ptr<Zek::Device> NewHotSpotClient(const std::optional<std::string>& adminPassword, int* error,
                                              const std::optional<std::string>& expectedSerial,
                                              const std::optional<std::string>& expectedModel, bool force) {
    *error = 0;
    std::string url;
    {
        // Held through the whole discovery: other threads asking for an address wait until it
        // ends, and two callers cannot discover at once.
        std::lock_guard<std::recursive_mutex> lock(GetClientLock());
        HotSpotClient::detail::ClientState& state = clientState();
        if (force || !state.cachedAddress) {
            std::optional<std::string> found =
                HotSpotClient::DiscoverAndValidateHotSpot(adminPassword, expectedSerial, expectedModel, error);
            // Stored before the outcome is checked. A search that finds nothing thus clears the
            // old address and makes the next call search again, while an address returned together
            // with an error stays cached.
            state.cachedAddress = found;
            if (!found || *error != 0) {
                if (!found && *error == 0)
                    *error = kErrorNoRouter;
                TeskLog(kTeskLogInfo, "HotSpotCPPClient::NewHotSpotClient: DiscoverAndValidateHotspot failed");
                return nullptr;
            }
            // An empty address does not replace the last one that was really found.
            if (!found->empty())
                state.lastDiscoveredAddress = found;
        }
        url = "http://" + state.cachedAddress.value_or("") + "/HNAP1/";
    }
    std::unique_ptr<Zek::Device> device(new (std::nothrow) Zek::Device(url.c_str(), kHnapAdminUserSetting,
                                                                       adminPassword ? adminPassword->c_str() : ""));
    if (!device) {
        if (*error == 0)
            *error = kErrorNoRouter;
        TeskLog(kTeskLogInfo, "HotSpotCPPClient::NewHotSpotClient: Allocating client failed");
    }
    return device;
}

std::optional<std::string> GetCachedHotSpotIP() {
    return readAddress(&HotSpotClient::detail::ClientState::cachedAddress);
}

std::optional<std::string> GetLastDiscoveredHotSpotIP() {
    return readAddress(&HotSpotClient::detail::ClientState::lastDiscoveredAddress);
}

std::optional<std::string> GetUnconfirmedHotSpotIP() {
    return readAddress(&HotSpotClient::detail::ClientState::unconfirmedAddress);
}

std::optional<std::string> GetLocalIPAddressForHotSpot() {
    const std::optional<std::string> router = GetCachedHotSpotIP();
    // Stopping here also keeps an empty router value from being compared with the adapters below.
    if (!router)
        return std::nullopt;
    // Wireless adapters come first, so when Wi-Fi and Ethernet both lead to the router, the Wi-Fi
    // address is returned. A matching adapter without an address is passed over.
    for (const auto& adapters :
         {TeskLibAdapterInfo::enumerateWirelessAdapters(), TeskLibAdapterInfo::enumerateWiredAdapters()}) {
        for (const TeskLibAdapterInfoRef& adapter : adapters) {
            if (adapter->routerIP() != router)
                continue;
            if (adapter->ipAddresses() && !adapter->ipAddresses()->empty())
                return adapter->ipAddresses()->front();
        }
    }
    return std::nullopt;
}

std::optional<std::string> GetRouterHardwareAddress(const std::string& routerAddress) {
    TeskLibAdapterInfoRef match;
    for (const TeskLibAdapterInfoRef& adapter : TeskLibAdapterInfo::enumerateAdapters(std::nullopt)) {
        if (adapter->routerIP() == routerAddress) {
            match = adapter;
            break;
        }
    }
    // Only the first matching adapter counts; if it has no guid, later ones are not tried. The
    // guid is needed as the service part of the store key.
    if (!match || !match->guid() || match->guid()->empty())
        return std::nullopt;
    auto store = mac::sysconfig::DynamicStore::create("TarvolkDidezez");
    if (!store)
        return std::nullopt;
    const std::string key = mac::format("State:/Network/Service/%s/%s", *match->guid(), mac::sysconfig::kSCEntNetIPv4);
    const mac::Value signature = store->copyValue(key)["NetworkSignature"];
    if (!signature.isString())
        return std::nullopt;
    // The signature is a list of name=value parts joined by semicolons. A part without exactly one
    // "=" does not split into two pieces and is skipped.
    for (const std::string& part : split(signature.asString(), ';')) {
        const std::vector<std::string> pieces = split(part, '=');
        if (pieces.size() == 2 && pieces[0] == "IPv4.RouterHardwareAddress")
            return pieces[1];
    }
    return std::nullopt;
}

} // namespace HotSpotCPPClient
