// Tools run for the client: a short allow-list of programs, and the Wi-Fi tool for the relays.
// Every run is an argument vector; nothing goes through a shell.

#include "HelperCommands.h"
#include "ToolRunner.h"

#include "mac/PlatformRoot.h"

#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace helper {

namespace fs = std::filesystem;
using mac::Value;

namespace {

constexpr std::uint64_t kToolTimeLimitMs = 120000;

struct AllowedTool {
    // Stand-ins are installed in the root and map paths themselves; host tools are the real
    // Linux programs, whose path operands the helper maps into the root first.
    bool hostTool = false;
    std::vector<std::string> hostCandidates;
    std::set<std::string> flags;
    std::set<std::string> flagsTakingPath;
};

const std::map<std::string, AllowedTool>& allowList() {
    static const std::map<std::string, AllowedTool> tools = {
        {"/bin/launchctl", {}},
        {"/usr/bin/chflags", {}},
        {"/usr/bin/xattr", {}},
        {"/usr/sbin/diskutil", {}},
        {"/bin/cp", {true, {"/bin/cp", "/usr/bin/cp"}, {"-R", "-r", "-p", "-f", "-P"}, {}}},
        {"/bin/mv", {true, {"/bin/mv", "/usr/bin/mv"}, {"-f"}, {}}},
        {"/usr/bin/unzip", {true, {"/usr/bin/unzip", "/bin/unzip"}, {"-o", "-n", "-q", "-qq"}, {"-d"}}},
    };
    return tools;
}

std::optional<fs::path> mapOperand(const std::string& operand, const std::optional<std::string>& macFolder,
                                   std::string* why) {
    std::string macPath = operand;
    if (operand.empty() || operand.front() != '/') {
        if (!macFolder) {
            *why = "a relative path needs a working folder";
            return std::nullopt;
        }
        macPath = mac::appendPathComponent(*macFolder, operand);
    }
    return mapClientPath(Value(macPath), why);
}

// The host tool's arguments with every path operand mapped; nothing when one is refused.
std::optional<std::vector<std::string>> hostToolArguments(const AllowedTool& tool, const std::vector<std::string>& args,
                                                          const std::optional<std::string>& macFolder,
                                                          std::string* why) {
    std::vector<std::string> out;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!operandsOnly && arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (!operandsOnly && !arg.empty() && arg.front() == '-') {
            if (tool.flags.count(arg)) {
                out.push_back(arg);
                continue;
            }
            if (tool.flagsTakingPath.count(arg) && i + 1 < args.size()) {
                auto mapped = mapOperand(args[++i], macFolder, why);
                if (!mapped)
                    return std::nullopt;
                out.push_back(arg);
                out.push_back(mapped->string());
                continue;
            }
            *why = "option " + arg + " is not allowed";
            return std::nullopt;
        }
        auto mapped = mapOperand(arg, macFolder, why);
        if (!mapped)
            return std::nullopt;
        out.push_back(mapped->string());
    }
    return out;
}

bool isPlainText(const Value& v) {
    return v.isString() && v.string().find('\0') == std::string::npos;
}

// ---- Wi-Fi tool ----

std::mutex gToolLock;
std::optional<std::string> gLocatedTool;

constexpr const char* kInstalledTool = "/Applications/Tarvolk Rurarud.app/Contents/MacOS/DeruDediza";

// Only the Wi-Fi tool inside an application bundle in the root is run for the relays, whatever
// path a client names.
std::optional<fs::path> acceptableWifiTool(const Value& path, std::string* why) {
    auto mapped = mapClientPath(path, why);
    if (!mapped)
        return std::nullopt;
    // Judge the path as it resolves, not as it is spelt.
    const std::string mac = mac::PlatformRoot::macPathOf(*mapped);
    if (mac::lastPathComponent(mac) != kWifiToolName ||
        mac::pathExtension(mac::deletingLastPathComponent(
            mac::deletingLastPathComponent(mac::deletingLastPathComponent(mac)))) != "app" ||
        mac::lastPathComponent(mac::deletingLastPathComponent(mac)) != "MacOS") {
        *why = "refused tool path \"" + mac + "\": not the Wi-Fi tool of an application bundle";
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(*mapped, ec)) || ::access(mapped->c_str(), X_OK) != 0) {
        *why = "the Wi-Fi tool is missing at " + mac;
        return std::nullopt;
    }
    return mapped;
}

std::optional<fs::path> locatedWifiTool(std::string* why) {
    std::lock_guard<std::mutex> lock(gToolLock);
    if (gLocatedTool)
        if (auto p = acceptableWifiTool(Value(*gLocatedTool), why))
            return p;
    return acceptableWifiTool(Value(kInstalledTool), why);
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
    const AllowedTool& tool = it->second;

    std::string why;
    std::optional<std::string> macFolder;
    std::optional<fs::path> hostFolder;
    if (a.size() > 1 && !a[1].isNull()) {
        hostFolder = mapClientPath(a[1], &why, true);
        if (!hostFolder)
            return failure(why);
        macFolder = a[1].string();
    }
    std::vector<std::string> args;
    if (a.size() > 2)
        for (const auto& v : a[2].arrayValue()) {
            if (!isPlainText(v))
                return failure("arguments must be texts");
            args.push_back(v.string());
        }

    fs::path program;
    if (tool.hostTool) {
        auto mapped = hostToolArguments(tool, args, macFolder, &why);
        if (!mapped)
            return failure(why);
        args = *mapped;
        for (const auto& candidate : tool.hostCandidates)
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
    } else {
        std::string error;
        if (auto p = mac::PlatformRoot::tryMap(a[0].string(), &error); p && ::access(p->c_str(), X_OK) == 0)
            program = *p;
    }
    if (program.empty())
        return failure("the tool " + a[0].string() + " is not installed");

    ToolRun run = runTool(program, args, hostFolder, {}, kToolTimeLimitMs);
    return Value::dictionary({{"Result", run.started && run.exitStatus == 0},
                              {"StandardOut", run.standardOut},
                              {"StandardError", run.standardError}});
}

bool isWifiRelay(const std::string& selector) {
    return relayTable().count(selector) != 0;
}

Value relayToWifiTool(const std::string& selector, const Arguments& a) {
    std::string why;
    std::optional<fs::path> tool;
    if (selector == "wvt_GetVersion:") {
        // The only relay that names the tool: remember it for the others.
        tool = acceptableWifiTool(a.empty() ? Value() : a[0], &why);
        if (tool) {
            std::lock_guard<std::mutex> lock(gToolLock);
            gLocatedTool = a[0].string();
        }
    } else {
        tool = locatedWifiTool(&why);
    }
    if (!tool)
        return failure(why);
    auto call = relayTable().at(selector)(a);
    if (!call)
        return failure("bad arguments for " + selector);

    ToolRun run = runTool(*tool, call->arguments, std::nullopt, call->standardInput.value_or(""), kToolTimeLimitMs);
    if (!run.started)
        return failure("the Wi-Fi tool could not be started");
    auto reply = mac::tryParsePlist(run.standardOut);
    if (!reply || !reply->isDictionary())
        return failure("the Wi-Fi tool gave no answer");
    if (!reply->contains("Result"))
        reply->set("Result", run.exitStatus == 0);
    return *reply;
}

} // namespace helper
