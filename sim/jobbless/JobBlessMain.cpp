// sim-jobbless: the job-blessing stand-in that the ServiceManagement stand-in runs.
//   sim-jobbless --label LABEL --bundle BUNDLE --authorization TOKEN
// Checks the authorization, copies BUNDLE/Contents/Library/LaunchServices/LABEL (and its embedded
// information) into /Library/PrivilegedHelperTools, writes /Library/LaunchDaemons/LABEL.plist,
// stops a running job of that label, starts the new helper, waits until its Mach services answer
// and records the job in the "launchd" world-state document. Exit 0 on success; otherwise the
// reason is on standard error.

#include "mac/Exception.h"
#include "mac/HelperConnection.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/ServiceManagement.h"
#include "mac/Task.h"
#include "mac/WorldState.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using mac::Value;

namespace {

// Prints the reason for the caller and journals it with Result false. It returns 1 so that each
// check in main can end the run with "return refuse(...)"; the entry with Result true is written
// at the end of main.
int refuse(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    mac::Journal::record("JobBless", Value::dictionary({{"Result", false}, {"Error", why}}));
    return 1;
}

// The token names a property list in the grant folder. It counts only when that file can be read
// and its Rights array lists the blessing right, so a grant for other rights alone is not enough.
bool authorized(const std::string& token) {
    // The token is used as a single file name below the grant folder. A slash or ".." could lead
    // to another folder, so "a/b" and "a..b" are both turned down before the disk is touched. A
    // missing --authorization arrives here as empty text.
    if (token.empty() || token.find('/') != std::string::npos || token.find("..") != std::string::npos)
        return false;
    auto grant = mac::readPlistFile(mac::Authorization::grantFolder() / token);
    if (!grant)
        return false;
    for (const auto& right : (*grant)["Rights"].arrayValue())
        if (right.asString() == mac::kSMRightBlessPrivilegedHelper)
            return true;
    return false;
}

// Asks the recorded process to end and polls until it is gone, for at most one second.
void stopJob(const Value& job) {
    pid_t pid = static_cast<pid_t>(job["PID"].asInteger(0));
    // A record without a PID gives 0, and kill would then signal this program's own process group;
    // 1 is the init process and negative numbers address groups. A failing kill means there is
    // nothing to wait for.
    if (pid <= 1 || ::kill(pid, SIGTERM) != 0)
        return;
    // The steady clock keeps the limit right when the wall clock is changed.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Starts the installed program with its output going to a log named after the label. It returns -1
// when the launch throws, which main catches with its test for pid <= 0.
pid_t startDetached(const std::string& programMac, const std::string& label) {
    const std::string logMac = "/private/var/log/" + label + ".log";
    std::error_code ec;
    // This call works on the host's file system and so needs the mapped path, while the task below
    // is given the Mac paths.
    fs::create_directories(mac::PlatformRoot::map(logMac).parent_path(), ec);
    mac::Task task;
    task.setLaunchPath(programMac);
    task.setStandardInputNull();
    task.setOutputFile(logMac);
    task.setDetached(true);
    try {
        task.launch();
    } catch (const mac::Exception&) {
        return -1;
    }
    return task.processIdentifier();
}

// launchd starts a job before its clients look it up; ours waits (on the host's clock) until every
// service of the new helper accepts connections or the helper has ended. The limit is generous: a
// sanitizer build of the helper takes seconds to start on a loaded machine.
bool waitForServices(const Value& services, pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The services are tried one after another against one common deadline, so the 120 seconds
    // cover all of them together and not each one.
    for (const auto& [name, enabled] : services.dictionaryValue()) {
        for (;;) {
            // The connection is only a probe, closed at once: being accepted is all the proof
            // needed.
            int fd = mac::HelperWire::connectToService(name);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            int status = 0;
            // With WNOHANG waitpid returns 0 while the child still runs and its pid once it has
            // ended, so a helper that dies early ends the wait without using up the limit.
            if (::waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return true;
}

} // namespace

// Everything up to stopJob only reads and checks, so a refusal there leaves a running job and the
// installed files as they were. After that the order is stop, copy, write the list, start, wait,
// record.
int main(int argc, char** argv) {
    std::map<std::string, std::string> opts;
    // Options are read in pairs: with three of them argc is 7 and i takes 1, 3 and 5. A last name
    // without a value is ignored, and a repeated name keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2)
        opts[argv[i]] = argv[i + 1];
    const std::string label = opts["--label"], bundle = opts["--bundle"];
    // The label becomes part of several paths and of the log's name, so it is checked before any
    // of them is built.
    if (label.empty() || bundle.empty() || !mac::HelperWire::isValidServiceName(label))
        return refuse("usage: sim-jobbless --label LABEL --bundle BUNDLE --authorization TOKEN");
    if (!authorized(opts["--authorization"]))
        return refuse("The authorization was not granted.");

    const std::string sourceMac = bundle + "/Contents/Library/LaunchServices/" + label;
    std::string error;
    auto source = mac::PlatformRoot::tryMap(sourceMac, &error);
    if (!source || !fs::is_regular_file(*source) || ::access(source->c_str(), X_OK) != 0)
        return refuse("The bundle has no helper tool named " + label + ".");
    Value info = mac::ServiceManagement::copyEmbeddedInfoDictionary(sourceMac);
    Value launchd = mac::ServiceManagement::copyEmbeddedLaunchdDictionary(sourceMac);
    // The label must agree in three places: the command line, the program's information and its
    // launchd dictionary. At least one Mach service is required, because waitForServices would
    // report success at once for an empty list.
    if (info["CFBundleIdentifier"].asString() != label || launchd["Label"].asString() != label ||
        launchd["MachServices"].size() == 0)
        return refuse("The helper tool's embedded information does not match the label " + label + ".");
    for (const auto& [name, enabled] : launchd["MachServices"].dictionaryValue())
        if (!mac::HelperWire::isValidServiceName(name))
            return refuse("The helper tool names an invalid Mach service.");

    // The old job is stopped before the copy because it may be running the very file that is about
    // to be overwritten. If it still answered under the same service names, it could also satisfy
    // the wait meant for the new helper.
    if (Value old = mac::ServiceManagement::copyJobDictionary(mac::kSMDomainSystemLaunchd, label); old.isDictionary())
        stopJob(old);

    const std::string installedMac = "/Library/PrivilegedHelperTools/" + label;
    const fs::path installed = mac::PlatformRoot::map(installedMac);
    std::error_code ec;
    fs::create_directories(installed.parent_path(), ec);
    fs::copy_file(*source, installed, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return refuse("Cannot install the helper tool: " + ec.message());
    fs::copy_file(source->string() + ".embedded.plist", installed.string() + ".embedded.plist",
                  fs::copy_options::overwrite_existing, ec);
    // These bits add up to 0755 and replace the ones the copy had, so the result does not depend
    // on the mode of the file in the bundle.
    fs::permissions(installed,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);

    // The property list is the embedded launchd dictionary with ProgramArguments pointing at the
    // installed copy. It is written before PID, Domain and Plist are set, so those three appear
    // only in the world state.
    Value job = launchd;
    job.set("ProgramArguments", Value::array({installedMac}));
    const std::string plistMac = "/Library/LaunchDaemons/" + label + ".plist";
    if (!mac::writePlistFile(mac::PlatformRoot::map(plistMac), job))
        return refuse("Cannot write the launchd property list.");

    pid_t pid = startDetached(installedMac, label);
    if (pid <= 0)
        return refuse("Cannot start the helper tool.");
    if (!waitForServices(launchd["MachServices"], pid)) {
        ::kill(pid, SIGTERM);
        return refuse("The helper tool did not register its services.");
    }
    job.set("PID", static_cast<long long>(pid));
    job.set("Domain", "system");
    job.set("Plist", plistMac);
    // Reached only once the services have answered, so a helper that failed to come up is not
    // recorded. The entry is stored by label and replaces an earlier one of the same label;
    // stopJob finds the PID through such a record on the next run.
    mac::WorldState::update("launchd", [&](Value& doc) {
        if (!doc.isDictionary())
            doc = Value(mac::Dictionary{});
        doc.mutableDictionary()["Jobs"].set(label, job);
    });
    mac::Journal::record("JobBless", Value::dictionary({{"Label", label}, {"Result", true}, {"PID", (long long)pid}}));
    return 0;
}
