// The final Internet check with its metric and the saved Wi-Fi profile, as the worker's last steps,
// with the helper's Wi-Fi stand-in in virtual time.

#include "setup/worker/SetupCompletion.h"

#include "WorkerWorld.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "services/HSMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace workertest;

class SetupCompletion : public WorkerWorld {
protected:
    // The shared settings are reset first, so that values set by an earlier case can't reach the
    // next one. The new worker is stored in worker_ and handed to the harness in one expression;
    // the steps must then be attached again, because they belong to the worker and not to the
    // harness.
    void freshRun() {
        HSSettings::resetSharedSettings();
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }
    // A metric that was never stored gives "none", which keeps it apart from a stored "false".
    static std::string internetMetric() {
        mac::Value value;
        return HSMetrics::getStringValueForKey("swi", HSMetrics::kRouterSetup, &value) ? value.asString() : "none";
    }
};

TEST_F(SetupCompletion, TheFinalInternetCheckPollsOnlyAfterAPPPLineAndNeverStopsTheRun) {
    struct Case {
        const char* name;
        bool useAirport, pppWithAddress, foundBefore;
        // Bounds on the virtual time spent in the check. With PPP the polling must last at least
        // 30000 ms and may run over to 41000; with the Internet already found, both bounds are 0,
        // so no time may pass at all.
        std::uint64_t minMs, maxMs;
        const char* metric;
    } cases[] = {
        {"over Wi-Fi: one check", true, true, false, 0, 6000, "false"},
        {"wired without PPP: one check", false, false, false, 0, 6000, "false"},
        {"PPP line without Internet: about 30 s of polling", false, true, false, 30000, 41000, "false"},
        {"Internet found earlier in the run", false, true, true, 0, 0, "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        std::uint64_t elapsed = 0;
        // The inputs are set inside the step, on the worker that is running, and the clock is read
        // just around the call, so time spent in other steps doesn't count.
        steps_->on("internetCheck", [&](Worker& w) {
            w.setBoolThreadValue(c.useAirport, WorkerKey::kUseAirport);
            w.setWanTypeIsPPPAndWanIPIsValid(c.pppWithAddress);
            if (c.foundBefore)
                w.setHasInternet(true);
            const std::uint64_t start = mac::Clock::monotonicMs();
            performFinalSetupInternetCheck(w);
            elapsed = mac::Clock::monotonicMs() - start;
            return VazavevAduroroErrorCode(0);
        });
        ASSERT_TRUE(harness_->run());
        EXPECT_GE(elapsed, c.minMs);
        EXPECT_LE(elapsed, c.maxMs);
        EXPECT_EQ(internetMetric(), c.metric);
        const bool polled = logText().find("peformFinalSetupInternetCheck - polling") != std::string::npos;
        // The log line marks the polling branch, not a wait: the last case expects it too,
        // although its elapsed time must be 0.
        EXPECT_EQ(polled, !c.useAirport && c.pppWithAddress);
        // The run went on to the install.
        const auto called = steps_->called();
        EXPECT_NE(std::find(called.begin(), called.end(), "install"), called.end());
        EXPECT_FALSE(worker_->lastError());
    }
}

TEST_F(SetupCompletion, AProfileIsSavedForTheConfiguredNetworkOnlyOverWiFiAndOnce) {
    struct Case {
        const char* name;
        bool useAirport;
        bool savedBefore;
        std::size_t saves;
    } cases[] = {
        {"wired: nothing", false, false, 0},
        {"Wi-Fi without a profile: one saved and kept", true, false, 1},
        {"Wi-Fi with the profile already there", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("ConfiguredNet", "configured-key", "admin-key");
        mac::WorldState::update("WiFi", [&](mac::Value& wifi) {
            mac::Value profiles{mac::Array{}};
            if (c.savedBefore)
                profiles =
                    mac::Value(mac::Array{mac::Value::dictionary({{"SSID", "ConfiguredNet"}, {"WiFiType", "WPA2"}})});
            wifi.set("Profiles", profiles);
        });
        freshRun();
        // Starts at -1, so a step that is never reached fails the check for 0 below.
        VazavevAduroroErrorCode code = -1;
        bool kept = false;
        steps_->on("savedProfile", [&](Worker& w) {
            w.setBoolThreadValue(c.useAirport, WorkerKey::kUseAirport);
            // Cleared right before the call, so that the count of helper calls below covers
            // ensureSavedProfile() and not the steps before it.
            mac::Journal::clear();
            code = ensureSavedProfile(w);
            kept = w.boolThreadValueForKey(WorkerKey::kDontCleanupCachedSSID);
            return code;
        });
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(code, 0);
        EXPECT_EQ(helperCalls("wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:"), c.saves);
        // The flag goes with a profile saved by this run. A profile that was there before leaves
        // it unset, though the call returns 0 as well.
        EXPECT_EQ(kept, c.saves == 1);
        const mac::Value profiles = mac::WorldState::read("WiFi")["Profiles"];
        // Wi-Fi ends with one profile in both cases, so an existing one isn't doubled.
        ASSERT_EQ(profiles.size(), c.useAirport ? 1u : 0u);
        if (c.useAirport) {
            EXPECT_EQ(profiles.at(0)["SSID"].asString(), "ConfiguredNet");
            EXPECT_EQ(profiles.at(0)["WiFiType"].asString(), "WPA2");
        }
        EXPECT_EQ(logText().find("configured-key"), std::string::npos);
    }
}

} // namespace
