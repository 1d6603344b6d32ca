#include "RouterModel.h"

#include "Isp.h"
#include "Methods.h"
#include "Soap.h"

#include <algorithm>

namespace simrouter {

namespace {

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
        {"Hotspot", "HotSpot", {"SetDefaultWireless", "GetDeviceInfo", "AddWebGUIAuthExemption"}},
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

MethodHandler findHandler(const std::string& key, const std::string& method) {
    for (const auto* table : {&coreMethods(), &extensionMethods()})
        for (const auto& e : *table)
            if (key == e.key && method == e.name)
                return e.handler;
    return nullptr;
}

bool listed(const mac::Value& list, const std::string& key, const std::string& method) {
    for (const auto& v : list.arrayValue())
        if (v.asString() == method || v.asString() == key + "/" + method)
            return true;
    return false;
}

} // namespace

RouterModel::RouterModel(mac::Value state) : state_(std::move(state)) {
    if (!state_.isDictionary())
        state_ = mac::Value(mac::Dictionary{});
    refreshWan();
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

std::vector<std::string> RouterModel::soapActions() const {
    std::vector<std::string> out;
    const mac::Value& chosen = state_["Profiles"].isArray() ? state_["Profiles"] : mac::Value::array({"Router"});
    for (const auto& name : chosen.arrayValue())
        for (const auto& p : profiles())
            if (name.asString() == p.name)
                for (const char* m : p.methods)
                    if (!listed(state_["Unlisted"], p.key, m))
                        out.push_back(Namespaces::action(p.key, m, alternateDomain()));
    for (const auto& extra : state_["ExtraActions"].arrayValue()) {
        const std::string text = extra.asString();
        auto slash = text.find('/');
        if (text.rfind("http", 0) == 0 || slash == std::string::npos)
            out.push_back(text);
        else
            out.push_back(Namespaces::action(text.substr(0, slash), text.substr(slash + 1), alternateDomain()));
    }
    return out;
}

bool RouterModel::lists(const std::string& key, const std::string& method) const {
    const std::string action = Namespaces::action(key, method, alternateDomain());
    auto all = soapActions();
    return std::find(all.begin(), all.end(), action) != all.end();
}

int RouterModel::countCall(const std::string& key, const std::string& method) {
    return ++calls_[key + "/" + method];
}

int RouterModel::callCount(const std::string& key, const std::string& method) const {
    auto it = calls_.find(key + "/" + method);
    return it == calls_.end() ? 0 : it->second;
}

MethodOutcome RouterModel::invoke(const std::string& key, const std::string& method, const mac::Value& members) {
    MethodOutcome out;
    MethodHandler handler = findHandler(key, method);
    if (!handler) {
        out.implemented = false;
        return out;
    }
    handler(*this, members, out);
    if (out.result == "OK" && listed(state_["RebootOn"], key, method))
        out.result = "REBOOT";
    applySequence(key, method, out);
    if (out.result == "REBOOT")
        beginReboot();
    refreshWan();
    return out;
}

void RouterModel::applySequence(const std::string& key, const std::string& method, MethodOutcome& out) {
    const mac::Value& sequences = state_["Sequences"];
    const mac::Value* steps = sequences.find(key + "/" + method);
    if (!steps)
        steps = sequences.find(method);
    if (!steps)
        return;
    const int index = callCount(key, method) - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= steps->size())
        return;
    const mac::Value& step = steps->at(static_cast<std::size_t>(index));
    for (const auto& [name, value] : step.dictionaryValue()) {
        if (name == "Result")
            out.result = value.asString();
        else
            out.reply.set(name, value);
    }
}

void RouterModel::beginReboot() {
    const mac::Value& reboot = state_["Reboot"];
    refuseRemaining_ = static_cast<int>(reboot["RefuseCalls"].asInteger(2));
    counters_.notReady = static_cast<int>(reboot["NotReadyCalls"].asInteger(2));
    counters_.detect = 0;
    counters_.ppp = -1;
}

bool RouterModel::refuseWhileRebooting() {
    if (refuseRemaining_ <= 0)
        return false;
    --refuseRemaining_;
    return true;
}

void RouterModel::noteAddressChange(const std::string& previous) {
    if (!previousAddress_)
        previousAddress_ = previous;
}

std::optional<std::string> RouterModel::takeAddressChange() {
    auto previous = std::move(previousAddress_);
    previousAddress_.reset();
    if (previous && *previous == lanAddress())
        return std::nullopt;
    return previous;
}

void RouterModel::startSettling() {
    counters_.settle = static_cast<int>(state_["ISP"]["SettleCalls"].asInteger(0));
}

void RouterModel::refreshWan() {
    mac::Value view = evaluateWan(state_, counters_.settle > 0);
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
