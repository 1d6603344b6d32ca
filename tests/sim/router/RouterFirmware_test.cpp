// A self-configuring router's firmware update, one step per status call: a check that finds new
// firmware (ready) or none (idle), an installation that downloads, updates, reports rebooting and
// then restarts for real, and a download that fails.

#include "HnapTestClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simrouter::test {
namespace {

using mac::Value;

// The result tells just whether the order was accepted. Progress shows in the status calls that
// follow, so callers check this first and then poll.
std::string order(HnapTestClient& client, const char* policy) {
    return client.call("HotSpot", "UpdateFirmwareNow", std::string("<UpdatePolicy>") + policy + "</UpdatePolicy>")
        .result();
}

// Each status call can move the update on by a step, so the number of calls is part of what a test
// sets up. A refused connection is written as "closed", which lets one list show the steps and the
// start of the restart.
std::vector<std::string> statuses(HnapTestClient& client, int calls) {
    std::vector<std::string> out;
    for (int i = 0; i < calls; ++i) {
        HnapReply reply = client.call("HotSpot", "GetFirmwareUpdateStatus");
        out.push_back(reply.connected ? reply.members["UpdateStatus"].asString() : "closed");
    }
    return out;
}

std::string firmwareVersion(HnapTestClient& client) {
    return client.call("HotSpot", "GetFirmwareInfo").members["FirmwareVersion"].asString();
}

TEST(RouterFirmware, ACheckStopsAtReadyWhenThereIsNewFirmwareAndAtIdleWhenThereIsNone) {
    struct Case {
        const char* what;
        Value overrides;
        // The first entry is the status before the order; the rest are the polls after it.
        std::vector<std::string> expected;
    } cases[] = {
        {"new firmware", Value(), {"Idle", "CheckingForUpdates", "UpdateReady", "UpdateReady"}},
        {"nothing new",
         Value::dictionary({{"Firmware", Value::dictionary({{"NewFirmwareVersion", ""}})}}),
         {"Idle", "CheckingForUpdates", "Idle", "Idle"}},
        {"a slow check",
         Value::dictionary({{"Firmware", Value::dictionary({{"CheckCalls", 3}})}}),
         {"Idle", "CheckingForUpdates", "CheckingForUpdates", "CheckingForUpdates", "UpdateReady"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto router = startRouter("self-configuring.plist", c.overrides);
        HnapTestClient client(*router);
        // One poll is spent before the order, to show the idle start, and size minus one after it.
        // For "a slow check" that is 1 + 4 polls, with CheckCalls 3 giving three
        // "CheckingForUpdates" before "UpdateReady".
        std::vector<std::string> seen = statuses(client, 1);
        ASSERT_EQ(order(client, "OnlyCheckForUpdates"), "OK");
        for (const auto& s : statuses(client, static_cast<int>(c.expected.size()) - 1))
            seen.push_back(s);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(firmwareVersion(client), "2.1.10") << "a check installs nothing";
    }
}

TEST(RouterFirmware, AnInstallationEndsWithARealRebootAndTheNewVersion) {
    auto router = startRouter("self-configuring.plist");
    HnapTestClient client(*router);
    ASSERT_EQ(order(client, "OnlyCheckForUpdates"), "OK");
    // Reaching "UpdateReady" first matters: the installation ordered next then skips
    // "CheckingForUpdates", which it would show when started from idle.
    ASSERT_EQ(statuses(client, 2), (std::vector<std::string>{"CheckingForUpdates", "UpdateReady"}));
    // From ready the download starts at once; an order while it runs changes nothing.
    ASSERT_EQ(order(client, "CheckForAndInstallUpdates"), "OK");
    EXPECT_EQ(statuses(client, 1), (std::vector<std::string>{"DownloadingUpdate"}));
    ASSERT_EQ(order(client, "CheckForAndInstallUpdates"), "OK");
    // The "closed" poll is already the first of the two refused calls. That is why a single
    // refused IsDeviceReady follows, then two "ERROR" answers, then "OK".
    EXPECT_EQ(statuses(client, 3), (std::vector<std::string>{"Updating", "Rebooting", "closed"}));
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    EXPECT_EQ(client.core("IsDeviceReady").result(), "ERROR");
    EXPECT_EQ(client.core("IsDeviceReady").result(), "ERROR");
    EXPECT_EQ(client.core("IsDeviceReady").result(), "OK");
    EXPECT_EQ(statuses(client, 1), (std::vector<std::string>{"Idle"}));
    HnapReply info = client.call("HotSpot", "GetFirmwareInfo");
    // The new version shows once the restart is over, and no newer firmware is offered any more.
    EXPECT_EQ(info.members["FirmwareVersion"].asString(), "2.1.12");
    EXPECT_EQ(info.members["NewFirmwareVersion"].asString(), "");
}

TEST(RouterFirmware, AFailedDownloadFallsBackToIdleAndTheNextOrderStartsOver) {
    auto router = startRouter("self-configuring.plist",
                              Value::dictionary({{"Firmware", Value::dictionary({{"FailDownloads", 1}})}}));
    HnapTestClient client(*router);
    ASSERT_EQ(order(client, "CheckForAndInstallUpdates"), "OK");
    // FailDownloads 1 makes one download fail: the status goes from "DownloadingUpdate" back to
    // "Idle" without reaching "Updating", and the installed version stays as it was.
    EXPECT_EQ(statuses(client, 3), (std::vector<std::string>{"CheckingForUpdates", "DownloadingUpdate", "Idle"}));
    EXPECT_EQ(firmwareVersion(client), "2.1.10");

    ASSERT_EQ(order(client, "CheckForAndInstallUpdates"), "OK");
    // The second order starts again from the check, and the allowance of one failure is spent, so
    // this download goes through. The fifth poll meets the restarting router.
    EXPECT_EQ(statuses(client, 5),
              (std::vector<std::string>{"CheckingForUpdates", "DownloadingUpdate", "Updating", "Rebooting", "closed"}));
    EXPECT_FALSE(client.core("IsDeviceReady").connected);
    // After the second refused call, three more bring the router back: two while it is not ready
    // and one that finds it ready. Their replies are not checked here; without them the version
    // request below would come too early.
    for (int i = 0; i < 3; ++i)
        client.core("IsDeviceReady");
    EXPECT_EQ(firmwareVersion(client), "2.1.12");
}

TEST(RouterFirmware, AnUnknownPolicyIsRefusedAndDisabledOrdersNothing) {
    auto router = startRouter("self-configuring.plist");
    HnapTestClient client(*router);
    EXPECT_EQ(order(client, "Sometimes"), "ERROR");
    EXPECT_EQ(order(client, "Disabled"), "OK");
    // An accepted order to update would show "CheckingForUpdates" on the first poll, so two idle
    // answers prove that neither order started anything.
    EXPECT_EQ(statuses(client, 2), (std::vector<std::string>{"Idle", "Idle"}));
}

} // namespace
} // namespace simrouter::test
