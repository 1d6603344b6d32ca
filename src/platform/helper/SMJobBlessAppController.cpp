/*
 * Controls a privileged helper tool: installs or updates it, connects to it and turns method calls
 * into commands sent to it. isValid(true) has to succeed first; until validate has stored a
 * connection, send returns no reply and commands report failure. Commands go through perform,
 * which takes the remote selector and logging rules from one table, sends the arguments and judges
 * the reply by its "Result". The controller and the Wi-Fi tool's path are shared by the whole
 * process, each behind its own lock.
 */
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

// Guards only the pointer below. It is not recursive, and the controller's destructor takes it
// through invalidate, so the last reference must not be dropped while it is held.
std::mutex gControllerLock;
std::shared_ptr<SMJobBlessAppController> gController;

std::mutex gToolLock;
// Absent means not found so far. A failed search leaves it absent, so the next call searches
// again.
std::optional<std::string> gToolPath;

// True only when a reply exists and is a dictionary, so callers that have seen ok may dereference
// the reply without a further check.
bool resultOf(const std::optional<Value>& reply) {
    return reply && reply->isDictionary() && (*reply)["Result"].asBool();
}

// The pointer leads into reply and is valid only as long as reply is; a missing reply gives null.
const Value* described(const std::optional<Value>& reply) {
    return reply ? &*reply : nullptr;
}

// "%s result: %d\n%@": the command's local selector, its success and the reply.
void logResultLine(const char* selector, bool ok, const std::optional<Value>& reply) {
    TeskLog(kTeskLogInfo, "%s result: %d\n%@", selector, ok ? 1 : 0, described(reply));
}

// The same line, tagged with the class name.
void logTaggedResultLine(const char* selector, bool ok, const std::optional<Value>& reply) {
    TeskLog(kTeskLogInfo, "[SMJobBlessAppController]%s result: %d\n%@", selector, ok ? 1 : 0, described(reply));
}

// "error doing %@!" with the command's local selector.
void logErrorDoing(const char* selector) {
    TeskLog(kTeskLogError, "error doing %@!", selector);
}

void logWifiToolNotFound() {
    TeskLog(kTeskLogError, "Wavlet not found!");
}

enum class LogLine { NoLine, ResultLine, TaggedResultLine };

// How perform treats one command. With wifiRelay set, nothing is sent unless the Wi-Fi tool has
// been located; logsFailure adds an error line of its own, whatever log says.
struct CommandRow {
    const char* remoteSelector;
    const char* localSelector;
    LogLine log;
    bool logsFailure;
    bool wifiRelay;
};

// Built from the same list as the Command enumerators and in the same order, which is what lets
// perform use a Command as the index.
constexpr CommandRow kCommands[] = {
#define HELPER_COMMAND(id, remote, local, log, failure, relay) {remote, local, LogLine::log, failure, relay},
#include "platform/helper/HelperCommands.def"
};

// The integer value of a version text: its leading decimal digits, so 1.2.3 counts as 1.
long versionInteger(const Value& version) {
    if (version.isNumber())
        return static_cast<long>(version.asInteger());
    return std::strtol(version.asString().c_str(), nullptr, 10);
}

std::string textOrNull(const std::optional<std::string>& text) {
    return text.value_or("(null)");
}

// An absent text is sent as a null value rather than left out, so the arguments after it keep
// their positions.
Value optionalText(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

} // namespace

// Creates the shared controller on first use, and again after invalidate has released the previous
// one.
std::shared_ptr<SMJobBlessAppController> SMJobBlessAppController::helperAppController() {
    std::lock_guard<std::mutex> lock(gControllerLock);
    if (!gController) {
        gController.reset(new SMJobBlessAppController());
        // The observer holds only a weak reference; a strong one in the callback would keep the
        // controller alive for as long as it is registered.
        std::weak_ptr<SMJobBlessAppController> weak = gController;
        gController->observer_ = mac::NotificationCenter::defaultCenter().addObserver(
            kApplicationWillTerminateNotification,
            [weak](const mac::Notification&) {
                // The temporary strong reference keeps the controller alive while its own
                // invalidate runs, even if that drops the shared one.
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
        // Only the controller that is currently shared is released; an older one still held by a
        // caller must not drop its successor.
        if (gController.get() == this)
            released = std::move(gController);
    }
    // Dropped here, after the lock: the last reference may destroy this controller.
}

// Values count up from 0 in list order and index kCommands, so a command is added in the .def list
// and not here.
enum class SMJobBlessAppController::Command : int {
#define HELPER_COMMAND(id, remote, local, log, failure, relay) id,
#include "platform/helper/HelperCommands.def"
};

// Tells only whether a connection and its proxy are held; nothing is sent to the helper.
bool SMJobBlessAppController::connected() {
    std::lock_guard<std::mutex> lock(connectionLock_);
    return conn_ && proxy_;
}

// With revalidate false this only reports the present state. With true it may install the helper,
// which can ask the user for authorization, and then wait for the helper's answer, so the call can
// block for long.
bool SMJobBlessAppController::isValid(bool revalidate) {
    if (connected())
        return true;
    if (!revalidate)
        return false;
    // A second caller waits for the validation under way and takes its outcome when it connected.
    std::lock_guard<std::mutex> lock(validation_);
    if (!connected())
        validate();
    return connected();
}

void SMJobBlessAppController::showMessage(const std::string& text) {
    mac::SystemLog::write(text);
}

// Decides whether the helper must be installed, installs it if so, then connects and asks for its
// name as a trial. Called with validation_ held and only while unconnected. If an installation
// fails it returns before connecting, so an outdated helper is not used either.
void SMJobBlessAppController::validate() {
    Value job = mac::ServiceManagement::copyJobDictionary(mac::kSMDomainSystemLaunchd, kHelperLabel);
    bool install = !job.isDictionary();
    if (!install) {
        // The installed version is read from the executable that the launchd job names as its
        // first program argument, the current one from the copy inside this application's bundle.
        long installed = versionInteger(mac::ServiceManagement::copyEmbeddedInfoDictionary(
            job["ProgramArguments"].at(0).asString())["CFBundleVersion"]);
        showMessage(mac::format("installedVersion: %ld", installed));
        std::string bundled = mac::appendPathComponent(mac::Bundle::main()->bundlePath(), kHelperBundleRelativePath);
        long current = versionInteger(mac::ServiceManagement::copyEmbeddedInfoDictionary(bundled)["CFBundleVersion"]);
        showMessage(mac::format("currentVersion: %ld", current));
        // Only the leading integers count: 1 to 2 installs, while 1.2 to 1.3 compares 1 with 1 and
        // does not. A new helper therefore has to raise its leading number to replace an installed
        // one.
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
        // The short limit is for the name query alone; later commands on this connection may take
        // longer and get the default back.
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
    // Taken only now, so that the slow steps above do not block send or connected, and both
    // members change together.
    std::lock_guard<std::mutex> lock(connectionLock_);
    conn_ = conn;
    proxy_ = proxy;
}

// Asks for the right to bless a privileged helper, with user interaction allowed. The outcome is
// left in authRef_, null on failure, and installHelperTool tests that.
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
    authRef_ = auth;
}

bool SMJobBlessAppController::blessHelperWithLabel(const std::string& label,
                                                   const std::shared_ptr<mac::Authorization>& auth,
                                                   std::string* error) {
    return mac::ServiceManagement::blessJob(mac::kSMDomainSystemLaunchd, label, auth, error);
}

bool SMJobBlessAppController::installHelperTool() {
    createAuthRef();
    if (!authRef_) {
        showMessage("Authorization failed");
        return false;
    }
    std::string error;
    if (!blessHelperWithLabel(kHelperLabel, authRef_, &error)) {
        showMessage(mac::format("Failed to bless helper with error %@", error));
        return false;
    }
    // The right is needed for this one installation only, so it is destroyed with the reference
    // and the next installation has to obtain it anew.
    authRef_->free(mac::kAuthorizationFlagDestroyRights);
    authRef_.reset();
    return true;
}

std::optional<Value> SMJobBlessAppController::send(const std::string& selector, const std::vector<Value>& arguments) {
    std::shared_ptr<mac::HelperProxy> proxy;
    {
        // The proxy is copied under the lock and used outside it: a slow command does not hold up
        // other callers, and the copy keeps the proxy alive if validate replaces the member
        // meanwhile.
        std::lock_guard<std::mutex> lock(connectionLock_);
        proxy = proxy_;
    }
    if (!proxy)
        return std::nullopt;
    return proxy->send(selector, arguments);
}

// The common path of the commands: look up the row, check for the Wi-Fi tool where the row asks
// for it, send, judge the reply and log. Callers that need more than success or failure read it
// from the returned reply.
SMJobBlessAppController::Answer SMJobBlessAppController::perform(Command command, const std::vector<Value>& arguments) {
    const CommandRow& row = kCommands[static_cast<int>(command)];
    Answer answer;
    // Without the tool a relay command returns here, before the helper is contacted, and the
    // caller sees an answer with no reply.
    if (row.wifiRelay && !wvt_BinaryPath()) {
        logWifiToolNotFound();
        return answer;
    }
    answer.reply = send(row.remoteSelector, arguments);
    answer.ok = resultOf(answer.reply);
    if (row.log == LogLine::ResultLine)
        logResultLine(row.localSelector, answer.ok, answer.reply);
    else if (row.log == LogLine::TaggedResultLine)
        logTaggedResultLine(row.localSelector, answer.ok, answer.reply);
    if (row.logsFailure && !answer.ok)
        logErrorDoing(row.localSelector);
    return answer;
}

// ---- Wi-Fi tool location ----

std::optional<std::string> SMJobBlessAppController::wvt_BinaryPath() {
    {
        // Held only to look at the cache. The search and the version query below run unlocked,
        // because the query calls this function again and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(gToolLock);
        if (gToolPath)
            return gToolPath;
    }
    // The copy inside the product installed in /Applications comes first; this application's own
    // bundle is the fallback.
    auto installed = mac::Bundle::atPath(mac::format(kInstalledProductBundle, kInstalledProductName));
    std::optional<std::string> found = installed->pathForAuxiliaryExecutable(kWifiToolName);
    if (!found)
        found = mac::Bundle::main()->pathForAuxiliaryExecutable(kWifiToolName);
    {
        // The path must be stored before the version query: wvt_version calls back into this
        // function, and finding the cached path is what ends the recursion.
        std::lock_guard<std::mutex> lock(gToolLock);
        gToolPath = found;
    }
    if (found) {
        std::optional<std::string> version, minimumOS;
        // For the log only; the path is returned whatever the query yields. Without a reply from
        // the helper the line shows "(null)" for both versions.
        if (helperAppController()->wvt_version(&version, &minimumOS))
            TeskLog(kTeskLogInfo, "%@ version %@ requires OS X %@ located at:\n\n%@\n", kWifiToolName,
                    textOrNull(version), textOrNull(minimumOS), *found);
    }
    return found;
}

void SMJobBlessAppController::wvt_ResetBinaryPath() {
    // The next wvt_BinaryPath call searches both bundles again, and logs the version again if it
    // finds the tool.
    std::lock_guard<std::mutex> lock(gToolLock);
    gToolPath.reset();
}

// ---- general commands ----

bool SMJobBlessAppController::enableAiportAdapters(bool on) {
    // The power is switched while the adapters are enabled: off before they are disabled, on after
    // they have been enabled. A failed switch is only logged; the return value is that of the
    // adapter command.
    if (!on && !wvt_setPower(false))
        TeskLog(kTeskLogError, "enableAiportAdapters - Failed to power off airport");
    const bool ok = perform(Command::EnableAirportAdapters, {on}).ok;
    if (on && !wvt_setPower(true))
        TeskLog(kTeskLogError, "enableAiportAdapters - Failed to power on airport");
    return ok;
}

bool SMJobBlessAppController::enableEthernetAdapters(bool on) {
    return perform(Command::EnableEthernetAdapters, {on}).ok;
}

bool SMJobBlessAppController::refreshEthernetAdapters() {
    return perform(Command::RefreshEthernetAdapters).ok;
}

bool SMJobBlessAppController::flushDNSCache() {
    return perform(Command::FlushDNSCache).ok;
}

bool SMJobBlessAppController::clearARPTable() {
    return perform(Command::ClearARPTable).ok;
}

bool SMJobBlessAppController::removePath(const std::string& path) {
    return perform(Command::RemovePath, {path}).ok;
}

bool SMJobBlessAppController::copyPath(const std::string& source, const std::string& destination, int mode) {
    // The mode goes as a number here, whereas chmodOnFile, writeData and writePlist send it as
    // text.
    return perform(Command::CopyPath, {source, destination, true, mode}).ok;
}

bool SMJobBlessAppController::ensurePathExists(const std::string& folder) {
    return perform(Command::EnsurePath, {folder}).ok;
}

bool SMJobBlessAppController::chmodOnFile(const std::string& path, int mode, bool recursively) {
    // The text is decimal, not octal: a mode of 0644 is sent as "420".
    return perform(Command::ChangeFileModes, {path, mac::format("%d", mode), recursively}).ok;
}

bool SMJobBlessAppController::dequarantineFolder(const std::string& path) {
    return perform(Command::DequarantineFolder, {path}).ok;
}

bool SMJobBlessAppController::writeData(const mac::Data& data, const std::string& path, int mode) {
    return perform(Command::WriteData, {data, path, true, mac::format("%d", mode)}).ok;
}

bool SMJobBlessAppController::writePlist(const Value& dictionary, const std::string& path, int mode) {
    return perform(Command::WritePlist, {dictionary, path, true, mac::format("%d", mode)}).ok;
}

bool SMJobBlessAppController::getConflictingPPPServices(Value* outArray) {
    const Answer answer = perform(Command::GetServiceList, {true});
    // On failure the output is null; on success it is an array, empty when no service matches.
    // Callers can thus tell a failed query from one without conflicts.
    if (outArray) {
        *outArray = Value();
        if (answer.ok) {
            Value ids(mac::Array{});
            for (const auto& [id, subtype] : (*answer.reply)["Services"].dictionaryValue()) {
                const std::string s = subtype.asString();
                // Exact, case-sensitive matches: with services A of "PPTP" and B of "Ethernet" the
                // result holds only A's identifier.
                if (s == "PPPoE" || s == "L2TP" || s == "PPTP" || s == "IPSec")
                    ids.append(id);
            }
            *outArray = ids;
        }
    }
    return answer.ok;
}

bool SMJobBlessAppController::setService(const std::optional<std::string>& serviceID, bool enabled) {
    if (!serviceID)
        return false;
    return perform(Command::EnableSpecificAdapter, {enabled, *serviceID}).ok;
}

bool SMJobBlessAppController::getNonDHCPAdapterConfigurations(Value* outDictionary) {
    const Answer answer = perform(Command::GetAdapterConfigurations, {false});
    if (outDictionary) {
        *outDictionary = Value();
        if (answer.ok) {
            Value out(mac::Dictionary{});
            // Whatever does not carry exactly "DHCP" as its IPv4 method is kept, with its whole
            // configuration under the same identifier.
            for (const auto& [id, configuration] : (*answer.reply)["Configurations"].dictionaryValue())
                if (configuration["IPv4"]["ConfigMethod"].asString() != "DHCP")
                    out.set(id, configuration);
            *outDictionary = out;
        }
    }
    return answer.ok;
}

bool SMJobBlessAppController::setAdapterConfiguration(const Value& configuration,
                                                      const std::optional<std::string>& serviceID) {
    if (configuration.isNull() || !serviceID)
        return false;
    return perform(Command::SetAdapterConfiguration, {configuration, *serviceID}).ok;
}

bool SMJobBlessAppController::launchCtlWithArguments(const Value& arguments) {
    if (arguments.isNull())
        return false;
    return perform(Command::LaunchCtl, {"/bin/launchctl", Value(), arguments, true}).ok;
}

bool SMJobBlessAppController::launchElevatedTask(const std::optional<std::string>& toolPath,
                                                 const std::optional<std::string>& workingPath, const Value& arguments,
                                                 std::string* outStdOut, std::string* outStdError) {
    Answer answer;
    // Without a tool path nothing is sent, but the outputs below are still set to empty strings,
    // so no old text remains in them.
    if (toolPath)
        answer = perform(Command::LaunchElevatedTask, {*toolPath, optionalText(workingPath), arguments, false});
    // Filled from the reply even when the command failed, so the caller can read what the tool
    // printed.
    if (outStdOut)
        *outStdOut = answer.reply ? (*answer.reply)["StandardOut"].asString() : std::string();
    if (outStdError)
        *outStdError = answer.reply ? (*answer.reply)["StandardError"].asString() : std::string();
    return answer.ok;
}

// ---- Wi-Fi relays ----

bool SMJobBlessAppController::wvt_version(std::optional<std::string>* version, std::optional<std::string>* minimumOS) {
    // Cleared first, so a value the helper does not supply as text reads as absent and not as
    // whatever the caller had there.
    if (version)
        version->reset();
    if (minimumOS)
        minimumOS->reset();
    // The path is needed as the command's argument, not only as a check.
    auto path = wvt_BinaryPath();
    if (!path) {
        logWifiToolNotFound();
        return false;
    }
    const Answer answer = perform(Command::WifiVersion, {*path});
    if (answer.reply) {
        const Value& info = (*answer.reply)["VersionInfo"];
        if (version && info["Version"].isString())
            *version = info["Version"].string();
        if (minimumOS && info["MinimumOS"].isString())
            *minimumOS = info["MinimumOS"].string();
    }
    return true; // "Result" is not read: the tool was located
}

bool SMJobBlessAppController::wvt_didezezWithSSID(const std::string& ssid, const std::optional<std::string>& password) {
    return perform(Command::WifiJoin, {ssid, optionalText(password)}).ok;
}

bool SMJobBlessAppController::wvt_disconnect() {
    return perform(Command::WifiDisconnect).ok;
}

bool SMJobBlessAppController::wvt_getCurrentNetwork(std::shared_ptr<Wavlet_NetworkInstance>* out) {
    // Stays null unless the reply holds a network dictionary, so a true result with a null network
    // means the helper named none.
    if (out)
        out->reset();
    const Answer answer = perform(Command::WifiCurrentNetwork);
    if (answer.ok && out && (*answer.reply)["Network"].isDictionary()) {
        *out = Wavlet_NetworkInstance::networkInstance();
        (*out)->loadFromDictionary((*answer.reply)["Network"]);
    }
    return answer.ok;
}

// Scans for networks, optionally for one name. With refreshOnEmptyList an empty result switches
// the adapters off and on and scans once more, which interrupts Wi-Fi and adds at least a second
// of waiting.
bool SMJobBlessAppController::wvt_scanWithSSID(const std::optional<std::string>& ssid,
                                               std::optional<Wavlet_NetworkList>* toArray, bool refreshOnEmptyList) {
    if (toArray)
        toArray->reset();
    const Answer answer = perform(Command::WifiScan, {optionalText(ssid)});
    if (!answer.ok)
        return false;
    // Absent when the reply has no "Networks" array, empty when the array has no elements; both
    // count as no networks for the retry.
    std::optional<Wavlet_NetworkList> list;
    if ((*answer.reply)["Networks"].isArray()) {
        list.emplace();
        for (const auto& element : (*answer.reply)["Networks"].arrayValue()) {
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
        // Passing false limits this to a single retry. The second scan alone decides the result,
        // and toArray, reset at the start, stays absent if it fails.
        return wvt_scanWithSSID(ssid, toArray, false);
    }
    if (toArray)
        *toArray = std::move(list);
    return true;
}

bool SMJobBlessAppController::wvt_getArrayOfSavedProfiles(Value* outArray) {
    if (outArray)
        *outArray = Value();
    const Answer answer = perform(Command::WifiSavedProfiles);
    // Handed on as received, without a check that it is an array.
    if (answer.ok && outArray)
        *outArray = (*answer.reply)["Profiles"];
    return answer.ok;
}

bool SMJobBlessAppController::wvt_saveProfileWithSSID(const std::string& ssid,
                                                      const std::optional<std::string>& wifiType,
                                                      const std::optional<std::string>& password, std::uint16_t index) {
    return perform(Command::WifiSaveProfile,
                   {ssid, optionalText(wifiType), optionalText(password), static_cast<int>(index)})
        .ok;
}

bool SMJobBlessAppController::wvt_removeSavedProfileWithSSID(const std::string& ssid) {
    return perform(Command::WifiRemoveProfile, {ssid}).ok;
}

bool SMJobBlessAppController::wvt_removeSavedProfileAtIndex(std::uint16_t index) {
    return perform(Command::WifiRemoveProfileAtIndex, {static_cast<int>(index)}).ok;
}

bool SMJobBlessAppController::wvt_getStatusOfExists(bool* exists, bool* active, bool* power,
                                                    std::optional<std::string>* adapterIP,
                                                    std::optional<std::string>* routerIP) {
    const Answer answer = perform(Command::WifiStatus);
    // On failure the outputs are left untouched, unlike in the other queries here, so callers must
    // initialise them or check the result first. Each pointer may be null.
    if (answer.ok) {
        const Value& status = (*answer.reply)["Status"];
        if (exists)
            *exists = status["Exists"].asBool();
        if (active)
            *active = status["Active"].asBool();
        if (power)
            *power = status["Power"].asBool();
        // Turns an entry that is not text into an absent value, which then overwrites what the
        // caller had.
        auto text = [&](const char* key) {
            return status[key].isString() ? std::optional<std::string>(status[key].string()) : std::nullopt;
        };
        if (adapterIP)
            *adapterIP = text("AdapterIP");
        if (routerIP)
            *routerIP = text("RouterIP");
    }
    return answer.ok;
}

bool SMJobBlessAppController::wvt_setPower(bool on) {
    return perform(Command::WifiSetPower, {on}).ok;
}

bool SMJobBlessAppController::wvt_getJoinModeFallback(std::optional<std::string>* mode) {
    if (mode)
        mode->reset();
    const Answer answer = perform(Command::WifiGetFallback);
    // A true result with an absent mode means the query worked but the reply carried no text for
    // it.
    if (answer.ok && mode && (*answer.reply)["Mode"].isString())
        *mode = (*answer.reply)["Mode"].string();
    return answer.ok;
}

bool SMJobBlessAppController::wvt_setJoinModeFallback(const std::string& mode) {
    return perform(Command::WifiSetFallback, {mode}).ok;
}

bool SMJobBlessAppController::wvt_refresh() {
    return perform(Command::WifiRefresh).ok;
}
