/*
 * Starts applications through the workspace, installs a launchd daemon through the elevated
 * helper, and looks for an update bundle in the Update folder. Elevated work goes through the one
 * SMJobBlessAppController, while launches go to mac::Workspace. HasCachedUpdate and
 * IsCachedUpdateNewer both ask GetCachedUpdateApplicationPath which bundle is meant, so a change
 * to that choice affects both.
 */
#include "services/ApplicationLaunch.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/OwnedExecutable.h"
#include "mac/PlatformRoot.h"
#include "mac/SignedApplication.h"
#include "mac/Value.h"
#include "mac/Workspace.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "platform/setup/Versioning.h"

#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kUpdateBundleName = "Rurarud.app";
constexpr const char* kUpdateFallbackBundleName = "Setup.app";

// One command of the daemon installation: the tool's full path and its arguments, kept apart so
// that no shell quoting is involved.
struct DaemonStep {
    const char* tool;
    std::vector<std::string> arguments;
};

} // namespace

bool touchPath(const std::string& path) {
    std::string mapError;
    const auto hostPath = mac::PlatformRoot::tryMap(path, &mapError);
    // A path that cannot be mapped counts as ENOENT and never reaches utimes. The null times
    // argument means "now", and errno is read straight after the failed call, before logging could
    // overwrite it.
    const int error = !hostPath ? ENOENT : ::utimes(hostPath->c_str(), nullptr) == 0 ? 0 : errno;
    if (error != 0) {
        TeskLog(kTeskLogError, "touchPath: utimes failed to modify the timestamp on '%@' with error '%s'", path,
                std::strerror(error));
        return false;
    }
    TeskLog(kTeskLogInfo, "touchPath: utimes succeeded in modifying the timestamp on '%@'", path);
    return true;
}

bool LaunchApplicationAtPath(const std::string& path) {
    if (!mac::FileManager::fileExistsAtPath(path))
        return false;
    TeskLog(kTeskLogInfo, "Registering application with URL.. %@", path);
    return mac::Workspace::launchApplication(path);
}

bool LaunchSignedApplication(const mac::SignedApplication& application) {
    TeskLog(kTeskLogInfo, "Registering application with URL.. %@", application.bundlePath);
    return mac::Workspace::launchSignedApplication(application);
}

bool LaunchInstalledTool() {
    const std::string path = GetInstalledToolExecutablePath();
    if (!mac::FileManager::fileExistsAtPath(path))
        return false;
    // Started as the user: only a tool nobody else can have changed, and exactly the file looked at.
    std::string why;
    const std::optional<mac::OwnedExecutable> tool = mac::OpenOwnedExecutable(path, &why);
    if (!tool) {
        TeskLog(kTeskLogError, "The management tool is not started: %@", why);
        return false;
    }
    TeskLog(kTeskLogInfo, "Registering application with URL.. %@", path);
    return mac::Workspace::launchOwnedExecutable(*tool);
}

bool InstallAndLaunchDaemon(const std::string& daemonPlistPath, const std::string& toolPath) {
    ensurePathExists(kPrivilegedHelperToolsFolder);
    // The installed paths are built from the last components of the sources, because cp into a
    // folder keeps the file name. The chmod, chown and launchctl calls below rely on the two
    // agreeing.
    const std::string daemon = mac::format(kLaunchDaemonPlistFormat, mac::lastPathComponent(daemonPlistPath));
    const std::string tool = mac::format(kPrivilegedHelperToolFormat, mac::lastPathComponent(toolPath));
    auto helper = SMJobBlessAppController::helperAppController();
    // The answer is ignored, as a first installation has nothing to unload. It comes before the
    // copies so that an older job is not left loaded while its files are replaced.
    helper->launchCtlWithArguments(mac::Value::array({"unload", daemon}));

    // The copies come first because the later steps act on the copied files. The tool's mode is
    // made in two steps: 644, then u+x, which gives 744. launchd refuses a property list that is
    // not owned by root or that others can write, hence the 644 and root:wheel on the daemon's
    // file.
    const DaemonStep steps[] = {
        {"/bin/cp", {"-f", daemonPlistPath, kLaunchDaemonsFolder}},
        {"/bin/cp", {"-f", toolPath, kPrivilegedHelperToolsFolder}},
        {"/bin/chmod", {"755", kLaunchDaemonsFolder}},
        {"/bin/chmod", {"644", daemon}},
        {"/bin/chmod", {"644", tool}},
        {"/bin/chmod", {"u+x", tool}},
        {"/usr/sbin/chown", {"-R", "root:wheel", kPrivilegedHelperToolsFolder}},
        {"/usr/sbin/chown", {"root:wheel", kLaunchDaemonsFolder}},
        {"/usr/sbin/chown", {"root:wheel", daemon}},
        {"/usr/sbin/chown", {"root:wheel", tool}},
    };
    bool installed = true;
    for (const DaemonStep& step : steps) {
        mac::Value arguments(mac::Array{});
        for (const std::string& argument : step.arguments)
            arguments.append(argument);
        // The first failure ends the sequence, since later steps build on earlier ones; installed
        // remembers it past the load below.
        if (!helper->launchElevatedTask(std::string(step.tool), std::nullopt, arguments, nullptr, nullptr)) {
            TeskLog(kTeskLogError, "InstallAndLaunchDaemon task failed: %@", step.tool);
            installed = false;
            break;
        }
    }
    // The -w also clears a disabled mark on the job. A successful load does not hide an earlier
    // failure, because installed is what is returned.
    if (!helper->launchCtlWithArguments(mac::Value::array({"load", "-w", daemon}))) {
        TeskLog(kTeskLogError, "launchCtlWithArgs task failed!");
        return false;
    }
    return installed;
}

void DequarantineBundle() {
    const auto bundle = mac::Bundle::main();
    // Info.plist stands in for the whole bundle here: if this one file cannot be written, the
    // helper is not asked at all.
    if (!mac::FileManager::isWritableFileAtPath(bundle->contentsPath() + "/Info.plist")) {
        TeskLog(kTeskLogInfo, "Bundle is read-only, skipping resource quarantine.");
        return;
    }
    if (!SMJobBlessAppController::helperAppController()->dequarantineFolder(bundle->bundlePath()))
        TeskLog(kTeskLogError, "Couldn't dequarantine Setup resources");
}

std::string GetCachedUpdateApplicationPath() {
    const std::string preferred = mac::appendPathComponent(kUpdateFolderPath, kUpdateBundleName);
    if (mac::FileManager::fileExistsAtPath(preferred))
        return preferred;
    // Returned without an existence check, so a path from here does not prove that an update is
    // there; HasCachedUpdate makes that check itself.
    return mac::appendPathComponent(kUpdateFolderPath, kUpdateFallbackBundleName);
}

bool HasCachedUpdate() {
    const std::string path = GetCachedUpdateApplicationPath();
    if (!mac::FileManager::fileExistsAtPath(path))
        return false;
    TeskLog(kTeskLogInfo, "Found a cached update at %@.", path);
    return true;
}

bool IsCachedUpdateNewer() {
    const std::string mine = GetBundleVersionString();
    const std::string cached = Versioning::versionForBundleAtPath(GetCachedUpdateApplicationPath());
    TeskLog(kTeskLogInfo, "My version %@ - Cached update's version %@", mine, cached);
    // Only an answer of exactly -1 counts, meaning that mine is the lower version; any other
    // result keeps the running application.
    return Versioning::compareVersion(mine, cached) == -1;
}
