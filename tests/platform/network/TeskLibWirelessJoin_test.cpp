// Joining through the real helper and Wi-Fi tool stand-ins on the small world, in virtual time.

#include "platform/network/TeskLibWirelessJoin.h"

#include "mac/CaptiveNetwork.h"
#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "support/HelperFixture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using mac::Value;

// Spelled out because the store key expected after a join has this id in the middle.
constexpr const char* kWifiService = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";

// Counts the journal's helper calls with one selector since the journal was last cleared, so a
// test clears it right before the step it measures.
std::size_t helperCallCount(const std::string& selector) {
    std::size_t n = 0;
    for (const auto& e : mac::Journal::entries("HelperCommand"))
        if (e["Selector"].asString() == selector)
            ++n;
    return n;
}

class WirelessJoinTest : public simhelper::SharedHelperFixture {
protected:
    // A fatal failure in the base set-up returns only from that function, hence the check before
    // going on. The journal is cleared last, so that the calls made while connecting are not
    // counted. The SSID list is emptied here and again in TearDown, to keep one test's entries
    // from reaching the next.
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
        ClearSupportedSSIDs();
        mac::Journal::clear();
    }
    void TearDown() override {
        ClearSupportedSSIDs();
        HelperFixture::TearDown();
    }

    // The version decides how a self-assigned address is repaired: 10.7.5 brings in the adapter's
    // power switch, 10.8.5 does not.
    void setOSVersion(const std::string& version) {
        ASSERT_TRUE(mac::writePlistFile(root_.host("/System/Library/CoreServices/SystemVersion.plist"),
                                        Value::dictionary({{"ProductName", "Mac OS X"}, {"ProductVersion", version}})));
    }

    // The test network hands out no DHCP lease (or does again).
    void setDHCP(bool on) {
        // The list of networks is taken out, edited and set back as a whole; entries other than
        // TestNet keep their settings.
        mac::WorldState::update("WiFi", [&](Value& wifi) {
            Value networks = wifi["Networks"];
            for (auto& n : networks.mutableArray())
                if (n["SSID"].asString() == "TestNet")
                    n.set("DHCP", on);
            wifi.set("Networks", networks);
        });
    }

    // The lease lapsed while the association stayed: the adapter gave itself a link-local address.
    void selfAssign() {
        ASSERT_TRUE(mac::sysconfig::setInterfaceIPv4("en1", {"169.254.77.5"}, {"255.255.0.0"}, std::nullopt));
    }

    // Built with the fixture, before SetUp runs, so connecting and the whole test body use virtual
    // time. That is why tests can wait 30 s cheaply and compare some durations exactly.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::shared_ptr<SMJobBlessAppController> controller_;
};

TEST_F(WirelessJoinTest, AJoinGivesTheAdapterAnAddressThatTheDynamicStoreReports) {
    mac::MainLoop::setMainThread();
    // The loop is emptied before the store is scheduled on it and again at the end, because the
    // store's callback refers to the local list heard.
    mac::MainLoop::main().reset();
    std::vector<std::string> heard;
    auto store = mac::sysconfig::DynamicStore::create(
        "join-watch", [&](mac::sysconfig::DynamicStore&, const std::vector<std::string>& keys) {
            heard.insert(heard.end(), keys.begin(), keys.end());
        });
    // The pattern accepts any service id, so an address change on a service other than Wi-Fi would
    // also land in heard and fail the comparison.
    ASSERT_TRUE(store->setNotificationKeys({}, {"State:/Network/Service/[^/]+/IPv4"}));
    ASSERT_TRUE(store->scheduleWithRunLoop(mac::MainLoop::main()));

    // The worker joins while the main thread runs its loop, as in the application.
    const std::uint64_t start = mac::Clock::monotonicMs();
    // finished is atomic because both threads use it while the worker runs. joined can be a plain
    // bool, as it is read only after worker.join(), which puts the write before the read.
    std::atomic<bool> finished{false};
    bool joined = false;
    std::thread worker([&] {
        joined = DidezezToWirelessNetwork(std::string("TestNet"), std::string("test-password"), 150);
        finished = true;
    });
    // The main thread serves its loop without moving time itself: the worker's waits move it, and
    // the helper's real I/O must not see the deadline run away meanwhile.
    const bool ended = testsupport::waitUntil(
        "the worker's join to end", [&] { return finished.load(); },
        {.deadline = std::chrono::seconds(300), .pause = std::chrono::milliseconds(1), .between = [] {
             mac::MainLoop::main().drain();
             return false;
         }});
    // Must come before the assertion: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    worker.join();
    ASSERT_TRUE(ended);
    const std::uint64_t elapsed = mac::Clock::monotonicMs() - start;
    // One more virtual second of the loop lets a change notice that is still pending arrive before
    // the store is unscheduled. The elapsed time is taken earlier, so this second does not count
    // in it.
    mac::MainLoop::main().runUntil(mac::Clock::monotonicMs() + 1000);
    store->unscheduleFromRunLoop();
    mac::MainLoop::main().reset();

    ASSERT_TRUE(joined);
    EXPECT_LT(elapsed, 10000u) << "one poll after the association";
    // The entire list is compared, so a join must report its address change exactly once.
    EXPECT_EQ(heard, std::vector<std::string>{std::string("State:/Network/Service/") + kWifiService + "/IPv4"});
    auto wifi = TeskLibAdapterInfo::enumerateWirelessAdapters();
    ASSERT_EQ(wifi.size(), 1u);
    EXPECT_EQ(wifi[0]->routerIP().value_or(""), "192.168.0.1");

    // A successful join also records the SSID and hands the list on to the captive network side;
    // the last journal entry shows the list as it ended up.
    EXPECT_EQ(SupportedSSIDList(), std::vector<std::string>{"TestNet"});
    auto handed = mac::Journal::entries(mac::kCaptiveNetworkJournalKind);
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed.back()["SSIDs"], Value::array({"TestNet"}));
}

TEST_F(WirelessJoinTest, AnAssociationThatKeepsFailingEndsAtTheDeadline) {
    struct Case {
        double timeout;
        std::size_t attempts;
    } cases[] = {{5, 3}, {0, 1}};
    // With 5 s there is time for three attempts; with 0 s one attempt is still made, so the
    // deadline does not prevent the first try. The bound allows 2 s beyond the timeout: at most
    // 7000 ms and 2000 ms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        mac::Journal::clear();
        const std::uint64_t start = mac::Clock::monotonicMs();
        EXPECT_FALSE(DidezezToWirelessNetwork(std::string("TestNet"), std::string("wrong-password"), c.timeout));
        EXPECT_EQ(helperCallCount("wvt_DidezezTo:withPassword:"), c.attempts);
        EXPECT_EQ(helperCallCount("wvt_GetStatus"), 0u) << "no polling";
        EXPECT_LE(mac::Clock::monotonicMs() - start, static_cast<std::uint64_t>(c.timeout * 1000) + 2000);
    }
    // Without an SSID the answer is false, whatever the timeout.
    EXPECT_FALSE(DidezezToWirelessNetwork(std::nullopt, std::string("x"), 150));
}

TEST_F(WirelessJoinTest, ASelfAssignedAddressIsRepaired) {
    struct Case {
        const char* os;
        std::size_t powerSwitches;
    } cases[] = {{"10.8.5", 0}, {"10.7.5", 2}};
    // Joined and remembered, so that switching the adapter on joins again.
    ASSERT_TRUE(controller_->wvt_saveProfileWithSSID("TestNet", std::string("WPA2"), std::string("test-password"), 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        setOSVersion(c.os);
        // Each case starts from a real association whose address is then replaced by a link-local
        // one. The journal is cleared afterwards, so only the repair's own calls are counted.
        ASSERT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::string("test-password")));
        selfAssign();
        mac::Journal::clear();
        ASSERT_TRUE(DidezezToWirelessNetwork(std::string("TestNet"), std::string("test-password"), 150));
        EXPECT_EQ(helperCallCount("wvt_Refresh"), 1u);
        EXPECT_EQ(helperCallCount("EnableAirportAdapters:"), c.powerSwitches);
        std::optional<std::string> adapterIP, routerIP;
        // Outputs that are not wanted are passed as null.
        ASSERT_TRUE(controller_->wvt_getStatusOfExists(nullptr, nullptr, nullptr, &adapterIP, &routerIP));
        EXPECT_EQ(routerIP.value_or(""), "192.168.0.1");
        // Finding the prefix at position 0 means the address begins with it; the last number is
        // left open.
        EXPECT_EQ(adapterIP.value_or("").rfind("192.168.0.", 0), 0u);
    }
}

TEST_F(WirelessJoinTest, AnAddressThatStaysSelfAssignedIsRepairedOncePerGuardAndTimesOut) {
    // Without a lease no refresh can succeed, so the join keeps meeting a self-assigned address
    // until its deadline.
    setDHCP(false);
    const std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_FALSE(DidezezToWirelessNetwork(std::string("TestNet"), std::string("test-password"), 30));
    // With a 30 s timeout the first refresh comes at the start and the second some 20 s later; a
    // third would be due at about 40 s, past the deadline.
    EXPECT_EQ(helperCallCount("wvt_Refresh"), 2u) << "at once, then again after the 20 s guard";
    const std::uint64_t elapsed = mac::Clock::monotonicMs() - start;
    EXPECT_GE(elapsed, 30000u);
    EXPECT_LT(elapsed, 33000u);
}

TEST_F(WirelessJoinTest, KeepingTheConnectionAsksTheAdapterFirst) {
    // No Wi-Fi adapter: nothing to keep, at once.
    mac::WorldState::update("WiFi", [](Value& wifi) { wifi.set("Exists", false); });
    std::uint64_t start = mac::Clock::monotonicMs();
    EXPECT_TRUE(EnsureWPA2WirelessDidezezion(std::string("TestNet"), std::string("test-password"), 30, 150, true));
    // Exactly zero virtual time: not even the settle time of 30 s is spent when there is no
    // adapter.
    EXPECT_EQ(mac::Clock::monotonicMs() - start, 0u);

    // Powered off: the profile is kept for later, the answer is NO.
    mac::WorldState::update("WiFi", [](Value& wifi) {
        wifi.set("Exists", true);
        wifi.set("Power", false);
    });
    EXPECT_FALSE(EnsureWPA2WirelessDidezezion(std::string("TestNet"), std::string("test-password"), 30, 150, false));
    EXPECT_FALSE(EnsureWPA2WirelessDidezezion(std::string("TestNet"), std::string("test-password"), 30, 150, true));
    Value profiles;
    // Two calls were made while the power was off, yet one profile is expected: saving the same
    // network again must not add a second entry.
    ASSERT_TRUE(controller_->wvt_getArrayOfSavedProfiles(&profiles));
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles.at(0)["SSID"].asString(), "TestNet");

    // Powered and already on the network: the settle time passes and no join is needed.
    ASSERT_TRUE(controller_->wvt_setPower(true));
    ASSERT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::string("test-password")));
    mac::Journal::clear();
    start = mac::Clock::monotonicMs();
    EXPECT_TRUE(EnsureWPA2WirelessDidezezion(std::string("TestNet"), std::string("test-password"), 3, 150, false));
    // The first number is the settle time in seconds, so 3 gives exactly 3000 ms. The join timeout
    // of 150 plays no part, as no join is started.
    EXPECT_EQ(mac::Clock::monotonicMs() - start, 3000u);
    EXPECT_EQ(helperCallCount("wvt_DidezezTo:withPassword:"), 0u);
}

} // namespace
