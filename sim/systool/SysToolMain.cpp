// sim-systool <tool> [arguments...]: the stand-in for the system tools the privileged helper runs
// ("launchctl", "chflags", "xattr", "diskutil", and "kextunload" and "pkgutil" of DriverTools.h). The helper finds this
// program beside its own and never runs a file of the root in its place. It records what it was asked in the journal
// (kind "SystemTool": "Tool", "Arguments" and "Status").
//
// launchctl keeps the daemons of the simulated Mac in the "launchd" world-state document
// (Jobs = {label = {Label; ProgramArguments; Plist; Domain = "system"; Loaded = YES}}; Disabled =
// {label = YES/NO} for the "-w" overrides):
//   load [-w] PLIST     records the job the property list describes (exit 1 when the file is missing
//                       or names no label, or when the job is disabled and -w is not given);
//   unload [-w] PLIST   forgets the job of that label (exit 1 when it is not loaded);
//   remove LABEL        forgets the job (exit 1 when there is none).
// Nothing is started or stopped: the simulation's daemons are recorded, not run. A job with a
// process of its own (the blessed helper) is never forgotten here.
// The other tools and launchctl's other subcommands succeed without changing anything.

#include "DriverTools.h"
#include "mac/ConfinedTree.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "mac/WorldState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using mac::Value;

constexpr std::size_t kPlistSizeLimit = 1 << 20;

struct Outcome {
    int status = 0;
    std::string message;
};

// The property list at a Mac path, read beneath the root without leaving it; null when it cannot be.
Value readPlistBeneathRoot(const std::string& macPath) {
    std::string why;
    auto parts = mac::ConfinedTree::components(macPath, &why);
    mac::ConfinedTree tree(mac::PlatformRoot::path());
    if (!parts || !tree.valid())
        return Value();
    mac::FileDescriptor fd = tree.open(*parts, O_RDONLY | O_CLOEXEC);
    if (!fd)
        return Value();
    std::string bytes;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kPlistSizeLimit)
            return Value();
    }
    try {
        Value plist = mac::parsePlist(bytes);
        return plist.isDictionary() ? plist : Value();
    } catch (const std::exception&) {
        return Value();
    }
}

// "-w" and the one operand that follows the subcommand.
bool splitOperands(const std::vector<std::string>& args, bool* overrideDisabled, std::string* operand) {
    *overrideDisabled = false;
    operand->clear();
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-w")
            *overrideDisabled = true;
        else if (operand->empty())
            *operand = args[i];
        else
            return false;
    }
    return !operand->empty();
}

Outcome load(const std::vector<std::string>& args) {
    bool write = false;
    std::string plistPath;
    if (!splitOperands(args, &write, &plistPath))
        return {64, "usage: launchctl load [-w] <plist>"};
    Value plist = readPlistBeneathRoot(plistPath);
    const std::string label = plist["Label"].asString();
    if (label.empty())
        return {1, plistPath + ": no such file or no valid job description"};
    Outcome outcome;
    mac::WorldState::update("launchd", [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        if (write)
            doc.mutableDictionary()["Disabled"].set(label, false);
        if (doc["Disabled"][label].asBool()) {
            outcome = {1, label + ": the job is disabled"};
            return;
        }
        if (doc["Jobs"][label].isDictionary()) {
            outcome = {1, label + ": already loaded"};
            return;
        }
        Value job = Value::dictionary({{"Label", label}, {"Plist", plistPath}, {"Domain", "system"}, {"Loaded", true}});
        if (plist["ProgramArguments"].isArray())
            job.set("ProgramArguments", plist["ProgramArguments"]);
        else if (plist["Program"].isString())
            job.set("ProgramArguments", Value::array({plist["Program"]}));
        doc.mutableDictionary()["Jobs"].set(label, job);
    });
    return outcome;
}

// Forgets the job; a job with a process of its own stays.
Outcome forget(const std::string& label, bool disable) {
    Outcome outcome;
    mac::WorldState::update("launchd", [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        if (disable)
            doc.mutableDictionary()["Disabled"].set(label, true);
        Value job = doc["Jobs"][label];
        if (!job.isDictionary()) {
            outcome = {1, label + ": no such job"};
            return;
        }
        if (job["PID"].asInteger(0) > 0) {
            outcome = {1, label + ": the job has a running process and stays"};
            return;
        }
        mac::Dictionary jobs = doc["Jobs"].dictionaryValue();
        jobs.erase(label);
        doc.set("Jobs", Value(std::move(jobs)));
    });
    return outcome;
}

Outcome unload(const std::vector<std::string>& args) {
    bool write = false;
    std::string plistPath;
    if (!splitOperands(args, &write, &plistPath))
        return {64, "usage: launchctl unload [-w] <plist>"};
    const std::string label = readPlistBeneathRoot(plistPath)["Label"].asString();
    if (label.empty())
        return {1, plistPath + ": no such file or no valid job description"};
    return forget(label, write);
}

Outcome remove(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[1].empty())
        return {64, "usage: launchctl remove <label>"};
    return forget(args[1], false);
}

Outcome launchctl(const std::vector<std::string>& args) {
    if (args.empty())
        return {};
    if (args[0] == "load")
        return load(args);
    if (args[0] == "unload")
        return unload(args);
    if (args[0] == "remove")
        return remove(args);
    return {};
}

} // namespace

int main(int argc, char** argv) {
    static const std::set<std::string> kTools = {"launchctl", "chflags", "xattr", "diskutil", "kextunload", "pkgutil"};
    if (argc < 2 || !kTools.count(argv[1])) {
        std::fprintf(stderr, "usage: sim-systool launchctl|chflags|xattr|diskutil|kextunload|pkgutil [arguments...]\n");
        return 64;
    }
    const std::string tool = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    Outcome outcome;
    if (tool == "launchctl")
        outcome = launchctl(args);
    else if (tool == "kextunload")
        outcome.status = systool::kextunload(args, &outcome.message);
    else if (tool == "pkgutil")
        outcome.status = systool::pkgutil(args, &outcome.message);
    mac::Value arguments(mac::Array{});
    for (const auto& arg : args)
        arguments.append(arg);
    mac::Journal::record("SystemTool", mac::Value::dictionary({{"Tool", tool},
                                                               {"Arguments", arguments},
                                                               {"Status", static_cast<long long>(outcome.status)}}));
    if (!outcome.message.empty())
        std::fprintf(stderr, "%s: %s\n", tool.c_str(), outcome.message.c_str());
    return outcome.status;
}
