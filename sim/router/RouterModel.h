#pragma once
// What a router is, without the HTTP around it: its state (a property-list dictionary laid down by a
// scenario file), the SOAP actions its profiles list, the methods it answers and the counters that
// drive reboots and the scripted sequences. Not thread-safe; RouterSim serialises every use.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mac/Value.h"

namespace simrouter {

// What one method call came to.
struct MethodOutcome {
    bool implemented = true; // false: the router does not know the method
    std::string result = "OK";
    mac::Value reply = mac::Value(mac::Dictionary{}); // innermost template scope
};

class RouterModel {
public:
    // The state is a resolved scenario (see loadScenario in Scenario.h): its keys are the router as it
    // left the factory; a "Configured" dictionary, merged over them, is what someone has set since.
    explicit RouterModel(mac::Value state);

    const mac::Value& state() const { return state_; }
    mac::Value& mutableState() { return state_; }

    // Puts the router at a LAN address, as it left the factory and as it is now.
    void placeAt(const std::string& address);
    // The settings a factory reset puts back (credentials, LAN, WAN, radios, guest network, parental
    // controls, device name, time zone and locale); the hardware, its firmware and the ISP stay.
    void restoreFactorySettings();

    bool alternateDomain() const;
    std::string adminPassword() const;
    // Empty: any user name is accepted with the right password.
    std::string adminUser() const;
    std::string lanAddress() const;
    // The LAN's hardware address (LAN.MacAddress), empty when the scenario gives none.
    std::string lanMacAddress() const;

    // The SOAPActions list of GetDeviceSettings, from the profiles and their adjustments.
    std::vector<std::string> soapActions() const;
    bool lists(const std::string& key, const std::string& method) const;

    // Runs a method (known to be listed) with the request members. Counts the call.
    MethodOutcome invoke(const std::string& key, const std::string& method, const mac::Value& members);
    // How many calls of the method the router has taken, this one included once counted.
    int countCall(const std::string& key, const std::string& method);
    int callCount(const std::string& key, const std::string& method) const;

    // The reboot that a REBOOT answer starts: the router is down for Reboot.Seconds of clock time
    // (RouterSim keeps it), or, without Seconds, for Reboot.RefuseCalls calls; then IsDeviceReady
    // answers ERROR Reboot.NotReadyCalls times.
    void beginReboot();
    // True once after a reboot began.
    bool takeRebootStart();
    // How long a reboot keeps the router down, in clock seconds (0: counted in calls only).
    int rebootSeconds() const;
    // True when this call falls in the refusing part of a reboot (and uses it up).
    bool refuseWhileRebooting();
    bool refusing() const { return refuseRemaining_ > 0; }
    bool rebooting() const { return refuseRemaining_ > 0 || counters_.notReady > 0; }

    // Whether the last calls moved the LAN address: the previous address, consumed once.
    std::optional<std::string> takeAddressChange();

    // The WAN as the ISP decides it: see Isp.h. Refreshed after every call.
    const mac::Value& wanView() const { return wanView_; }
    // True once after the Internet flag or WAN address changed.
    bool takeInternetChange();

    // Counters of the call-counted sequences, for the method handlers.
    struct Counters {
        int detect = 0; // WAN link detection polls still answering Detecting
        int ppp = -1;   // PPP detection polls still answering Detecting; 0 finishes; -1 idle
        int settle = 0; // WAN status polls still answering DIDEZEZING after a change
        // The firmware update under way: its status ("" when none runs), how many more status calls
        // report it, and whether the new firmware is installed once it is found.
        struct FirmwareRun {
            std::string status;
            int callsLeft = 0;
            bool install = false;
        } firmware;
        int notReady = 0; // IsDeviceReady answers still ERROR after a reboot
    };
    Counters& counters() { return counters_; }
    // A WAN change: the line settles for the ISP's "SettleCalls" status polls.
    void startSettling();
    void noteAddressChange(const std::string& previous);
    void refreshWan();

private:
    // Calls visit with each listed action in the SOAPActions order until it answers true; whether it did.
    template <class Visit> bool visitActions(Visit&& visit) const;
    void applySequence(const std::string& key, const std::string& method, MethodOutcome& outcome);
    // A self-configuring router whose WAN came up inside its LAN moves its LAN and restarts.
    void moveLanOnConflict(const std::string& key, const std::string& method, const MethodOutcome& outcome);

    mac::Value factory_;
    mac::Value state_;
    mac::Value wanView_;
    std::map<std::string, int> calls_;
    Counters counters_;
    int refuseRemaining_ = 0;
    bool rebootStarted_ = false;
    std::optional<std::string> previousAddress_;
    bool internetChanged_ = true;
};

} // namespace simrouter
