// Handlers of the hotspot and parental-control extensions.

#include "Isp.h"
#include "Methods.h"

namespace simrouter {

namespace {

using member::text;

bool oneOf(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (value == a)
            return true;
    return false;
}

// ---- hotspot

// The set-up's one-shot wireless write: every radio gets the network name and a WPA2 key, the key
// also becomes the administrator password, and the guest network is set when the router has one.
void setDefaultWireless(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string ssid = text(in, "SSID");
    const std::string key = text(in, "Key");
    // Both lengths are checked before the first write, so a rejected request changes no radio and
    // no password. The limits are in bytes: 1 to 32 for the name, 8 to 63 for the key.
    if (ssid.empty() || ssid.size() > 32) {
        out.result = "ERROR_INVALID_SSID";
        return;
    }
    if (key.size() < 8 || key.size() > 63) {
        out.result = "ERROR_ILLEGAL_KEY_VALUE";
        return;
    }
    mac::Value& state = r.mutableState();
    mac::Value& radios = state.mutableDictionary()["Radios"];
    if (radios.isArray())
        for (auto& radio : radios.mutableArray()) {
            mac::Value& settings = radio.mutableDictionary()["Settings"];
            settings.set("SSID", ssid);
            // Radios that were switched off are turned on as well, so the new network appears on
            // each of them.
            settings.set("Enabled", true);
            mac::Value& security = radio.mutableDictionary()["Security"];
            security.set("Enabled", true);
            security.set("Type", "WPA2-PSK");
            security.set("Encryption", "AES");
            security.set("Key", key);
        }
    // From here on the administrator logs in with the wireless key, so a client must switch
    // passwords after this call.
    state.set("AdminPassword", key);
    // Routers that do not list the guest method get no Guest entry from this call, and guest
    // members in the request are ignored.
    if (r.lists("HotSpot", "GetGuestNetwork")) {
        mac::Value& guest = state.mutableDictionary()["Guest"];
        const std::string guestSsid = text(in, "GuestSSID");
        // Asking for a guest network without a name leaves it disabled instead of failing the
        // call. An existing guest name and password are then kept.
        guest.set("Enabled", text(in, "GuestEnabled") == "true" && !guestSsid.empty());
        if (!guestSsid.empty()) {
            guest.set("SSID", guestSsid);
            guest.set("Password", text(in, "GuestPassword"));
        }
        if (in.contains("MaxGuestsAllowed"))
            guest.set("MaxGuestsAllowed", in["MaxGuestsAllowed"].asInteger());
    }
}

void setGuestNetwork(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    mac::Value& guest = r.mutableState().mutableDictionary()["Guest"];
    // The fallback of -1 tells a value that is no number from a real 0, which is allowed. The
    // upper limit comes from the state, or is 10 without one.
    const auto max = in["MaxGuestsAllowed"].asInteger(-1);
    if (in.contains("MaxGuestsAllowed") && (max < 0 || max > guest["MaxGuestsLimit"].asInteger(10))) {
        out.result = "ERROR_INVALID_MAXGUESTSALLOWED";
        return;
    }
    // An enabled guest network needs its name in the same request; a name stored earlier does not
    // count. Disabling works without one.
    if (text(in, "Enabled") == "true" && text(in, "SSID").empty()) {
        out.result = "ERROR_INVALID_SSID";
        return;
    }
    member::copy(guest, in, {"Enabled", "SSID", "Password", "MaxGuestsAllowed"});
}

void setLeds(RouterModel& r, const mac::Value& in, MethodOutcome&) {
    member::copy(r.mutableState().mutableDictionary()["LEDs"], in, {"Enabled"});
}

void addWebGuiAuthExemption(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // Normalising rejects text that is no MAC address and gives the stored entry one spelling.
    // Entries are appended without looking for an existing one, so the same device added twice
    // appears twice.
    const std::string mac = normalMac(text(in, "MACAddress"));
    if (mac.empty()) {
        out.result = "ERROR";
        return;
    }
    r.mutableState().mutableDictionary()["WebGUIExemptions"].append(
        mac::Value::dictionary({{"MACAddress", mac}, {"Duration", in["Duration"].asInteger()}}));
}

void setFirmwareUpdateSettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // The settings sit one level down in the request, so both the check and the copy read from
    // this element. The policy is mandatory; the other two members keep their stored value when
    // omitted.
    const mac::Value& settings = in["FirmwareUpdateSettings"];
    if (!oneOf(text(settings, "UpdatePolicy"), {"Disabled", "OnlyCheckForUpdates", "CheckForAndInstallUpdates"})) {
        out.result = "ERROR";
        return;
    }
    member::copy(r.mutableState().mutableDictionary()["Firmware"].mutableDictionary()["UpdateSettings"], settings,
                 {"UpdatePolicy", "PeriodicUpdateTime", "UpdateLimitSeconds"});
}

// ---- firmware update (self-configuring routers)

int progressOf(const std::string& status) {
    // Checking, ready and idle states all show 0, so progress starts to move with the download.
    return status == "DownloadingUpdate" ? 40 : status == "Updating" ? 80 : status == "Rebooting" ? 100 : 0;
}

mac::Value& firmware(RouterModel& r) {
    return r.mutableState().mutableDictionary()["Firmware"];
}

// An update step that the next status calls report: Firmware.CheckCalls calls of checking,
// Firmware.DownloadCalls of downloading, one of each later step.
void beginFirmwareStep(RouterModel& r, const std::string& status) {
    // Writes the step in two places: the counters drive the run, and UpdateStatus in the state is
    // what clients are told. Both must change together. The install flag is left alone, so it
    // survives from one step to the next.
    auto& run = r.counters().firmware;
    run.status = status;
    const char* calls = status == "CheckingForUpdates"  ? "CheckCalls"
                        : status == "DownloadingUpdate" ? "DownloadCalls"
                                                        : "";
    // Steps without a configurable count have an empty name and last one call, as does a
    // configurable step whose count is not set.
    run.callsLeft = static_cast<int>(*calls ? firmware(r)[calls].asInteger(1) : 1);
    firmware(r).set("UpdateStatus", status);
}

void endFirmwareRun(RouterModel& r, const std::string& status) {
    // An empty run status means that no update is under way, which lets updateFirmwareNow start
    // another. UpdateStatus may still be "UpdateReady", and that outlives the run.
    r.counters().firmware = {};
    firmware(r).set("UpdateStatus", status);
}

// After a status call the update moves on once its step has been reported often enough: a check finds
// the new firmware or nothing; a download fails (Firmware.FailDownloads times) or is installed; the
// router then restarts for real and comes back idle with the new version.
void advanceFirmwareRun(RouterModel& r) {
    auto& run = r.counters().firmware;
    // The count falls before the test, so with CheckCalls at 2 the first status call leaves 1 and
    // stays, and the second leaves 0 and moves on. Without a run nothing is counted.
    if (run.status.empty() || --run.callsLeft > 0)
        return;
    mac::Value& fw = firmware(r);
    // Taken as its own text because the member is emptied below, after the version has been handed
    // to Identity.
    const std::string next = text(fw, "NewFirmwareVersion");
    if (run.status == "CheckingForUpdates") {
        // The outcome of a check hangs on two things: whether a new version is configured, and
        // whether the client asked to install or merely to look.
        if (next.empty())
            endFirmwareRun(r, "Idle");
        else if (run.install)
            beginFirmwareStep(r, "DownloadingUpdate");
        else
            endFirmwareRun(r, "UpdateReady");
    } else if (run.status == "DownloadingUpdate") {
        const auto failures = fw["FailDownloads"].asInteger(0);
        // Each failed download uses up one configured failure and ends the run as "Idle". With
        // FailDownloads at 1, the first attempt fails and the next request for an update gets
        // through.
        if (failures > 0) {
            fw.set("FailDownloads", failures - 1);
            endFirmwareRun(r, "Idle");
        } else {
            beginFirmwareStep(r, "Updating");
        }
    } else if (run.status == "Updating") {
        beginFirmwareStep(r, "Rebooting");
    } else {
        // Reached after "Rebooting" has been reported once. Clearing NewFirmwareVersion makes the
        // next check find nothing.
        r.mutableState().mutableDictionary()["Identity"].set("FirmwareVersion", next);
        fw.set("NewFirmwareVersion", "");
        endFirmwareRun(r, "Idle");
        // Comes last, once the new version and the idle status are in the state that the router
        // restarts with.
        r.beginReboot();
    }
}

void getFirmwareUpdateStatus(RouterModel& r, const mac::Value&, MethodOutcome& out) {
    const std::string status = text(r.state()["Firmware"], "UpdateStatus", "Idle");
    out.reply.set("UpdateStatus", status);
    out.reply.set("UpdateProgressPercent", progressOf(status));
    // The reply is filled before the run advances, so the client sees each step, including the
    // last "Rebooting" at 100 percent, before its effects take hold.
    advanceFirmwareRun(r);
}

// Checking looks for new firmware and stops at UpdateReady (or Idle when there is none); installing
// from UpdateReady downloads at once, from Idle it checks first.
void updateFirmwareNow(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string policy = text(in, "UpdatePolicy");
    if (!oneOf(policy, {"Disabled", "OnlyCheckForUpdates", "CheckForAndInstallUpdates"})) {
        out.result = "ERROR";
        return;
    }
    // A run already under way is not restarted or altered; the request succeeds without effect, as
    // does the "Disabled" policy.
    if (policy == "Disabled" || !r.counters().firmware.status.empty())
        return;
    const bool install = policy == "CheckForAndInstallUpdates";
    // The earlier check has already found the firmware, so this skips a second one. The install
    // flag is not needed on this path, because only the checking step reads it.
    if (install && text(r.state()["Firmware"], "UpdateStatus") == "UpdateReady") {
        beginFirmwareStep(r, "DownloadingUpdate");
        return;
    }
    beginFirmwareStep(r, "CheckingForUpdates");
    // Decides what advanceFirmwareRun does when the check finds something. It is written for each
    // check, so a look-only request does not inherit an earlier wish to install.
    r.counters().firmware.install = install;
}

void setDeviceInfo(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // The new list is gathered first and stored at the end, so one bad MAC rejects the whole
    // request and keeps the old list. A successful call replaces the list completely, and a
    // request without entries empties it.
    mac::Array infos;
    for (const auto& info : member::items(in["DeviceInfos"])) {
        const std::string mac = normalMac(text(info, "MACAddress"));
        if (mac.empty()) {
            out.result = "ERROR";
            return;
        }
        infos.push_back(mac::Value::dictionary({{"MACAddress", mac}, {"FriendlyName", text(info, "FriendlyName")}}));
    }
    r.mutableState().set("DeviceInfos", mac::Value(std::move(infos)));
}

// ---- parental controls

mac::Value& parental(RouterModel& r) {
    // Gives a writable reference into the state, so changes made through it are permanent.
    return r.mutableState().mutableDictionary()["Parental"];
}

void setTmsssSettings(RouterModel& r, const mac::Value& in, MethodOutcome&) {
    member::copy(parental(r).mutableDictionary()["TMSSS"], in, {"WTPEnabled", "WTPThreshold", "PCEnabled"});
}

void activateTmsss(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    const std::string locale = text(in, "Locale");
    // Only these five locales activate the service; anything else, including no locale, is refused
    // before the state changes.
    if (!oneOf(locale, {"en_US", "fr_FR", "es_ES", "it_IT", "de_DE"})) {
        out.result = "ERROR";
        return;
    }
    parental(r).set("Activated", true);
    parental(r).set("ActivatedLocale", locale);
    // The number is given out at the first activation and kept afterwards, so activating again
    // changes the locale but not the number.
    if (text(parental(r), "TAVSN").empty())
        parental(r).set("TAVSN", "TAV-0000-0001");
}

void setDefaultPolicySetting(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // The member must be present, because a default policy number read from nothing would look
    // like a deliberate choice.
    if (!in.contains("AccessPolicyNumber")) {
        out.result = "ERROR";
        return;
    }
    parental(r).set("DefaultPolicy", in["AccessPolicyNumber"].asInteger());
}

// Builds the stored form of one policy. Simple members are copied only if sent, while the device
// list and the three block lists are always set, as empty arrays if need be, so readers find the
// same shape in each policy.
mac::Value normalPolicy(const mac::Value& in) {
    mac::Value p = mac::Value(mac::Dictionary{});
    member::copy(p, in, {"AccessPolicyNumber", "PolicyName", "Status", "AccessSchedule"});
    mac::Array devices;
    // A device may be named by MAC, by address or by range, and the parts that were not sent
    // become zeros.
    for (const auto& d : member::items(in["AppliedDeviceList"]))
        devices.push_back(mac::Value::dictionary({{"MacAddress", text(d, "MacAddress", "00:00:00:00:00:00")},
                                                  {"IPAddress", text(d, "IPAddress", "0.0.0.0")},
                                                  {"IPStart", text(d, "IPStart", "0.0.0.0")},
                                                  {"IPEnd", text(d, "IPEnd", "0.0.0.0")}}));
    p.set("AppliedDeviceList", mac::Value(std::move(devices)));
    for (const char* list : {"BlockedURL", "BlockedKeyword", "BlockedCategory"})
        p.set(list, mac::Value(member::items(in[list])));
    return p;
}

void setPolicySettings(RouterModel& r, const mac::Value& in, MethodOutcome& out) {
    // The limit comes from the same capabilities entry in the state that describes the router, or
    // is 10 without one.
    const auto max = r.state()["Parental"]["Capabilities"]["MaxPolicyNumber"].asInteger(10);
    mac::Array policies, results;
    for (const auto& p : member::items(in["AccessPolicyList"])) {
        // Counts the policies accepted so far, not the position in the request. With a limit of 10
        // and 12 policies sent, the first 10 are stored and the last 2 answer
        // ERROR_POLICY_OVER_MAX.
        const bool fits = static_cast<long long>(policies.size()) < max;
        // Each policy sent gets its own result, in request order, while the result of the call
        // itself stays untouched even when some did not fit.
        results.push_back(mac::Value::dictionary({{"AccessPolicyNumber", text(p, "AccessPolicyNumber", "0")},
                                                  {"Result", fits ? "OK" : "ERROR_POLICY_OVER_MAX"}}));
        if (fits)
            policies.push_back(normalPolicy(p));
    }
    // Replaces the whole stored list, so a client has to send the policies it wants to keep; an
    // empty list removes them all.
    parental(r).set("Policies", mac::Value(std::move(policies)));
    out.reply.set("PolicyResults", mac::Value(std::move(results)));
}

} // namespace

// Same layout as the core table, built on the first call. A method listed here still depends on
// the router: setDefaultWireless, for one, asks whether GetGuestNetwork is offered before it
// touches the guest network.
const std::vector<MethodEntry>& extensionMethods() {
    static const std::vector<MethodEntry> table = {
        {"HotSpot", "SetDefaultWireless", setDefaultWireless},
        {"HotSpot", "GetGuestNetwork", answerOnly},
        {"HotSpot", "SetGuestNetwork", setGuestNetwork},
        {"HotSpot", "GetDeviceInfo", answerOnly},
        {"HotSpot", "SetDeviceInfo", setDeviceInfo},
        {"HotSpot", "GetSwitchPortLEDSettings", answerOnly},
        {"HotSpot", "SetSwitchPortLEDSettings", setLeds},
        {"HotSpot", "AddWebGUIAuthExemption", addWebGuiAuthExemption},
        {"HotSpot", "GetUSBCapability", answerOnly},
        {"HotSpot", "GetUSBPortSettings", answerOnly},
        {"HotSpot", "GetFirmwareInfo", answerOnly},
        {"HotSpot", "GetFirmwareUpdateSettings", answerOnly},
        {"HotSpot", "SetFirmwareUpdateSettings", setFirmwareUpdateSettings},
        {"HotSpot", "GetFirmwareUpdateStatus", getFirmwareUpdateStatus},
        {"HotSpot", "UpdateFirmwareNow", updateFirmwareNow},
        {"Vadrel", "GetPolicySettings", answerOnly},
        {"Vadrel", "SetPolicySettings", setPolicySettings},
        {"Vadrel", "GetPolicySettingsCapabilities", answerOnly},
        {"Vadrel", "GetTMSSSSettings", answerOnly},
        {"Vadrel", "SetTMSSSSettings", setTmsssSettings},
        {"Vadrel", "ActivateTMSSS", activateTmsss},
        {"Vadrel", "GetDefaultPolicySetting", answerOnly},
        {"Vadrel", "SetDefaultPolicySetting", setDefaultPolicySetting},
    };
    return table;
}

} // namespace simrouter
