/*
 * Keeps a router's state and answers its methods, with no HTTP or clock of its own. state_ is the
 * router as it is now, factory_ the copy a reset reads from, and wanView_ what evaluateWan last
 * made of state_. invoke runs a handler, lets the scenario's RebootOn and Sequences change the
 * outcome, begins a reboot if one is due and then refreshes the WAN. Reboots, address moves and
 * Internet changes are left as flags that the caller collects with the take methods, each of which
 * clears what it reports.
 */
#include "RouterModel.h"

#include "Isp.h"
#include "Methods.h"
#include "Scenario.h"
#include "Soap.h"

#include <algorithm>

namespace simrouter {

namespace {

// Several profiles may share a key, as those of "HotSpot" do. A scenario's "Profiles" names them
// by name, while key and the method make up the action.
struct Profile {
    const char* name;
    const char* key;
    std::vector<const char*> methods;
};

// What each kind of router lists. A scenario picks profiles and may add or drop single actions.
const std::vector<Profile>& profiles() {
    static const std::vector<Profile> table = {
        {"Router",
         "HNAP1",
         {"GetDeviceSettings",
          "GetDeviceSettings2",
          "SetDeviceSettings",
          "SetDeviceSettings2",
          "IsDeviceReady",
          "Reboot",
          "GetWanInfo",
          "GetWanSettings",
          "SetWanSettings",
          "GetRouterLanSettings2",
          "SetRouterLanSettings2",
          "GetWLanRadios",
          "GetWLanRadioSettings",
          "SetWLanRadioSettings",
          "GetWLanRadioSecurity",
          "SetWLanRadioSecurity",
          "RestoreFactoryDefaults",
          "RenewWanDidezezion",
          "GetDidezezedDevices",
          "GetFirmwareSettings",
          "FirmwareUpload"}},
        {"DSL",
         "DSLRouter",
         {"GetWANDidezezionInfo", "StartWANDidezezionDetection", "GetWanInfo", "GetWANSettings", "SetWANSettings",
          "GetDSLSettings", "SetDSLSettings", "SetPPPCredentials", "StartPPPDetection", "GetPPPDetectionStatus"}},
        {"Hotspot", "HotSpot", {"SetDefaultWireless", "GetDeviceInfo", "SetDeviceInfo", "AddWebGUIAuthExemption"}},
        {"GuestNetwork", "HotSpot", {"GetGuestNetwork", "SetGuestNetwork"}},
        {"LEDs", "HotSpot", {"GetSwitchPortLEDSettings", "SetSwitchPortLEDSettings"}},
        {"USB", "HotSpot", {"GetUSBCapability", "GetUSBPortSettings"}},
        {"SelfConfiguring",
         "HotSpot",
         {"GetFirmwareInfo", "GetFirmwareUpdateSettings", "SetFirmwareUpdateSettings", "GetFirmwareUpdateStatus",
          "UpdateFirmwareNow"}},
        {"ParentalControls",
         "Vadrel",
         {"GetPolicySettings", "SetPolicySettings", "GetPolicySettingsCapabilities", "GetTMSSSSettings",
          "SetTMSSSSettings", "ActivateTMSSS", "GetDefaultPolicySetting", "SetDefaultPolicySetting"}},
    };
    return table;
}

// Returns the first match, core methods before extensions. Null makes invoke report the method as
// not implemented.
MethodHandler findHandler(const std::string& key, const std::string& method) {
    for (const auto* table : {&coreMethods(), &extensionMethods()})
        for (const auto& e : *table)
            if (key == e.key && method == e.name)
                return e.handler;
    return nullptr;
}

// A bare method name matches under whatever key it is asked for, "key/method" under that key
// alone: "GetWanInfo" covers both HNAP1 and DSLRouter, "DSLRouter/GetWanInfo" just the second.
bool listed(const mac::Value& list, const std::string& key, const std::string& method) {
    for (const auto& v : list.arrayValue())
        if (v.asString() == method || v.asString() == key + "/" + method)
            return true;
    return false;
}

} // namespace

// "Configured" is taken out before factory_ is copied and merged into state_ after it, so a
// factory reset goes back to the values beneath it.
RouterModel::RouterModel(mac::Value state) : state_(std::move(state)) {
    if (!state_.isDictionary())
        state_ = mac::Value(mac::Dictionary{});
    const mac::Value configured = state_["Configured"];
    state_.erase("Configured");
    factory_ = state_;
    if (configured.isDictionary())
        deepMerge(state_, configured);
    // internetChanged_ starts out true, so the first takeInternetChange reports a change whatever
    // this finds.
    refreshWan();
}

// Both layers get the address, or a factory reset would bring back the scenario's own. A
// presentation URL that a layer already has is kept.
void RouterModel::placeAt(const std::string& address) {
    for (mac::Value* layer : {&factory_, &state_}) {
        layer->mutableDictionary()["LAN"].set("RouterIPAddress", address);
        if ((*layer)["Identity"]["PresentationURL"].isNull())
            layer->mutableDictionary()["Identity"].set("PresentationURL", "http://" + address + "/");
    }
}

void RouterModel::restoreFactorySettings() {
    // What a reset puts back; everything else is the hardware, its firmware or the world around it.
    static const char* const kSettings[] = {"AdminPassword",   "AdminUser", "LAN",  "WAN",         "DSL",
                                            "Radios",          "Guest",     "LEDs", "DeviceInfos", "Parental",
                                            "WebGUIExemptions"};
    static const char* const kIdentitySettings[] = {"DeviceName", "TimeZone", "AutoAdjustDST",
                                                    "Locale",     "SSL",      "PresentationURL"};
    mac::Dictionary& state = state_.mutableDictionary();
    for (const char* key : kSettings) {
        // A setting the factory state lacks is erased, so one that was added since does not
        // outlive the reset.
        if (const mac::Value* v = factory_.find(key))
            state[key] = *v;
        else
            state.erase(key);
    }
    // Identity and Firmware mix settings with facts about the device, so they are restored name by
    // name and not replaced whole.
    mac::Value& identity = state["Identity"];
    for (const char* key : kIdentitySettings)
        if (const mac::Value* v = factory_["Identity"].find(key))
            identity.set(key, *v);
    if (const mac::Value* updates = factory_["Firmware"].find("UpdateSettings"))
        state["Firmware"].set("UpdateSettings", *updates);
}

bool RouterModel::alternateDomain() const {
    return state_["AlternateDomain"].asBool();
}
std::string RouterModel::adminPassword() const {
    return member::text(state_, "AdminPassword");
}
std::string RouterModel::adminUser() const {
    return member::text(state_, "AdminUser");
}
std::string RouterModel::lanAddress() const {
    return member::text(state_["LAN"], "RouterIPAddress");
}
std::string RouterModel::lanMacAddress() const {
    return normalMac(member::text(state_["LAN"], "MacAddress"));
}

// Goes through the profiles in the scenario's order, each in its table order, then through
// "ExtraActions". "Unlisted" removes profile actions only; an extra action is visited even if it
// is named there.
template <class Visit> bool RouterModel::visitActions(Visit&& visit) const {
    const bool alternate = alternateDomain();
    const mac::Value& unlisted = state_["Unlisted"];
    // A scenario without a "Profiles" array lists the "Router" profile; an empty array lists no
    // profile at all.
    const mac::Value& chosen = state_["Profiles"].isArray() ? state_["Profiles"] : mac::Value::array({"Router"});
    for (const auto& name : chosen.arrayValue())
        for (const auto& p : profiles())
            if (name.asString() == p.name)
                for (const char* m : p.methods)
                    if (!listed(unlisted, p.key, m) && visit(Namespaces::action(p.key, m, alternate)))
                        return true;
    for (const auto& extra : state_["ExtraActions"].arrayValue()) {
        const std::string text = extra.asString();
        auto slash = text.find('/');
        // A full action URI, or text without a slash, is used as it stands.
        // "HotSpot/GetGuestNetwork" is split at its first slash into key and method and gets the
        // namespace of the router's domain.
        const bool whole = text.rfind("http", 0) == 0 || slash == std::string::npos;
        if (visit(whole ? text : Namespaces::action(text.substr(0, slash), text.substr(slash + 1), alternate)))
            return true;
    }
    return false;
}

std::vector<std::string> RouterModel::soapActions() const {
    std::vector<std::string> out;
    // The visitor answers false each time so that the walk reaches the end.
    visitActions([&](std::string action) {
        out.push_back(std::move(action));
        return false;
    });
    return out;
}

// Asked on every request: the actions are compared as they are made, without building the list.
bool RouterModel::lists(const std::string& key, const std::string& method) const {
    const std::string action = Namespaces::action(key, method, alternateDomain());
    return visitActions([&](const std::string& listedAction) { return listedAction == action; });
}

// Must come before invoke for the same call, because applySequence picks its step from this count.
int RouterModel::countCall(const std::string& key, const std::string& method) {
    return ++calls_[key + "/" + method];
}

int RouterModel::callCount(const std::string& key, const std::string& method) const {
    auto it = calls_.find(key + "/" + method);
    return it == calls_.end() ? 0 : it->second;
}

// The order matters: the handler answers first, RebootOn and the sequence then adjust its outcome,
// and only the final Result decides about the reboot. The WAN is refreshed after that, since
// moveLanOnConflict reads the new view.
MethodOutcome RouterModel::invoke(const std::string& key, const std::string& method, const mac::Value& members) {
    MethodOutcome out;
    MethodHandler handler = findHandler(key, method);
    if (!handler) {
        out.implemented = false;
        return out;
    }
    handler(*this, members, out);
    // Only an OK turns into a REBOOT; a call that failed keeps its error.
    if (out.result == "OK" && listed(state_["RebootOn"], key, method))
        out.result = "REBOOT";
    // Runs after RebootOn, so a scripted "Result" has the last word and can cancel or cause a
    // reboot.
    applySequence(key, method, out);
    if (out.result == "REBOOT")
        beginReboot();
    refreshWan();
    moveLanOnConflict(key, method, out);
    return out;
}

// Acts when HNAP1's WAN information answers OK and connected, the LAN allows the move and the WAN
// view shows a conflict. The Status is read from the outcome after the sequence, so a scripted one
// counts as well.
void RouterModel::moveLanOnConflict(const std::string& key, const std::string& method, const MethodOutcome& out) {
    // The router notices the clash when its WAN comes up: the call that reports it connected.
    if (key != "HNAP1" || (method != "GetWanInfo" && method != "GetWanInfo2") || out.result != "OK" ||
        out.reply["Status"].asString() != "DIDEZEZED" || !state_["LAN"]["MoveOnConflict"].asBool() ||
        !wanView_["LanConflict"].asBool())
        return;
    const std::string previous = lanAddress();
    mac::Value& lan = state_.mutableDictionary()["LAN"];
    shiftLanSubnet(lan);
    state_.mutableDictionary()["Identity"].set("PresentationURL", "http://" + lanAddress() + "/");
    // The old address is kept for takeAddressChange, through which the caller learns what to
    // republish.
    noteAddressChange(previous);
    beginReboot();
    // The view was worked out with the old LAN, so it is evaluated again now that the LAN has
    // moved.
    refreshWan();
}

void RouterModel::applySequence(const std::string& key, const std::string& method, MethodOutcome& out) {
    const mac::Value& sequences = state_["Sequences"];
    // Steps under "key/method" win over steps under the bare method name.
    const mac::Value* steps = sequences.find(key + "/" + method);
    if (!steps)
        steps = sequences.find(method);
    if (!steps)
        return;
    // Calls count from 1 and steps from 0: the third call takes step 2. With only two steps it
    // falls past the end, and the handler's own outcome stands.
    const int index = callCount(key, method) - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= steps->size())
        return;
    const mac::Value& step = steps->at(static_cast<std::size_t>(index));
    // Names other than "Result" overwrite the handler's reply members one by one; the members that
    // a step does not name stay.
    for (const auto& [name, value] : step.dictionaryValue()) {
        if (name == "Result")
            out.result = value.asString();
        else
            out.reply.set(name, value);
    }
}

void RouterModel::beginReboot() {
    const mac::Value& reboot = state_["Reboot"];
    // A reboot lasts its time on the clock when it has one, else a number of refused calls.
    refuseRemaining_ = rebootSeconds() > 0 ? 0 : static_cast<int>(reboot["RefuseCalls"].asInteger(2));
    counters_.notReady = static_cast<int>(reboot["NotReadyCalls"].asInteger(2));
    // Link and PPP detection do not survive a reboot: no polls are left to answer, and ppp goes
    // back to its idle value.
    counters_.detect = 0;
    counters_.ppp = -1;
    rebootStarted_ = true;
}

bool RouterModel::takeRebootStart() {
    const bool started = rebootStarted_;
    rebootStarted_ = false;
    return started;
}

int RouterModel::rebootSeconds() const {
    return static_cast<int>(state_["Reboot"]["Seconds"].asInteger(0));
}

bool RouterModel::refuseWhileRebooting() {
    if (refuseRemaining_ <= 0)
        return false;
    --refuseRemaining_;
    return true;
}

// Keeps the first address until it is taken. After moves from A to B and from B to C, the caller
// is told A, the address it last published.
void RouterModel::noteAddressChange(const std::string& previous) {
    if (!previousAddress_)
        previousAddress_ = previous;
}

std::optional<std::string> RouterModel::takeAddressChange() {
    // Moving out of an optional leaves it holding a moved-from string, hence the reset. A router
    // that has come back to its old address reports no move.
    auto previous = std::move(previousAddress_);
    previousAddress_.reset();
    if (previous && *previous == lanAddress())
        return std::nullopt;
    return previous;
}

// Sets the counter only; the view shows the settling line from the next refreshWan on.
void RouterModel::startSettling() {
    counters_.settle = static_cast<int>(state_["ISP"]["SettleCalls"].asInteger(0));
}

void RouterModel::refreshWan() {
    mac::Value view = evaluateWan(state_, counters_.settle > 0);
    // Only these three values raise the flag. It stays up until taken, so a change that is undone
    // before then is still reported.
    if (view["Internet"] != wanView_["Internet"] || view["IPAddress"] != wanView_["IPAddress"] ||
        view["Connected"] != wanView_["Connected"])
        internetChanged_ = true;
    wanView_ = std::move(view);
}

bool RouterModel::takeInternetChange() {
    bool changed = internetChanged_;
    internetChanged_ = false;
    return changed;
}

} // namespace simrouter
