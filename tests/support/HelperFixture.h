#pragma once
// A temporary root with the stand-in job-blessing program installed, the helper and the Wi-Fi tool
// inside the Setup bundle, and a fresh helper client; the helper is stopped afterwards.

#include <gtest/gtest.h>

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "mac/Value.h"
#include "mac/WorldState.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "support/TempRoot.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace simhelper {

inline std::filesystem::path builtProgram(const std::string& folder, const std::string& name) {
    return std::filesystem::path(RS_BINARY_DIR) / "sim" / folder / name;
}

inline constexpr const char* kBundle = "/Volumes/Tarvolk/Setup.app";
inline const std::string kBundledHelper = std::string(kBundle) + "/" + kHelperBundleRelativePath;
inline const std::string kBundledTool = std::string(kBundle) + "/Contents/MacOS/DeruDediza";

// The stand-in job-blessing program, the helper and the Wi-Fi tool installed in a root (the helper
// and the tool inside the Setup bundle), for any test that needs the privileged helper; stop() ends
// the helper the launchd document names.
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
        SMJobBlessAppController::helperAppController()->invalidate();
        SMJobBlessAppController::wvt_ResetBinaryPath();
        stopHelper();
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
    }

private:
    testsupport::TempRoot& root_;
};

class HelperFixture : public ::testing::Test {
protected:
    explicit HelperFixture(mac::Value world = testsupport::TempRoot::smallWorld()) : root_(world) {}

    void SetUp() override {
        mac::SystemLog::setEchoToStderr(false);
        helper_ = std::make_unique<InstalledHelper>(root_);
    }

    void TearDown() override { helper_->stop(); }

    void stopHelper() { helper_->stopHelper(); }

    mac::Value helperJob() const { return InstalledHelper::helperJob(); }

    void installWrapper(const std::string& macPath, const std::filesystem::path& program) {
        helper_->installWrapper(macPath, program);
    }

    void setBundledHelperVersion(const std::string& version) { helper_->setBundledHelperVersion(version); }

    void setAuthorizationAnswer(const std::string& answer) {
        mac::WorldState::write("Authorization", mac::Value::dictionary({{"Answer", answer}}));
    }

    std::shared_ptr<SMJobBlessAppController> connectedController() {
        auto controller = SMJobBlessAppController::helperAppController();
        EXPECT_TRUE(controller->isValid(true));
        return controller;
    }

    std::string systemLog() const { return root_.readFile(mac::SystemLog::logFileMacPath()); }

    std::size_t journalCount(const std::string& kind) const { return mac::Journal::entries(kind).size(); }

    testsupport::TempRoot root_;
    std::unique_ptr<InstalledHelper> helper_;
};

} // namespace simhelper
