#pragma once
// The stand-in job-blessing program, the helper and the Wi-Fi tool laid into a platform root, for
// any test that needs the privileged helper.

#include <gtest/gtest.h>

#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "mac/WorldState.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "support/TempRoot.h"
#include "world/CodeSigning.h"

#include <signal.h>

#include <filesystem>
#include <string>

namespace simhelper {

inline std::filesystem::path builtProgram(const std::string& folder, const std::string& name) {
    return std::filesystem::path(RS_BINARY_DIR) / "sim" / folder / name;
}

inline constexpr const char* kBundle = "/Volumes/Tarvolk/Setup.app";
inline const std::string kBundledHelper = std::string(kBundle) + "/" + kHelperBundleRelativePath;
inline const std::string kBundledTool = std::string(kBundle) + "/Contents/MacOS/DeruDediza";
// The identity the Setup bundle is signed with: the helper runs only a signed Wi-Fi tool.
inline constexpr const char* kBundleIdentity = "Tarvolk Systems";

// The stand-in job-blessing program, the helper and the Wi-Fi tool installed in a root (the helper
// and the tool inside the Setup bundle, signed again once they are in), for any test that needs the
// privileged helper; stop() ends the helper the launchd document names.
class InstalledHelper {
public:
    explicit InstalledHelper(testsupport::TempRoot& root) : root_(root) {
        installWrapper("/usr/libexec/smjobbless", builtProgram("jobbless", "sim-jobbless"));
        installWrapper(kBundledHelper, builtProgram("helper", "sim-helper"));
        installWrapper(kBundledTool, builtProgram("wifitool", "sim-wifitool"));
        setBundledHelperVersion("1.0");
        SMJobBlessAppController::wvt_ResetBinaryPath();
    }

    // Lets the controller go and stops the helper.
    void stop() {
        releaseController();
        stopHelper();
    }

    // Lets the controller go: the next one starts unconnected and locates the Wi-Fi tool again.
    static void releaseController() {
        SMJobBlessAppController::helperAppController()->invalidate();
        SMJobBlessAppController::wvt_ResetBinaryPath();
    }

    // The helper named in the launchd document, stopped by its id (it also ends with the root).
    void stopHelper() {
        pid_t pid = static_cast<pid_t>(helperJob()["PID"].asInteger(0));
        if (pid > 1)
            ::kill(pid, SIGTERM);
    }

    static mac::Value helperJob() { return mac::WorldState::read("launchd")["Jobs"][kHelperLabel]; }

    void installWrapper(const std::string& macPath, const std::filesystem::path& program) {
        root_.writeFile(macPath, "#!/bin/sh\nexec \"" + program.string() + "\" \"$@\"\n");
        std::filesystem::permissions(root_.host(macPath), std::filesystem::perms::owner_all);
    }

    void setBundledHelperVersion(const std::string& version) {
        mac::Value embedded = mac::Value::dictionary(
            {{"Info", mac::Value::dictionary({{"CFBundleIdentifier", kHelperLabel}, {"CFBundleVersion", version}})},
             {"Launchd",
              mac::Value::dictionary({{"Label", kHelperLabel},
                                      {"MachServices", mac::Value::dictionary({{kHelperMachServiceName, true}})}})}});
        ASSERT_TRUE(mac::writePlistFile(root_.host(kBundledHelper + ".embedded.plist"), embedded));
        signBundle();
    }

    // Signs the Setup bundle as it stands now (after a test changed what is in it).
    void signBundle() { sim::signBundle(root_.path(), kBundle, kBundleIdentity); }

private:
    testsupport::TempRoot& root_;
};

} // namespace simhelper
