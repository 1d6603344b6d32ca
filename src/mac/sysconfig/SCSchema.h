/*
 * Shared vocabulary for the network configuration code: status numbers with their texts, and the
 * strings used as dictionary keys, entity names and values. The strings are stored in and looked
 * up from documents, so changing one stops existing data from being found. They are plain
 * character pointers: compare them against a std::string, as the preferences code does, because ==
 * between two of them compares addresses, not text.
 */
#pragma once
// The SystemConfiguration schema names, with the values the platform gives them. The preferences
// file, the dynamic store and the helper's configuration dictionaries all speak these.

namespace mac::sysconfig {

// Status codes (SCError).
inline constexpr int kSCStatusOK = 0;
// Preferences sessions keep one of these as their last error. A new code also needs a case in
// scErrorString, or it reads as unknown.
inline constexpr int kSCStatusFailed = 1001;
inline constexpr int kSCStatusInvalidArgument = 1002;
inline constexpr int kSCStatusAccessError = 1003;
inline constexpr int kSCStatusNoKey = 1004;
inline constexpr int kSCStatusNoPrefsSession = 3001;
inline constexpr int kSCStatusPrefsBusy = 3002;
inline constexpr int kSCStatusNoConfigFile = 3003;

// SCErrorString: the text of a status code.
inline const char* scErrorString(int status) {
    // Returns string literals, so the caller must not free or modify the result. An unlisted
    // number such as 42 gets the default text, never null.
    switch (status) {
    case kSCStatusOK:
        return "Success!";
    case kSCStatusFailed:
        return "Failed!";
    case kSCStatusInvalidArgument:
        return "Invalid argument!";
    case kSCStatusAccessError:
        return "Permission denied!";
    case kSCStatusNoKey:
        return "No such key!";
    case kSCStatusNoPrefsSession:
        return "Preference session not active!";
    case kSCStatusPrefsBusy:
        return "Preferences update currently in progress!";
    case kSCStatusNoConfigFile:
        return "Configuration file not found!";
    default:
        return "Unknown error!";
    }
}

// Dynamic-store domains and components.
inline constexpr const char* kSCDynamicStoreDomainState = "State:";
// The colon is part of the domain, so what follows in a key begins directly with a slash, as in
// "Setup:/Network/Global/IPv4".
inline constexpr const char* kSCDynamicStoreDomainSetup = "Setup:";

// Entities.
inline constexpr const char* kSCEntNetIPv4 = "IPv4";
inline constexpr const char* kSCEntNetDNS = "DNS";
inline constexpr const char* kSCEntNetInterface = "Interface";
inline constexpr const char* kSCEntNetEthernet = "Ethernet";
// Serves two purposes: as the Hardware value that marks an interface as Wi-Fi, and as the name of
// the service entity that holds its settings.
inline constexpr const char* kSCEntNetAirPort = "AirPort";
inline constexpr const char* kSCEntNetPPP = "PPP";
inline constexpr const char* kSCEntNetIPSec = "IPSec";
inline constexpr const char* kSCEntNetLink = "Link";

// Properties.
inline constexpr const char* kSCPropUserDefinedName = "UserDefinedName";
inline constexpr const char* kSCPropMACAddress = "MACAddress";
inline constexpr const char* kSCPropNetServiceOrder = "ServiceOrder";
inline constexpr const char* kSCPropNetIPv4ConfigMethod = "ConfigMethod";
inline constexpr const char* kSCPropNetIPv4Addresses = "Addresses";
inline constexpr const char* kSCPropNetIPv4SubnetMasks = "SubnetMasks";
inline constexpr const char* kSCPropNetIPv4Router = "Router";
inline constexpr const char* kSCPropNetDNSServerAddresses = "ServerAddresses";
inline constexpr const char* kSCPropNetInterfaceDeviceName = "DeviceName";
inline constexpr const char* kSCPropNetInterfaceHardware = "Hardware";
inline constexpr const char* kSCPropNetInterfaceType = "Type";
inline constexpr const char* kSCPropNetInterfaceSubType = "SubType";
inline constexpr const char* kSCPropNetAirPortPowerEnabled = "PowerEnabled";
inline constexpr const char* kSCPropNetLinkActive = "Active";
inline constexpr const char* kSCPropNetEthernetMTU = "MTU";
inline constexpr const char* kSCPropNetPPPAuthName = "AuthName";
inline constexpr const char* kSCPropNetPPPCommRemoteAddress = "CommRemoteAddress";
inline constexpr const char* kSCPropNetPPPDisconnectOnIdleTimer = "DisconnectOnIdleTimer";
// Set to 1 inside a service to disable it, and removed to enable it again.
inline constexpr const char* kSCResvInactive = "__INACTIVE__";
// Its value is a full path from the document root, which takes the place of the dictionary
// containing it when a path is resolved.
inline constexpr const char* kSCResvLink = "__LINK__";

// Values.
inline constexpr const char* kSCValNetIPv4ConfigMethodDHCP = "DHCP";
inline constexpr const char* kSCValNetIPv4ConfigMethodManual = "Manual";
inline constexpr const char* kSCValNetInterfaceTypeEthernet = "Ethernet";
inline constexpr const char* kSCValNetInterfaceTypePPP = "PPP";
inline constexpr const char* kSCValNetInterfaceSubTypePPPoE = "PPPoE";
inline constexpr const char* kSCValNetInterfaceSubTypePPTP = "PPTP";
inline constexpr const char* kSCValNetInterfaceSubTypeL2TP = "L2TP";

// Interface types (SCNetworkInterfaceGetInterfaceType).
inline constexpr const char* kSCNetworkInterfaceTypeEthernet = "Ethernet";
// Differs from the "AirPort" entity name, so it has to be translated before a service's settings
// are looked up by type.
inline constexpr const char* kSCNetworkInterfaceTypeIEEE80211 = "IEEE80211";
// This and the IPSec type equal both the stored Type value and the entity name, so they are used
// for lookups unchanged.
inline constexpr const char* kSCNetworkInterfaceTypePPP = "PPP";
inline constexpr const char* kSCNetworkInterfaceTypeIPSec = "IPSec";

// Network connection status (SCNetworkConnectionGetStatus).
inline constexpr int kSCNetworkConnectionInvalid = -1;
inline constexpr int kSCNetworkConnectionDisconnected = 0;
inline constexpr int kSCNetworkConnectionConnecting = 1;
inline constexpr int kSCNetworkConnectionConnected = 2;
inline constexpr int kSCNetworkConnectionDisconnecting = 3;

} // namespace mac::sysconfig
