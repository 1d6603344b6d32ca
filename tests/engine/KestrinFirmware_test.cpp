// A self-configuring router's own firmware update, driven step by step against the router simulator's
// update machine, in virtual time: the check, the download (failing or not), the wait through the
// router's restart, the WAN wait and the success check; the automatic-update switch.

#include "engine/KestrinFirmware.h"

#include "WanWorld.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Drives the firmware update of a self-configuring router through its stages: check, download,
// wait for the restart, WAN wait and confirmation. A test starts the simulated router with
// startKestrin, gets a device for it from device(), and hands that device to the engine functions.
// The functions report through a status and output arguments, while the tests also read the
// router's journal of calls and the log. The stages build on the state the router is left in by
// the one before, so their order within a test matters. Waits pass on the application's clock,
// which the tests read through now().
class KestrinFirmware : public WanWorld {
protected:
    // The self-configuring router; its restart after an update lasts a minute of clock time.
    simrouter::RouterSim& startKestrin(const mac::Value& overrides = mac::Value()) {
        mac::Value state = mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"Seconds", 60}})}});
        // The overrides are merged over the default state, so a test's own values win while the 60
        // s restart stays unless it is overridden.
        if (overrides.isDictionary())
            simrouter::deepMerge(state, overrides);
        // The flag is set in the shared state before the router starts, and so before device()
        // hands that state to NewEngineDevice.
        shared_.isKestrin = true;
        return startLanRouter("self-configuring.plist", state);
    }
    static mac::Value firmware(mac::Dictionary members) {
        return mac::Value::dictionary({{"Firmware", mac::Value(std::move(members))}});
    }
    std::unique_ptr<Zek::Device> device() { return NewEngineDevice(&shared_); }
    std::uint64_t now() const { return mac::Clock::monotonicMs(); }
    // Searches the whole log so far, so a match may come from any earlier step of the same test.
    bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }
};

TEST_F(KestrinFirmware, AWholeUpdateIsFoundDownloadedInstalledThroughTheRestartAndConfirmed) {
    startKestrin();
    auto router = device();

    std::wstring version;
    ASSERT_EQ(CheckForKestrinFirmware(*router, &version), 0);
    EXPECT_EQ(version, L"2.1.12");
    ASSERT_EQ(DownloadKestrinFirmwareUpdate(*router), 0);
    // The router stops answering while it restarts with the new firmware: that ends the wait.
    EXPECT_EQ(HasKestrinFirmwareFinishUpdating(*router), 0);
    EXPECT_TRUE(logged("HasKestrinFirmwareFinishUpdating : GetFirmwareUpdateStatus failed with error (0x"));

    // One second longer than the 60 s restart set in startKestrin, so the router is answering
    // again when the WAN is polled.
    SleepMilliseconds(61000);
    EXPECT_EQ(PollUntilWANIsDidezezed(*router), 0);
    // Starts as the opposite of the expected answer, so the check below passes only if the call
    // writes it.
    bool successful = false;
    EXPECT_EQ(IsKestrinFirmwareUpdateSuccessful(*router, "2.1.12", &successful), 0);
    EXPECT_TRUE(successful);
    EXPECT_TRUE(logged("GetNewKestrinFirmwareVersion : New firmware found. 2.1.12.\r\n"));
    EXPECT_TRUE(logged(
        "IsKestrinFirmwareUpdateSuccessful : Kestrin firmware update is successful. New firmware is 2.1.12.\r\n"));

    // The orders the router was given: a check first, then the installation.
    const auto orders = lanRouter().calls("UpdateFirmwareNow");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["Members"]["UpdatePolicy"].asString(), "OnlyCheckForUpdates");
    EXPECT_EQ(orders[1]["Members"]["UpdatePolicy"].asString(), "CheckForAndInstallUpdates");
    // Goes through the whole journal: no call of the update, including those after the restart,
    // may have been refused for its login.
    for (const auto& call : lanRouter().journal())
        EXPECT_NE(call["Outcome"].asString(), "Unauthorized");
}

TEST_F(KestrinFirmware, AFailingDownloadIsOrderedThreeTimesThenReportedAsUnexpected) {
    // Ten failures are more than the three attempts made, so no download can succeed.
    startKestrin(firmware({{"FailDownloads", 10}}));
    auto router = device();
    std::wstring version;
    ASSERT_EQ(CheckForKestrinFirmware(*router, &version), 0);
    ASSERT_EQ(version, L"2.1.12");

    // The download step returns 0 even though every attempt failed. The failure surfaces in the
    // next step, which meets a status it does not expect.
    EXPECT_EQ(DownloadKestrinFirmwareUpdate(*router), 0);
    // One order from the check and three from the download attempts.
    EXPECT_EQ(lanRouter().calls("UpdateFirmwareNow").size(), 1u + 3u);
    EXPECT_TRUE(logged(
        "DownloadKestrinFirmwareUpdate : Attempt to download firmware update failed. Retrying in 5 seconds...\r\n"));
    EXPECT_EQ(HasKestrinFirmwareFinishUpdating(*router), kSetupResultUnexpectedUpdateStatus);
    EXPECT_TRUE(logged("HasKestrinFirmwareFinishUpdating : Unexpected FirmwareUpdateStatus encountered - "));

    // Starts true, so the false below must have been written by the call.
    bool successful = true;
    EXPECT_EQ(IsKestrinFirmwareUpdateSuccessful(*router, "2.1.12", &successful), 0);
    EXPECT_FALSE(successful);
}

TEST_F(KestrinFirmware, ADownloadThatNeverEndsIsGivenUpAtItsBound) {
    // Thirty minutes by default; a shorter bound keeps the router's status calls few here.
    EXPECT_EQ(kKestrinDownloadLimitMs, 30u * 60u * 1000u);
    // The router is ready to update at once, and its download needs far more status calls than the
    // bound leaves time for.
    startKestrin(firmware({{"UpdateStatus", "UpdateReady"}, {"DownloadCalls", 100000}}));
    auto router = device();
    const std::uint64_t start = now();
    // The last argument is the bound in milliseconds: 3 x 60 x 1000 = 180000. The expectations
    // below allow less than one minute of overrun.
    EXPECT_EQ(DownloadKestrinFirmwareUpdate(*router, nullptr, 3u * 60u * 1000u), kKestrinDownloadTimedOut);
    EXPECT_GE(now() - start, 3u * 60u * 1000u);
    EXPECT_LT(now() - start, 4u * 60u * 1000u);
    EXPECT_TRUE(logged("DownloadKestrinFirmwareUpdate : The router did not finish downloading within 3 minutes.\r\n"));
}

TEST_F(KestrinFirmware, ARouterWhoseWanStaysDisconnectedRunsOutTheWanWait) {
    startKestrin(mac::Value::dictionary({{"Link", "None"}}));
    auto router = device();
    const std::uint64_t start = now();
    EXPECT_EQ(PollUntilWANIsDidezezed(*router), kSetupResultWanLinkDetecting);
    // Waits of 3 s add up to 30 or 33 s inside these bounds, so the poll has to give up after
    // about ten of them.
    EXPECT_GE(now() - start, 29000u);
    EXPECT_LT(now() - start, 36000u);
    EXPECT_TRUE(logged("PollUntilWANIsDidezezed : Wait for 3 seconds...\r\n"));
}

// What the check finds, by where the router's update machine stands.
TEST_F(KestrinFirmware, TheCheckAnswersByTheRoutersUpdateState) {
    // All four cases return 0, so the version is what tells them apart: empty means there is
    // nothing to install. The status calls are an upper limit, the orders an exact count.
    struct Case {
        const char* name;
        mac::Value overrides;
        const wchar_t* version;
        std::size_t statusCalls; // at most
        std::size_t orders;
    } cases[] = {
        {"already ready: one status call, no order", firmware({{"UpdateStatus", "UpdateReady"}}), L"2.1.12", 1, 0},
        {"idle, finds the new firmware", mac::Value(), L"2.1.12", 3, 1},
        {"idle, checks and finds nothing", firmware({{"NewFirmwareVersion", ""}}), L"", 3, 1},
        {"already updating: nothing to do", firmware({{"UpdateStatus", "Updating"}}), L"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's router first, so the call counts below belong to this case
        // alone.
        routers_.clear();
        startKestrin(c.overrides);
        auto router = device();
        // The old text shows that the check empties the output when it finds nothing, rather than
        // leaving it alone.
        std::wstring version = L"stale";
        EXPECT_EQ(CheckForKestrinFirmware(*router, &version), 0);
        EXPECT_EQ(version, c.version);
        EXPECT_LE(lanRouter().calls("GetFirmwareUpdateStatus").size(), c.statusCalls);
        EXPECT_EQ(lanRouter().calls("UpdateFirmwareNow").size(), c.orders);
        // The first character of an empty version is the terminating zero, so this expects one
        // GetFirmwareInfo call when a version was found and none otherwise.
        EXPECT_EQ(lanRouter().calls("GetFirmwareInfo").size(), *c.version ? 1u : 0u);
    }
}

TEST_F(KestrinFirmware, WithoutInternetTheCheckGivesUpAfterTwoSecondsWithoutAskingTheRouter) {
    startKestrin(mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Internet", false}})}}));
    auto router = device();
    std::wstring version = L"stale";
    const std::uint64_t start = now();
    EXPECT_EQ(CheckForKestrinFirmware(*router, &version), 0);
    EXPECT_TRUE(version.empty());
    // The check spends its short wait for the Internet first. Running out of it is no error: the
    // status is 0 and the version empty.
    EXPECT_GE(now() - start, 2000u);
    EXPECT_TRUE(lanRouter().calls("GetFirmwareUpdateStatus").empty());

    const std::uint64_t waitStart = now();
    // Called directly, the same wait reports the lack of a connection as kSetupResultNoEffect, and
    // only after its full 10 s.
    EXPECT_EQ(WaitForInternetReachable(10000), kSetupResultNoEffect);
    EXPECT_GE(now() - waitStart, 10000u);
}

TEST_F(KestrinFirmware, AFailedStatusCallEndsTheCheckWithItsStatus) {
    auto& sim = startKestrin();
    // The fault starts at the first call and lasts for 1000, so repeated calls would fail too and
    // the download further down meets it as well.
    sim.addFault({.method = "GetFirmwareUpdateStatus", .call = 1, .times = 1000, .kind = simrouter::FaultKind::Drop});
    auto router = device();
    std::wstring version;
    EXPECT_NE(CheckForKestrinFirmware(*router, &version), 0);
    EXPECT_TRUE(version.empty());
    EXPECT_NE(DownloadKestrinFirmwareUpdate(*router), 0);
    EXPECT_TRUE(logged("DownloadKestrinFirmwareUpdate : GetFirmwareUpdateStatus failed with error ("));
}

TEST_F(KestrinFirmware, AutomaticUpdatesAreSwitchedWithTheFullSettings) {
    startKestrin();
    auto router = device();
    // Off first, then on: the last pass leaves updates enabled, which the log line expected after
    // the loop needs.
    for (bool enable : {false, true}) {
        SCOPED_TRACE(enable);
        ASSERT_EQ(SetAutomaticFirmwareUpdate(*router, enable), 0);
        // The journal keeps the calls of both passes, so the last entry is the one this pass sent.
        const mac::Value sent =
            lanRouter().calls("SetFirmwareUpdateSettings").back()["Members"]["FirmwareUpdateSettings"];
        EXPECT_EQ(sent["UpdatePolicy"].asString(), enable ? "CheckForAndInstallUpdates" : "Disabled");
        // The time limit goes along with the policy in both passes, even when updates are being
        // disabled.
        EXPECT_EQ(sent["UpdateLimitSeconds"].asString(), "14400");
        // Starts as the opposite of the expected state, so a call that wrote nothing would be
        // noticed.
        bool enabled = !enable;
        EXPECT_EQ(IsKestrinFirmwareAutoUpdateEnabled(*router, &enabled), 0);
        EXPECT_EQ(enabled, enable);
    }
    EXPECT_TRUE(logged("IsKestrinFirmwareAutoUpdateEnabled : Kestrin firmware auto update is enabled.\r\n"));
}

} // namespace
