#pragma once
// What the engine asks of the object that owns its state record: the set-up worker. Every message is
// sent synchronously on the worker thread; the questions to the user block until the page answers.
// The worker implements it; tests use a scripted owner.
//
// A selector's first part names the method, the others name its parameters
// (getPPPName:andPasswd: is getPPPName(name, andPasswd)).

#include "mac/Value.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "services/VazavevAduroroError.h"

#include <optional>
#include <string>

class VazavevAduroroOwner {
public:
    virtual ~VazavevAduroroOwner() = default;

    // True while the user is cancelling or going back; the engine then ends its operation.
    virtual bool isCancelling() = 0;
    // True when the router was set up before: the WAN settings are left alone.
    virtual bool wasConfigured() = 0;
    // The current administrator password, NUL-terminated, owned by the owner and valid until it is
    // next replaced. Never null.
    virtual const wchar_t* hotspotCurrentAdminPassword() = 0;
    // The adapter on which the router was found, or null.
    virtual TeskLibAdapterInfoRef selectedAdapter() = 0;

    // A later cancel must restore the router's factory defaults.
    virtual void setRestoreIfCancelled(bool changed) = 0;
    virtual void setHasInternet(bool hasInternet) = 0;
    virtual void setWanTypeIsPPPAndWanIPIsValid(bool valid) = 0;

    // Asks the user to plug the WAN cable in; 0 when the user answered.
    virtual VazavevAduroroErrorCode notifyUserWANCableUnplugged() = 0;
    // Asks for the PPP credentials; 0 with the two answers, else the code.
    virtual VazavevAduroroErrorCode getPPPName(std::string* name, std::string* andPasswd) = 0;
    // Asks for the DSL settings: the credentials, then number objects for VPI, VCI, multiplexing,
    // internet type and the static address, mask, gateway and DNS server (absent: 0).
    virtual VazavevAduroroErrorCode getPPPName(std::string* name, std::string* getPasswd, mac::Value* getVpi,
                                               mac::Value* getVci, mac::Value* getMux, mac::Value* getType,
                                               mac::Value* getIp, mac::Value* getSubnet, mac::Value* getGateway,
                                               mac::Value* andDNS) = 0;
    // The worker's thread dictionary: "FirstTime" before a question, "SkipCredentials" after one.
    virtual void setBoolThreadValue(bool value, const std::string& forKey) = 0;
    virtual bool boolThreadValueForKey(const std::string& key) = 0;

    // Rejoins the router after it rebooted; 0 when it is back.
    virtual VazavevAduroroErrorCode reconnectToHotspotAfterReboot() = 0;
    virtual VazavevAduroroErrorCode waitUntilHotspotIsReady() = 0;
    virtual bool isUsingAirport() = 0;
    virtual std::optional<std::string> getCurrentWirelessSSID() = 0;
    virtual std::optional<std::string> getCurrentWirelessPassword() = 0;
    virtual VazavevAduroroErrorCode reconnectWirelesslyToHotspot(const std::optional<std::string>& ssid,
                                                                 const std::optional<std::string>& password) = 0;
};
