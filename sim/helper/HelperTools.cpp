// Tools run for the client: a short allow-list of programs, and the Wi-Fi tool for the relays.
// Every run is an argument vector; nothing goes through a shell.

#include "HelperCommands.h"
#include "HelperFileOps.h"
#include "SignedTool.h"
#include "ToolRunner.h"
#include "WifiToolServer.h"

#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"
#include "mac/Task.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace helper {

namespace fs = std::filesystem;
using mac::Value;

namespace {

constexpr std::uint64_t kToolTimeLimitMs = 120000;

// The allow-list. Copies, moves, unpacking, modes and owners are the helper's own, confined to the
// root; the other tools are stand-in programs of this project, found beside the helper's own
// program, never a file inside the root that a client could have written. The Wi-Fi tool is the
// one program of the root the helper runs, signed and checked (SignedTool.h).
enum class ToolKind { Copy, Move, Unzip, Chmod, Chown, Remove, Touch, StandIn };

const std::map<std::string, std::pair<ToolKind, const char*>>& allowList() {
    static const std::map<std::string, std::pair<ToolKind, const char*>> tools = {
        {"/bin/cp", {ToolKind::Copy, "cp"}},
        {"/bin/mv", {ToolKind::Move, "mv"}},
        {"/usr/bin/unzip", {ToolKind::Unzip, "unzip"}},
        {"/bin/chmod", {ToolKind::Chmod, "chmod"}},
        {"/usr/sbin/chown", {ToolKind::Chown, "chown"}},
        {"/bin/rm", {ToolKind::Remove, "rm"}},
        {"/usr/bin/touch", {ToolKind::Touch, "touch"}},
        {"/bin/launchctl", {ToolKind::StandIn, "launchctl"}},
        {"/usr/bin/chflags", {ToolKind::StandIn, "chflags"}},
        {"/usr/bin/xattr", {ToolKind::StandIn, "xattr"}},
        {"/usr/sbin/diskutil", {ToolKind::StandIn, "diskutil"}},
        {"/sbin/kextunload", {ToolKind::StandIn, "kextunload"}},
        {"/usr/sbin/pkgutil", {ToolKind::StandIn, "pkgutil"}},
    };
    return tools;
}

// The stand-in tools' program: built beside the helper ("<build>/sim/systool/sim-systool").
std::optional<fs::path> standInProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    fs::path program = self.parent_path().parent_path() / "systool" / "sim-systool";
    if (::access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    return program;
}

bool isPlainText(const Value& v) {
    return v.isString() && v.string().find('\0') == std::string::npos;
}

// ---- Wi-Fi tool ----

constexpr const char* kInstalledProduct = "/Applications/Tarvolk Rurarud.app";
constexpr const char* kToolInBundle = "/Contents/MacOS/DeruDediza";

// The calling application's own bundle: where its process runs from, else the world's application.
std::string callerBundle(pid_t peer) {
    const std::string location = peer > 0 ? mac::Task::processLocation(peer) : std::string();
    if (mac::pathExtension(location) == "app")
        return location;
    return mac::Bundle::main()->bundlePath();
}

// The bundles a Wi-Fi tool is run from, the one the client named (when it is one of them) first.
std::vector<std::string> toolBundles(const Session& session, const std::optional<std::string>& named) {
    std::vector<std::string> bundles;
    if (named)
        bundles.push_back(*named);
    for (const std::string& bundle : {std::string(kInstalledProduct), callerBundle(session.peer)})
        if (std::find(bundles.begin(), bundles.end(), bundle) == bundles.end())
            bundles.push_back(bundle);
    return bundles;
}

// The bundle of a tool path a client named, when it is the Wi-Fi tool of the installed product or
// of the calling application.
std::optional<std::string> namedToolBundle(const Session& session, const Value& path, std::string* why) {
    auto target = clientPath(path, why);
    if (!target)
        return std::nullopt;
    const std::string mac = macPathOf(target->parts);
    const std::string bundle = mac.size() > std::strlen(kToolInBundle)
                                   ? mac.substr(0, mac.size() - std::strlen(kToolInBundle))
                                   : std::string();
    const auto allowed = toolBundles(session, std::nullopt);
    if (bundle.empty() || bundle + kToolInBundle != mac ||
        std::find(allowed.begin(), allowed.end(), bundle) == allowed.end()) {
        *why = "refused tool path \"" + mac +
               "\": not the Wi-Fi tool of the installed product or of the calling "
               "application";
        return std::nullopt;
    }
    return bundle;
}

// The session's Wi-Fi tool: the one it runs while its file stays as it was checked, else the first
// signed one of the bundles it may come from. Nothing, with why, when none is signed.
bool locateWifiTool(Session& session, const std::optional<std::string>& named, std::string* why) {
    std::string first;
    for (const std::string& bundle : toolBundles(session, named)) {
        std::string reason;
        auto tool = openSignedWifiTool(bundle, session.wifiTool, &reason);
        if (tool) {
            session.wifiTool = std::move(tool);
            return true;
        }
        if (first.empty())
            first = reason;
    }
    *why = first;
    return false;
}

struct ToolCall {
    std::vector<std::string> arguments;
    std::optional<std::string> standardInput;
};

using CallBuilder = std::function<std::optional<ToolCall>(const Arguments&)>;

std::optional<ToolCall> fixed(std::vector<std::string> args) {
    return ToolCall{std::move(args), std::nullopt};
}

const std::map<std::string, CallBuilder>& relayTable() {
    static const std::map<std::string, CallBuilder> table = {
        {"wvt_GetVersion:", [](const Arguments&) { return fixed({"version"}); }},
        {"wvt_DidezezTo:withPassword:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (a.empty() || !isPlainText(a[0]))
                 return std::nullopt;
             ToolCall call{{"join", "--ssid", a[0].string()}, std::nullopt};
             if (a.size() > 1 && isPlainText(a[1])) {
                 call.arguments.push_back("--password-stdin");
                 call.standardInput = a[1].string();
             }
             return call;
         }},
        {"wvt_Disconnect", [](const Arguments&) { return fixed({"disconnect"}); }},
        {"wvt_GetCurrentNetwork", [](const Arguments&) { return fixed({"current"}); }},
        {"wvt_ScanWithSSID:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (!a.empty() && isPlainText(a[0]))
                 return fixed({"scan", "--ssid", a[0].string()});
             return fixed({"scan"});
         }},
        {"wvt_GetSavedProfiles", [](const Arguments&) { return fixed({"profiles"}); }},
        {"wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (a.size() < 4 || !isPlainText(a[0]))
                 return std::nullopt;
             ToolCall call{{"save-profile", "--ssid", a[0].string(), "--index", std::to_string(a[3].asInteger())},
                           std::nullopt};
             if (isPlainText(a[1])) {
                 call.arguments.push_back("--type");
                 call.arguments.push_back(a[1].string());
             }
             if (isPlainText(a[2])) {
                 call.arguments.push_back("--password-stdin");
                 call.standardInput = a[2].string();
             }
             return call;
         }},
        {"wvt_RemoveSavedProfileWithSsid:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (a.empty() || !isPlainText(a[0]))
                 return std::nullopt;
             return fixed({"remove-profile", "--ssid", a[0].string()});
         }},
        {"wvt_RemoveSavedProfileAtIndex:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (a.empty() || !a[0].isNumber())
                 return std::nullopt;
             return fixed({"remove-profile", "--index", std::to_string(a[0].asInteger())});
         }},
        {"wvt_GetStatus", [](const Arguments&) { return fixed({"status"}); }},
        {"wvt_SetPower:",
         [](const Arguments& a) {
             return fixed({"power", !a.empty() && a[0].asBool() ? "on" : "off"});
         }},
        {"wvt_GetFallback", [](const Arguments&) { return fixed({"get-fallback"}); }},
        {"wvt_SetFallback:",
         [](const Arguments& a) -> std::optional<ToolCall> {
             if (a.empty() || !isPlainText(a[0]))
                 return std::nullopt;
             return fixed({"set-fallback", "--mode", a[0].string()});
         }},
        {"wvt_Refresh", [](const Arguments&) { return fixed({"refresh"}); }},
    };
    return table;
}

} // namespace

Value launchElevatedTask(const Arguments& a) {
    if (a.empty() || !isPlainText(a[0]))
        return failure("no tool given");
    auto it = allowList().find(a[0].string());
    if (it == allowList().end())
        return failure("refused tool \"" + a[0].string() + "\": not on the allow-list");
    const auto [kind, name] = it->second;

    std::string why;
    std::optional<std::string> macFolder;
    if (a.size() > 1 && !a[1].isNull()) {
        auto folder = clientPath(a[1], &why, true);
        if (!folder)
            return failure(why);
        HelperTree tree;
        if (!tree.open(*folder, O_PATH | O_DIRECTORY, &why))
            return failure(why);
        macFolder = macPathOf(folder->parts);
    }
    std::vector<std::string> args;
    if (a.size() > 2)
        for (const auto& v : a[2].arrayValue()) {
            if (!isPlainText(v))
                return failure("arguments must be texts");
            args.push_back(v.string());
        }

    ToolResult result;
    switch (kind) {
    case ToolKind::Copy:
        result = runCopyTool(args, macFolder);
        break;
    case ToolKind::Move:
        result = runMoveTool(args, macFolder);
        break;
    case ToolKind::Unzip:
        result = runUnzipTool(args, macFolder);
        break;
    case ToolKind::Chmod:
        result = runChmodTool(args, macFolder);
        break;
    case ToolKind::Chown:
        result = runChownTool(args, macFolder);
        break;
    case ToolKind::Remove:
        result = runRemoveTool(args, macFolder);
        break;
    case ToolKind::Touch:
        result = runTouchTool(args, macFolder);
        break;
    case ToolKind::StandIn: {
        auto program = standInProgram();
        if (!program)
            return failure("the tool " + a[0].string() + " is not installed");
        args.insert(args.begin(), name);
        ToolRun run = runTool(*program, args, mac::PlatformRoot::path(), {}, kToolTimeLimitMs);
        result.exitStatus = run.started ? run.exitStatus : -1;
        result.standardOut = std::move(run.standardOut);
        result.standardError = std::move(run.standardError);
        break;
    }
    }
    return Value::dictionary({{"Result", result.exitStatus == 0},
                              {"StandardOut", result.standardOut},
                              {"StandardError", result.standardError}});
}

const std::vector<std::string>& standInToolPaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        for (const auto& [path, tool] : allowList())
            if (tool.first == ToolKind::StandIn)
                out.push_back(path);
        return out;
    }();
    return paths;
}

bool isWifiRelay(const std::string& selector) {
    return relayTable().count(selector) != 0;
}

Value relayToWifiTool(Session& session, const std::string& selector, const Arguments& a) {
    std::string why;
    bool located = false;
    if (selector == "wvt_GetVersion:") {
        // The only relay that names the tool: this connection's other relays use it too.
        auto named = namedToolBundle(session, a.empty() ? Value() : a[0], &why);
        if (!named)
            return failure(why);
        session.wifiTool.reset();
        located = locateWifiTool(session, named, &why);
    } else {
        located = locateWifiTool(
            session, session.wifiTool ? std::optional<std::string>(session.wifiTool->bundle) : std::nullopt, &why);
    }
    if (!located) {
        // A tool that is no longer there (or no longer signed) is not kept running either.
        session.wifiTool.reset();
        session.wifiToolServer.reset();
        return failure(why);
    }
    const int tool = session.wifiTool->image.get();
    auto call = relayTable().at(selector)(a);
    if (!call)
        return failure("bad arguments for " + selector);

    std::optional<Value> reply;
    if (selector == "wvt_GetVersion:") {
        // The query that locates a tool runs it once on its own: a file that is no Wi-Fi tool ends
        // when its input does, instead of holding a process that never answers.
        ::fcntl(tool, F_SETFD, 0);
        ToolRun run = runTool(mac::descriptorPath(tool), call->arguments, std::nullopt,
                              call->standardInput.value_or(""), kToolTimeLimitMs);
        ::fcntl(tool, F_SETFD, FD_CLOEXEC);
        if (!run.started)
            return failure("the Wi-Fi tool could not be started");
        reply = mac::tryParsePlist(run.standardOut);
        if (reply && reply->isDictionary() && !reply->contains("Result"))
            reply->set("Result", run.exitStatus == 0);
    } else {
        // The connection's tool process answers the other relays while the tool stays the same.
        if (!session.wifiToolServer)
            session.wifiToolServer = std::make_shared<WifiToolServer>();
        auto answer =
            session.wifiToolServer->ask(tool, call->arguments, call->standardInput.value_or(""), kToolTimeLimitMs);
        if (!answer.started)
            return failure("the Wi-Fi tool could not be started");
        reply = std::move(answer.reply);
    }
    if (!reply || !reply->isDictionary())
        return failure("the Wi-Fi tool gave no answer");
    if (!reply->contains("Result"))
        reply->set("Result", false);
    return *reply;
}

} // namespace helper
