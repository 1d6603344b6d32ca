// The worker's world shares one root and one installed helper between its cases: whatever a case
// leaves in the root, the journal, the router's record, the log or the network world, the next case
// finds the root as a fresh one has it, served by the same helper.

#include "WorkerWorld.h"

#include "engine/VazavevAduroroShared.h"

#include <functional>
#include <signal.h>

namespace workertest {
namespace {

using WorkerWorldSharing = WorkerWorld;

TEST_F(WorkerWorldSharing, TheNextCaseSeesNoneOfWhatACaseLeftAndKeepsTheHelper) {
    struct LeftState {
        const char* kind;
        std::function<void()> leave;
        std::function<void()> expectFresh;
    };
    const mac::Value freshNetwork = mac::WorldState::read("Network");
    const mac::Value freshWiFi = mac::WorldState::read("WiFi");
    const std::string freshKey = keyValues();
    // Connecting the case's client is a command of its own.
    const std::size_t freshHelperCommands = mac::Journal::entries("HelperCommand").size();
    const LeftState states[] = {
        {"a router call journalled by the router at the same address",
         [&] {
             SetHotspotIPAddress(worker_->shared(), enginetest::kWirelessRouterAddress);
             rebootOrTakeAwayRouter(*worker_, true);
             ASSERT_EQ(calls(enginetest::kWirelessRouter, "Reboot").size(), 1u);
         },
         [&] {
             EXPECT_TRUE(calls(enginetest::kWirelessRouter, "Reboot").empty());
             EXPECT_TRUE(mac::Journal::entries("RouterCall").empty());
         }},
        {"a line in the application log",
         [&] {
             TeskLogWriteMessage(kTeskLogInfo, "left over from the case before");
             ASSERT_NE(logText().find("left over"), std::string::npos);
         },
         [&] { EXPECT_EQ(logText().find("left over"), std::string::npos); }},
        {"the set-up key's settings written beside the application",
         [&] {
             writeSettings("LeftOver", "left-key", "left-admin");
             ASSERT_EQ(keyValues(), "LeftOver;left-key;left-admin;;;new");
         },
         [&] { EXPECT_EQ(keyValues(), freshKey); }},
        {"a network service removed and the Wi-Fi switched off",
         [&] {
             removeService(nettest::kWiFi);
             setWiFi("Power", false);
         },
         [&] {
             EXPECT_EQ(mac::WorldState::read("Network"), freshNetwork);
             EXPECT_EQ(wifiState("Power"), freshWiFi["Power"]);
             EXPECT_EQ(wifiState("Profiles"), freshWiFi["Profiles"]);
         }},
        {"a command the helper carried out, and a folder it made",
         [&] {
             auto helper = SMJobBlessAppController::helperAppController();
             ASSERT_TRUE(helper->flushDNSCache());
             ASSERT_TRUE(helper->ensurePathExists("/Library/Application Support/LeftOver"));
             ASSERT_GT(mac::Journal::entries("HelperCommand").size(), freshHelperCommands);
         },
         [&] {
             EXPECT_EQ(mac::Journal::entries("HelperCommand").size(), freshHelperCommands);
             EXPECT_FALSE(std::filesystem::exists(root_->host("/Library/Application Support/LeftOver")));
         }},
    };
    const bool shared =
        simhelper::effectiveSharing(simhelper::HelperSharing::PerSuite) == simhelper::HelperSharing::PerSuite;
    for (const LeftState& state : states) {
        SCOPED_TRACE(state.kind);
        const auto installs = simhelper::SharedHelper::installs();
        const auto helperPid = simhelper::InstalledHelper::helperJob()["PID"].asInteger(0);
        const auto rootPath = root_->path();
        state.leave();
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        state.expectFresh();
        // The same root and helper serve the next case; nothing was laid out or installed again.
        if (shared) {
            EXPECT_EQ(root_->path(), rootPath);
            EXPECT_EQ(simhelper::SharedHelper::installs(), installs);
            EXPECT_EQ(simhelper::InstalledHelper::helperJob()["PID"].asInteger(0), helperPid);
            EXPECT_EQ(::kill(static_cast<pid_t>(helperPid), 0), 0);
        }
    }
}

} // namespace
} // namespace workertest
