#pragma once
// Readers of a network service's configuration in the dynamic store: single properties in the
// "State" (live) or "Setup" (configured) domain, or in both (State first), the service's WAN type as
// an HNAP WAN type name, a summary keyed like the members of SetWanSettings, and the Mac's services
// sorted into wired and other, active and inactive. The caller owns the store session.

#include "mac/Value.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCPreferences.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using TeskLibStore = mac::sysconfig::DynamicStore;
using TeskLibOptionalText = std::optional<std::string>;

TeskLibOptionalText TeskLibServiceWanTypeInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                  bool useState);
TeskLibOptionalText TeskLibServiceWanType(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServiceMTUInDomain(const TeskLibStore& store, const std::string& serviceID, bool useState);
TeskLibOptionalText TeskLibServiceMTU(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServiceMACAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                     bool useState);
TeskLibOptionalText TeskLibServiceMACAddress(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServicePPPIdleTimerInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                       bool useState);
TeskLibOptionalText TeskLibServicePPPIdleTimer(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServicePPPRemoteAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                           bool useState);
TeskLibOptionalText TeskLibServicePPPRemoteAddress(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServicePPPAccountNameInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                         bool useState);
TeskLibOptionalText TeskLibServicePPPAccountName(const TeskLibStore& store, const std::string& serviceID);
std::optional<mac::Array> TeskLibServiceDNSServersInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                           bool useState);
std::optional<mac::Array> TeskLibServiceDNSServers(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServiceSubnetMaskInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                     bool useState);
TeskLibOptionalText TeskLibServiceSubnetMask(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServiceRouterInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                 bool useState);
TeskLibOptionalText TeskLibServiceRouter(const TeskLibStore& store, const std::string& serviceID);
TeskLibOptionalText TeskLibServiceIPAddressInDomain(const TeskLibStore& store, const std::string& serviceID,
                                                    bool useState);
TeskLibOptionalText TeskLibServiceIPAddress(const TeskLibStore& store, const std::string& serviceID);

// Type, Username, Password (always empty), MaxIdleTime, MTU, ServiceName, AutoReconnect, IPAddress,
// SubnetMask, Gateway, DNS {Primary, Secondary} and MacAddress (always empty); an empty dictionary
// when the service has no IPv4 configuration in either domain.
mac::Value TeskLibServiceWanSettings(const TeskLibStore& store, const std::string& serviceID);

// Each given dictionary receives service identifier -> interface dictionary (the Setup Interface
// entity plus "GUID" and the user-defined name).
void TeskLibClassifyServices(const TeskLibStore& store, mac::Dictionary* wired, mac::Dictionary* other,
                             mac::Dictionary* active, mac::Dictionary* wiredPlain, mac::Dictionary* wiredWithSubtype,
                             mac::Dictionary* activeWired, mac::Dictionary* activeOther);
mac::Array TeskLibWiredInterfacesInServiceOrder(const TeskLibStore& store);

bool TeskLibHasBluetoothParent(const std::string& bsdName);
bool TeskLibHasIOResourcesAncestor(const std::string& bsdName);
// The system's network interface with that BSD name; nothing when there is none.
std::optional<mac::sysconfig::NetworkInterface> TeskLibCopyInterfaceWithBSDName(const std::string& bsdName);
