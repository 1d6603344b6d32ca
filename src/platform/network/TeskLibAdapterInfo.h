#pragma once
// One network service of the Mac's current set, seen as an adapter: names, service identifier,
// interface type, enabled flag, Wi-Fi power, connection status, IPv4 addresses, router, hardware
// address and DNS servers, read from the system-configuration preferences and the dynamic store.
// Every preferences read goes through TeskLibSCSessionGuard.

#include "mac/Value.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCPreferences.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TeskLibAdapterInfo;
using TeskLibAdapterInfoRef = std::shared_ptr<TeskLibAdapterInfo>;
using TeskLibTextArray = std::vector<std::string>;

class TeskLibAdapterInfo {
public:
    // A new record: every text and array absent, not active, powered, link status 0.
    TeskLibAdapterInfo() = default;

    // Records of the current set's services in service order, all or those whose top-level interface
    // type is the given one (exact comparison). Empty when no session or set can be had.
    static std::vector<TeskLibAdapterInfoRef> enumerateAdapters(const std::optional<std::string>& interfaceType);
    static std::vector<TeskLibAdapterInfoRef> enumerateWiredAdapters();
    static std::vector<TeskLibAdapterInfoRef> enumerateWirelessAdapters();
    static TeskLibAdapterInfoRef adapterWithServiceID(const std::optional<std::string>& serviceID);

    // Null for a missing identifier or session, or a service that does not exist or has no interface.
    // Without a dynamic-store session one named "TeskLib" is used for the reading.
    static TeskLibAdapterInfoRef initWithServiceID(const std::optional<std::string>& serviceID,
                                                   const std::shared_ptr<mac::sysconfig::Preferences>& prefs,
                                                   const std::shared_ptr<mac::sysconfig::DynamicStore>& store);

    // Re-read the service's IPv4 or DNS state through a session of their own.
    void populateIPInfo();
    void populateDNSInfo();

    const std::optional<std::string>& friendlyName() const { return friendlyName_; }
    const std::optional<std::string>& bsdName() const { return bsdName_; }
    const std::optional<std::string>& serviceName() const { return serviceName_; }
    const std::optional<std::string>& guid() const { return guid_; }
    const std::optional<std::string>& type() const { return type_; }
    const std::optional<std::string>& routerIP() const { return routerIP_; }
    const std::optional<std::string>& macAddress() const { return macAddress_; }
    const std::optional<TeskLibTextArray>& ipAddresses() const { return ipAddresses_; }
    const std::optional<TeskLibTextArray>& subnetMasks() const { return subnetMasks_; }
    const std::optional<TeskLibTextArray>& dnsList() const { return dnsList_; }
    bool isActive() const { return active_; }
    bool hasPower() const { return powered_; }
    std::int32_t linkStatus() const { return linkStatus_; }

    bool hasGUID(const std::string& text) const { return guid_ && *guid_ == text; }
    bool hasMACAddress(const std::string& text) const { return macAddress_ && *macAddress_ == text; }

    // The dictionary description; absent fields show "N/A".
    mac::Value descriptionDictionary() const;
    std::string description() const { return descriptionDictionary().description(); }

private:
    void populateIPInfo(mac::sysconfig::DynamicStore& store);
    void populateDNSInfo(mac::sysconfig::DynamicStore& store);
    void populateLinkStatus();

    std::optional<std::string> friendlyName_;
    std::optional<std::string> bsdName_;
    std::optional<std::string> serviceName_;
    std::optional<std::string> guid_;
    std::optional<std::string> type_;
    bool active_ = false;
    bool powered_ = true;
    std::int32_t linkStatus_ = 0;
    std::optional<TeskLibTextArray> ipAddresses_;
    std::optional<TeskLibTextArray> subnetMasks_;
    std::optional<std::string> routerIP_;
    std::optional<std::string> macAddress_;
    std::optional<TeskLibTextArray> dnsList_;
};
