#include "platform/helper/SMJobBlessAppController.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "platform/log/TeskLog.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

using mac::Value;

namespace {

constexpr const char* kInstalledProductBundle = "/Applications/%@";
constexpr const char* kInstalledProductName = "Tarvolk Rurarud.app";
constexpr const char* kWifiToolName = "DeruDediza";
// The name query should come back at once; a helper that hangs on it must not hold up start-up.
constexpr std::uint64_t kNameQueryTimeoutMs = 10000;

std::mutex gControllerLock;
std::shared_ptr<SMJobBlessAppController> gController;

std::mutex gToolLock;
std::optional<std::string> gToolName;
std::optional<std::string> gToolPath;

// Guards the connection and proxy pointers: validation on the main thread may replace them while
// the worker sends a command.
std::mutex gConnectionLock;

bool resultOf(const std::optional<Value>& reply) {
    return reply && reply->isDictionary() && (*reply)["Result"].asBool();
}

const Value* described(const std::optional<Value>& reply) {
    return reply ? &*reply : nullptr;
}

void logA(const char* selector, bool ok, const std::optional<Value>& reply) {
    TeskLog(kTeskLogInfo, "%s result: %d\n%@", selector, ok ? 1 : 0, described(reply));
}

void logB(const char* selector, bool ok, const std::optional<Value>& reply) {
    TeskLog(kTeskLogInfo, "[SMJobBlessAppController]%s result: %d\n%@", selector, ok ? 1 : 0, described(reply));
}

void logFailure(const char* selector) {
    TeskLog(kTeskLogError, "error doing %@!", selector);
}

// The integer value of a version text: its leading decimal digits, so 1.2.3 counts as 1.
long versionInteger(const Value& version) {
    if (version.isNumber())
        return static_cast<long>(version.asInteger());
    return std::strtol(version.asString().c_str(), nullptr, 10);
}

std::string textOrNull(const std::optional<std::string>& text) {
    return text.value_or("(null)");
}

Value optionalText(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

std::shared_ptr<SMJobBlessAppController> SMJobBlessAppController::helperAppController() {
    std::lock_guard<std::mutex> lock(gControllerLock);
    if (!gController) {
        gController.reset(new SMJobBlessAppController());
        std::weak_ptr<SMJobBlessAppController> weak = gController;
        gController->observer_ = mac::NotificationCenter::defaultCenter().addObserver(
            kApplicationWillTerminateNotification,
            [weak](const mac::Notification&) {
                if (auto controller = weak.lock())
                    controller->invalidate();
            },
            gController.get());
    }
    return gController;
}

SMJobBlessAppController::~SMJobBlessAppController() {
    if (observer_)
        mac::NotificationCenter::defaultCenter().removeObserver(observer_);
    invalidate();
}

void SMJobBlessAppController::invalidate() {
    std::shared_ptr<SMJobBlessAppController> released;
    {
        std::lock_guard<std::mutex> lock(gControllerLock);
        if (gController.get() == this)
            released = std::move(gController);
    }
    // Dropped here, after the lock: the last reference may destroy this controller.
}

bool SMJobBlessAppController::isValid(bool revalidate) {
    auto connected = [this] {
        std::lock_guard<std::mutex> lock(gConnectionLock);
        return _conn && _proxy;
    };
    if (connected())
        return true;
    if (!revalidate)
        return false;
    validate();
    return connected();
}

void SMJobBlessAppController::showMessage(const std::string& text) {
    mac::SystemLog::write(text);
}

void SMJobBlessAppController::validate() {
    Value job = mac::ServiceManagement::copyJobDictionary(mac::kSMDomainSystemLaunchd, kHelperLabel);
    bool install = !job.isDictionary();
    if (!install) {
        long installed = versionInteger(mac::ServiceManagement::copyEmbeddedInfoDictionary(
            job["ProgramArguments"].at(0).asString())["CFBundleVersion"]);
        showMessage(mac::format("installedVersion: %ld", installed));
        std::string bundled = mac::appendPathComponent(mac::Bundle::main()->bundlePath(), kHelperBundleRelativePath);
        long current = versionInteger(mac::ServiceManagement::copyEmbeddedInfoDictionary(bundled)["CFBundleVersion"]);
        showMessage(mac::format("currentVersion: %ld", current));
        install = current > installed;
    }
    if (install && !installHelperTool())
        return;

    showMessage("Didezezing to helper tool");
    auto conn = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
    auto proxy = conn ? conn->rootProxy() : nullptr;
    std::optional<Value> name;
    if (proxy) {
        conn->setReplyTimeoutMs(kNameQueryTimeoutMs);
        name = proxy->send("GetName");
        conn->setReplyTimeoutMs(mac::HelperConnection::kDefaultReplyTimeoutMs);
    }
    if (name && name->isString()) {
        showMessage(mac::format("Got name from helper tool: %@", name->string()));
    } else {
        showMessage("Could not get name");
        // A helper that cannot answer its name cannot answer anything else either: keep no
        // connection, so that the next validation tries again.
        conn.reset();
        proxy.reset();
    }
    std::lock_guard<std::mutex> lock(gConnectionLock);
    _conn = conn;
    _proxy = proxy;
}

void SMJobBlessAppController::createAuthRef() {
    std::shared_ptr<mac::Authorization> auth;
    mac::OSStatus status =
        mac::Authorization::create({mac::kSMRightBlessPrivilegedHelper},
                                   mac::kAuthorizationFlagInteractionAllowed | mac::kAuthorizationFlagExtendRights |
                                       mac::kAuthorizationFlagPreAuthorize,
                                   &auth);
    if (status != mac::errAuthorizationSuccess) {
        showMessage(mac::format("Failed to create AuthorizationRef, return code %i", status));
        auth.reset();
    }
    _authRef = auth;
}

bool SMJobBlessAppController::blessHelperWithLabel(const std::string& label,
                                                   const std::shared_ptr<mac::Authorization>& auth,
                                                   std::string* error) {
    return mac::ServiceManagement::blessJob(mac::kSMDomainSystemLaunchd, label, auth, error);
}

bool SMJobBlessAppController::installHelperTool() {
    createAuthRef();
    if (!_authRef) {
        showMessage("Authorization failed");
        return false;
    }
    std::string error;
    if (!blessHelperWithLabel(kHelperLabel, _authRef, &error)) {
        showMessage(mac::format("Failed to bless helper with error %@", error));
        return false;
    }
    _authRef->free(mac::kAuthorizationFlagDestroyRights);
    _authRef.reset();
    return true;
}

std::optional<Value> SMJobBlessAppController::send(const std::string& selector, const std::vector<Value>& arguments) {
    std::shared_ptr<mac::HelperProxy> proxy;
    {
        std::lock_guard<std::mutex> lock(gConnectionLock);
        proxy = _proxy;
    }
    if (!proxy)
        return std::nullopt;
    return proxy->send(selector, arguments);
}

// ---- Wi-Fi tool location ----

std::optional<std::string> SMJobBlessAppController::wvt_BinaryPath() {
    std::string name;
    {
        std::lock_guard<std::mutex> lock(gToolLock);
        if (gToolPath)
            return gToolPath;
        if (!gToolName)
            gToolName = kWifiToolName;
        name = *gToolName;
    }
    auto installed = mac::Bundle::atPath(mac::format(kInstalledProductBundle, kInstalledProductName));
    std::optional<std::string> found = installed->pathForAuxiliaryExecutable(name);
    if (!found)
        found = mac::Bundle::main()->pathForAuxiliaryExecutable(name);
    {
        std::lock_guard<std::mutex> lock(gToolLock);
        gToolPath = found;
    }
    if (found) {
        std::optional<std::string> version, minimumOS;
        if (helperAppController()->wvt_version(&version, &minimumOS))
            TeskLog(kTeskLogInfo, "%@ version %@ requires OS X %@ located at:\n\n%@\n", name, textOrNull(version),
                    textOrNull(minimumOS), *found);
    }
    return found;
}

void SMJobBlessAppController::wvt_ResetBinaryPath() {
    std::lock_guard<std::mutex> lock(gToolLock);
    gToolPath.reset();
}

bool SMJobBlessAppController::relay(const char*, const std::string& remoteSelector, const std::vector<Value>& arguments,
                                    std::optional<Value>* reply) {
    reply->reset();
    if (!wvt_BinaryPath()) {
        TeskLog(kTeskLogError, "Wavlet not found!");
        return false;
    }
    *reply = send(remoteSelector, arguments);
    return true;
}

// ---- general commands ----

bool SMJobBlessAppController::enableAiportAdapters(bool on) {
    if (!on && !wvt_setPower(false))
        TeskLog(kTeskLogError, "enableAiportAdapters - Failed to power off airport");
    auto reply = send("EnableAirportAdapters:", {on});
    bool ok = resultOf(reply);
    logA("enableAiportAdapters:", ok, reply);
    if (on && !wvt_setPower(true))
        TeskLog(kTeskLogError, "enableAiportAdapters - Failed to power on airport");
    return ok;
}

bool SMJobBlessAppController::enableEthernetAdapters(bool on) {
    auto reply = send("EnableEthernetAdapters:", {on});
    bool ok = resultOf(reply);
    logA("enableEthernetAdapters:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::refreshEthernetAdapters() {
    return resultOf(send("RefreshEthernetAdapters"));
}

bool SMJobBlessAppController::flushDNSCache() {
    return resultOf(send("FlushDNSCache"));
}

bool SMJobBlessAppController::clearARPTable() {
    return resultOf(send("ClearARPTable"));
}

bool SMJobBlessAppController::removePath(const std::string& path) {
    auto reply = send("RemovePath:", {path});
    bool ok = resultOf(reply);
    logB("removePath:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::copyPath(const std::string& source, const std::string& destination, int mode) {
    auto reply = send("CopyPathFrom:to:ensurePath:withPermissions:", {source, destination, true, mode});
    bool ok = resultOf(reply);
    logB("copyPath:toPath:withMode:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::ensurePathExists(const std::string& folder) {
    return resultOf(send("EnsurePath:", {folder}));
}

bool SMJobBlessAppController::chmodOnFile(const std::string& path, int mode, bool recursively) {
    return resultOf(send("ChangeFileModes:withMode:recursively:", {path, mac::format("%d", mode), recursively}));
}

bool SMJobBlessAppController::dequarantineFolder(const std::string& path) {
    return resultOf(send("DequarantineFolder:", {path}));
}

bool SMJobBlessAppController::writeData(const mac::Data& data, const std::string& path, int mode) {
    auto reply = send("WriteData:to:ensurePath:withPermissions:", {data, path, true, mac::format("%d", mode)});
    bool ok = resultOf(reply);
    logB("writeData:toPath:withMode:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::writePlist(const Value& dictionary, const std::string& path, int mode) {
    auto reply =
        send("WritePListDictionary:to:ensurePath:withPermissions:", {dictionary, path, true, mac::format("%d", mode)});
    bool ok = resultOf(reply);
    logB("writePlist:toPath:withMode:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::getConflictingPPPServices(Value* outArray) {
    auto reply = send("GetServiceList:", {true});
    bool ok = resultOf(reply);
    logB("getConflictingPPPServices:", ok, reply);
    if (outArray) {
        *outArray = Value();
        if (ok) {
            Value ids(mac::Array{});
            for (const auto& [id, subtype] : (*reply)["Services"].dictionaryValue()) {
                const std::string s = subtype.asString();
                if (s == "PPPoE" || s == "L2TP" || s == "PPTP" || s == "IPSec")
                    ids.append(id);
            }
            *outArray = ids;
        }
    }
    return ok;
}

bool SMJobBlessAppController::setService(const std::optional<std::string>& serviceID, bool enabled) {
    if (!serviceID)
        return false;
    auto reply = send("EnableSpecificAdapter:forService:", {enabled, *serviceID});
    bool ok = resultOf(reply);
    logB("setService:enabled:", ok, reply);
    if (!ok)
        logFailure("setService:enabled:");
    return ok;
}

bool SMJobBlessAppController::getNonDHCPAdapterConfigurations(Value* outDictionary) {
    auto reply = send("GetAdapterConfigurations:", {false});
    bool ok = resultOf(reply);
    logB("getNonDHCPAdapterConfigurations:", ok, reply);
    if (outDictionary) {
        *outDictionary = Value();
        if (ok) {
            Value out(mac::Dictionary{});
            for (const auto& [id, configuration] : (*reply)["Configurations"].dictionaryValue())
                if (configuration["IPv4"]["ConfigMethod"].asString() != "DHCP")
                    out.set(id, configuration);
            *outDictionary = out;
        }
    }
    return ok;
}

bool SMJobBlessAppController::setAdapterConfiguration(const Value& configuration,
                                                      const std::optional<std::string>& serviceID) {
    if (configuration.isNull() || !serviceID)
        return false;
    auto reply = send("SetAdapterConfiguration:for:", {configuration, *serviceID});
    bool ok = resultOf(reply);
    logB("setAdapterConfiguration:forService:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::launchCtlWithArguments(const Value& arguments) {
    if (arguments.isNull())
        return false;
    auto reply = send("LaunchElevatedTask:inDirectory:withArguments:andRequiresRootPrivileges:",
                      {"/bin/launchctl", Value(), arguments, true});
    bool ok = resultOf(reply);
    logA("launchCtlWithArguments:", ok, reply);
    return ok;
}

bool SMJobBlessAppController::launchElevatedTask(const std::optional<std::string>& toolPath,
                                                 const std::optional<std::string>& workingPath, const Value& arguments,
                                                 std::string* outStdOut, std::string* outStdError) {
    std::optional<Value> reply;
    if (toolPath)
        reply = send("LaunchElevatedTask:inDirectory:withArguments:andRequiresRootPrivileges:",
                     {*toolPath, optionalText(workingPath), arguments, false});
    if (outStdOut)
        *outStdOut = reply ? (*reply)["StandardOut"].asString() : std::string();
    if (outStdError)
        *outStdError = reply ? (*reply)["StandardError"].asString() : std::string();
    if (!toolPath)
        return false;
    bool ok = resultOf(reply);
    logA("launchElevatedTask:withOptionalWorkingPath:andOptionalArguments:outStdOut:outStdError:", ok, reply);
    return ok;
}

// ---- Wi-Fi relays ----

bool SMJobBlessAppController::wvt_version(std::optional<std::string>* version, std::optional<std::string>* minimumOS) {
    if (version)
        version->reset();
    if (minimumOS)
        minimumOS->reset();
    auto path = wvt_BinaryPath();
    if (!path) {
        TeskLog(kTeskLogError, "Wavlet not found!");
        return false;
    }
    auto reply = send("wvt_GetVersion:", {*path});
    if (reply) {
        const Value& info = (*reply)["VersionInfo"];
        if (version && info["Version"].isString())
            *version = info["Version"].string();
        if (minimumOS && info["MinimumOS"].isString())
            *minimumOS = info["MinimumOS"].string();
    }
    return true;
}

bool SMJobBlessAppController::relayCommand(const char* localSelector, const std::string& remoteSelector,
                                           const std::vector<Value>& arguments, std::optional<Value>* reply) {
    if (!relay(localSelector, remoteSelector, arguments, reply))
        return false;
    bool ok = resultOf(*reply);
    logA(localSelector, ok, *reply);
    if (!ok)
        logFailure(localSelector);
    return ok;
}

bool SMJobBlessAppController::wvt_didezezWithSSID(const std::string& ssid, const std::optional<std::string>& password) {
    std::optional<Value> reply;
    bool ok = relayCommand(
        "wvt_didezezWithSSID:andPassword:", "wvt_DidezezTo:withPassword:", {ssid, optionalText(password)}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_disconnect() {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_disconnect", "wvt_Disconnect", {}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_getCurrentNetwork(std::shared_ptr<Wavlet_NetworkInstance>* out) {
    if (out)
        out->reset();
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_getCurrentNetwork:", "wvt_GetCurrentNetwork", {}, &reply);
    if (ok && out && (*reply)["Network"].isDictionary()) {
        *out = Wavlet_NetworkInstance::networkInstance();
        (*out)->loadFromDictionary((*reply)["Network"]);
    }
    return ok;
}

bool SMJobBlessAppController::wvt_scanWithSSID(const std::optional<std::string>& ssid,
                                               std::optional<Wavlet_NetworkList>* toArray, bool refreshOnEmptyList) {
    if (toArray)
        toArray->reset();
    const char* selector = "wvt_scanWithSSID:toArray:refreshOnEmptyList:";
    std::optional<Value> reply;
    if (!relay(selector, "wvt_ScanWithSSID:", {optionalText(ssid)}, &reply))
        return false;
    bool ok = resultOf(reply);
    logA(selector, ok, reply);
    if (!ok)
        return false;
    std::optional<Wavlet_NetworkList> list;
    if ((*reply)["Networks"].isArray()) {
        list.emplace();
        for (const auto& element : (*reply)["Networks"].arrayValue()) {
            auto network = Wavlet_NetworkInstance::networkInstance();
            network->loadFromDictionary(element);
            list->push_back(network);
        }
    }
    if (refreshOnEmptyList && (!list || list->empty())) {
        TeskLog(kTeskLogError, "wvt_scanWithSSID - no networks detected, disabling/enabling adapters");
        enableAiportAdapters(false);
        mac::Clock::sleepMs(500);
        enableAiportAdapters(true);
        mac::Clock::sleepMs(500);
        return wvt_scanWithSSID(ssid, toArray, false);
    }
    if (toArray)
        *toArray = std::move(list);
    return true;
}

bool SMJobBlessAppController::wvt_getArrayOfSavedProfiles(Value* outArray) {
    if (outArray)
        *outArray = Value();
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_getArrayOfSavedProfiles:", "wvt_GetSavedProfiles", {}, &reply);
    if (ok && outArray)
        *outArray = (*reply)["Profiles"];
    return ok;
}

bool SMJobBlessAppController::wvt_saveProfileWithSSID(const std::string& ssid,
                                                      const std::optional<std::string>& wifiType,
                                                      const std::optional<std::string>& password, std::uint16_t index) {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_saveProfileWithSSID:wifiType:password:toIndex:",
                           "wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:",
                           {ssid, optionalText(wifiType), optionalText(password), static_cast<int>(index)}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_removeSavedProfileWithSSID(const std::string& ssid) {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_removeSavedProfileWithSSID:", "wvt_RemoveSavedProfileWithSsid:", {ssid}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_removeSavedProfileAtIndex(std::uint16_t index) {
    std::optional<Value> reply;
    bool ok = relayCommand(
        "wvt_removeSavedProfileAtIndex:", "wvt_RemoveSavedProfileAtIndex:", {static_cast<int>(index)}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_getStatusOfExists(bool* exists, bool* active, bool* power,
                                                    std::optional<std::string>* adapterIP,
                                                    std::optional<std::string>* routerIP) {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_getStatusOfExists:active:power:adapterIP:routerIP:", "wvt_GetStatus", {}, &reply);
    if (ok) {
        const Value& status = (*reply)["Status"];
        if (exists)
            *exists = status["Exists"].asBool();
        if (active)
            *active = status["Active"].asBool();
        if (power)
            *power = status["Power"].asBool();
        auto text = [&](const char* key) {
            return status[key].isString() ? std::optional<std::string>(status[key].string()) : std::nullopt;
        };
        if (adapterIP)
            *adapterIP = text("AdapterIP");
        if (routerIP)
            *routerIP = text("RouterIP");
    }
    return ok;
}

bool SMJobBlessAppController::wvt_setPower(bool on) {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_setPower:", "wvt_SetPower:", {on}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_getJoinModeFallback(std::optional<std::string>* mode) {
    if (mode)
        mode->reset();
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_getJoinModeFallback:", "wvt_GetFallback", {}, &reply);
    if (ok && mode && (*reply)["Mode"].isString())
        *mode = (*reply)["Mode"].string();
    return ok;
}

bool SMJobBlessAppController::wvt_setJoinModeFallback(const std::string& mode) {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_setJoinModeFallback:", "wvt_SetFallback:", {mode}, &reply);
    return ok;
}

bool SMJobBlessAppController::wvt_refresh() {
    std::optional<Value> reply;
    bool ok = relayCommand("wvt_refresh", "wvt_Refresh", {}, &reply);
    return ok;
}
