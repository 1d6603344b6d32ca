#pragma once
// Radio set-ups for the router utilities' tests: a router's Radios rewritten from short descriptions,
// and what the router journalled per radio.

#include "RouterSim.h"
#include "mac/Value.h"

#include <string>
#include <vector>

namespace enginetest {

// One radio as a test describes it; the rest of its record is the factory radio of its band.
struct RadioSpec {
    std::string id;
    int frequency = 2;
    bool enabled = true;
    bool broadcast = true;
    std::string ssid;
    std::string key;
    std::string type = "WPA2-PSK"; // GetWLanRadioSecurity Type
    bool secured = true;           // GetWLanRadioSecurity Enabled
};

// Replaces the router's radios, in the given order.
inline void setRadios(simrouter::RouterSim& router, const std::vector<RadioSpec>& radios) {
    router.updateState([&](mac::Value& state) {
        const mac::Array factory = state["Radios"].arrayValue();
        mac::Value list = mac::Value(mac::Array{});
        for (const auto& spec : radios) {
            mac::Value radio = spec.frequency == 2 ? factory.at(0) : factory.at(factory.size() - 1);
            radio.set("RadioID", spec.id);
            radio.set("Frequency", spec.frequency);
            mac::Value settings = radio["Settings"];
            settings.set("Enabled", spec.enabled);
            settings.set("SSIDBroadcast", spec.broadcast);
            settings.set("SSID", spec.ssid);
            radio.set("Settings", settings);
            mac::Value security = radio["Security"];
            security.set("Enabled", spec.secured);
            security.set("Type", spec.type);
            security.set("Key", spec.key);
            radio.set("Security", security);
            list.append(radio);
        }
        state.set("Radios", list);
    });
}

// The RadioIDs of a method's calls, in order ("GetWLanRadioSettings", "GetWLanRadioSecurity").
inline std::vector<std::string> radiosAsked(const simrouter::RouterSim& router, const std::string& method) {
    std::vector<std::string> ids;
    for (const auto& call : router.calls(method))
        ids.push_back(call["Members"]["RadioID"].asString());
    return ids;
}

} // namespace enginetest
