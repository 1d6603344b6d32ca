// The router configuration step against the router simulator in virtual time: the wireless write
// with the guest network, the new password used from then on, the settings file saved at once, the
// device name, the time zone and locale, safe surfing on the mainstream family, and the WAN step of a
// configured router. Also the time-zone texts and the daylight-saving detection.

#include "setup/worker/RouterConfiguration.h"

#include "ConfigurationWorld.h"
#include "engine/HotspotTextRules.h"
#include "engine/UsageMetrics.h"
#include "mac/Clock.h"
#include "mac/TimeZone.h"
#include "services/HSMetrics.h"
#include "support/TempRoot.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace workertest;
using namespace std::chrono;

// Offsets are seconds from UTC; leftover seconds are dropped, so 30 gives "UTC" and 46799 gives
// 12:59. From 13 hours up a day is taken off: 46800 is 13:00 and becomes -11:00. From -12 hours
// down a day is added: -45000 is -12:30 and becomes +11:30. The sign must survive a zero hour, as
// -1800 shows with "-00:30".
TEST(HotspotTimeZoneText, StandardOffsetsAndTheirTexts) {
    struct Case {
        int offset;
        const char* text;
    } cases[] = {
        {0, "UTC"},
        {3600, "UTC+01:00"},
        {-18000, "UTC-05:00"},
        {19800, "UTC+05:30"},
        {-12600, "UTC-03:30"},
        {20700, "UTC+05:45"},
        {45900, "UTC+12:45"},
        {46800, "UTC-11:00"},
        {50400, "UTC-10:00"},
        {-43200, "UTC+12:00"},
        {-1800, "UTC-00:30"},
        {46799, "UTC+12:59"},
        {-39600, "UTC-11:00"},
        {-41400, "UTC-11:30"},
        {30, "UTC"},
        // Wrapped by a whole day with minutes: one sign for hours and minutes.
        {48600, "UTC-10:30"},
        {-45000, "UTC+11:30"},
        {-50400, "UTC+10:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotspotTimeZoneText(c.offset), c.text) << c.offset;
}

// Noon UTC keeps the local calendar date equal to the given one in the zones used below; Sydney in
// January, at UTC+11, is at 23:00 the same day.
system_clock::time_point utc(int y, unsigned m, unsigned d) {
    return sys_days{year{y} / month{m} / day{d}} + hours{12};
}

// The offset must leave daylight saving out even while it is in force: Los Angeles in July runs at
// -25200 but -28800 is expected, and Sydney in January at 39600 but 36000 is expected. The
// half-year pairs also show that the yes-or-no answer does not depend on the date.
TEST(LocalTimeZoneObservesDST, TheStandardOffsetWhateverTheSeason) {
    struct Case {
        const char* zone;
        system_clock::time_point now;
        bool observes;
        int standardOffset;
    } cases[] = {
        {"America/Los_Angeles", utc(2026, 1, 15), true, -28800},
        {"America/Los_Angeles", utc(2026, 7, 15), true, -28800},
        {"Europe/London", utc(2026, 6, 1), true, 0},
        {"Australia/Sydney", utc(2026, 1, 15), true, 36000},
        {"America/St_Johns", utc(2026, 8, 1), true, -12600},
        {"Asia/Kolkata", utc(2026, 7, 15), false, 19800},
        {"Asia/Kathmandu", utc(2026, 1, 15), false, 20700},
        {"UTC", utc(2026, 1, 15), false, 0},
    };
    // Virtual mode covers the whole loop, because each case sets its own date through
    // setVirtualWallStart.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + (c.now == utc(2026, 1, 15) ? " in January" : " later"));
        mac::Value world = testsupport::TempRoot::smallWorld();
        mac::Value host = world["Host"];
        // The zone has to be in the Host entry, and Host back in the world, before the root is
        // made from that world.
        host.set("TimeZone", c.zone);
        world.set("Host", host);
        testsupport::TempRoot root(world);
        mac::Clock::setVirtualWallStart(c.now);
        // 12345 is no row's offset, so a call that forgot to write the result would be noticed,
        // even where 0 is expected.
        int offset = 12345;
        EXPECT_EQ(LocalTimeZoneObservesDST(&offset), c.observes);
        EXPECT_EQ(offset, c.standardOffset);
        // The offset is optional: with a null pointer the function gives the same answer and
        // writes nothing.
        EXPECT_EQ(LocalTimeZoneObservesDST(nullptr), c.observes);
    }
}

class RouterConfigurationTest : public ConfigurationWorld {
protected:
    // A factory-fresh router set up with the user's network "Edited Net" and key "edited-key-1".
    void runFactoryFresh(const mac::Value& overrides = mac::Value(),
                         const std::string& scenario = "factory-fresh.plist") {
        // The router is started before the run, and the script is set before run(), which meets
        // the edit question and takes its answer from there.
        restartRouter(scenario, "", overrides);
        freshRun();
        harness_->setScript({PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, "Edited Net", kNewKey)});
        // ASSERT_TRUE leaves this helper only; the calling test carries on with its own checks
        // after a failure here.
        ASSERT_TRUE(harness_->run());
    }

    // One key serves as the wireless password and, after the wireless write, as the administrator
    // password, which is why the tests below look for it in both places.
    static constexpr const char* kNewKey = "edited-key-1";
};

TEST_F(RouterConfigurationTest, TheWirelessNetworkIsWrittenWithTheGuestNetworkWhenTheRouterHasOne) {
    for (const bool guest : {true, false}) {
        SCOPED_TRACE(guest ? "guest network" : "no guest network");
        // Has to be set before runFactoryFresh, which starts the router and the run.
        guestNetwork_ = guest;
        runFactoryFresh();
        EXPECT_EQ(configureCode_, 0);
        // The router's guest settings are read once when it has a guest network and not asked for
        // otherwise.
        EXPECT_EQ(calls(enginetest::kWirelessRouter, "GetGuestNetwork").size(), guest ? 1u : 0u);
        const mac::Value wireless = lastCall("SetDefaultWireless");
        EXPECT_EQ(wireless["Outcome"].asString(), "OK");
        // This write introduces the new password, so the request itself must still be signed in
        // with the factory one. Passwords show up in the simulator's record as digests, hence the
        // comparison with secretDigest.
        EXPECT_EQ(wireless["Password"].asString(), mac::secretDigest(kFactoryAdminPasswordSetting));
        const mac::Value& members = wireless["Members"];
        EXPECT_EQ(members["SSID"].asString(), "Edited Net");
        EXPECT_EQ(members["Key"].asString(), mac::secretDigest(kNewKey));
        // GuestEnabled is "true" in both cases. What tells them apart is the guest name and the
        // guest limit, 5 against 0.
        EXPECT_EQ(members["GuestEnabled"].asString(), "true");
        EXPECT_EQ(members["GuestSSID"].asString(), guest ? "Edited Net-guest" : "");
        EXPECT_EQ(members["MaxGuestsAllowed"].asString(), guest ? "5" : "0");
        // Without a guest network the member may be recorded as empty or as the digest of an empty
        // password; both mean that no guest key was sent.
        if (guest)
            EXPECT_NE(members["GuestPassword"].asString(), mac::secretDigest(""));
        else
            EXPECT_TRUE(members["GuestPassword"].asString().empty() ||
                        members["GuestPassword"].asString() == mac::secretDigest(""));
    }
}

TEST_F(RouterConfigurationTest, LaterWritesUseTheNewPasswordAndTheKeysFileIsSaved) {
    runFactoryFresh();
    EXPECT_EQ(configureCode_, 0);
    // The list is compared whole, so an extra write, a missing one or another order fails.
    EXPECT_EQ(writes(), (std::vector<std::string>{"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"}));
    // The wireless write has changed the administrator password by now. These three calls, the
    // read among them, must sign in with the new key to be accepted.
    for (const char* method : {"SetDeviceSettings", "GetDeviceSettings2", "SetDeviceSettings2"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(lastCall(method)["Password"].asString(), mac::secretDigest(kNewKey));
        EXPECT_EQ(lastCall(method)["Outcome"].asString(), "OK");
    }
    std::wstring deviceName;
    // The expected name comes from the same rule function, so this checks that the rule is applied
    // to the edited SSID, not what the rule produces. The check for a non-empty name keeps two
    // empty strings from passing as equal.
    MakeDeviceNameFromSSID(L"Edited Net", &deviceName);
    const mac::Value name = lastCall("SetDeviceSettings")["Members"];
    const std::string expectedName = text::wideToUtf8(deviceName);
    EXPECT_FALSE(expectedName.empty());
    EXPECT_EQ(name["DeviceName"].asString(), expectedName);
    EXPECT_EQ(name["AdminPassword"].asString(), mac::secretDigest(kNewKey));

    // The run's current values and the stored settings must both have moved to the new
    // credentials; later steps would otherwise sign in with the factory password.
    EXPECT_EQ(afterConfigure_.currentSSID, "Edited Net");
    EXPECT_EQ(afterConfigure_.currentPassword, kNewKey);
    EXPECT_EQ(afterConfigure_.currentAdminPassword, kNewKey);
    EXPECT_EQ(afterConfigure_.settingsSSID, "Edited Net");
    EXPECT_EQ(afterConfigure_.settingsAdminPassword, kNewKey);
    EXPECT_TRUE(worker_->doRestoreIfCancelled());
    // False on this run, which is not over Wi-Fi; the Wi-Fi test below expects true.
    EXPECT_FALSE(afterConfigure_.dontCleanupCachedSSID);
    EXPECT_NE(settingsText().find("WirelessSSID=\"Edited Net\""), std::string::npos);
    // The key must not appear in the log in clear, although the settings file saves the
    // credentials.
    EXPECT_EQ(logText().find(kNewKey), std::string::npos);
    EXPECT_NE(logText().find("VazavevAduroroThreadObject : pushWirelessSettingsIntoHotspot() - Configuring..."),
              std::string::npos);
}

TEST_F(RouterConfigurationTest, TheSettingsFileIsSavedBeforeTheDeviceNameIsWritten) {
    // Calls 1 and 2 of SetDeviceSettings are both dropped, so repeating the call once does not
    // rescue the step and it ends with a connection error.
    restartRouter("factory-fresh.plist")
        .addFault({.method = "SetDeviceSettings", .call = 1, .kind = simrouter::FaultKind::Drop});
    routers_.at(enginetest::kWirelessRouter)
        ->addFault({.method = "SetDeviceSettings", .call = 2, .kind = simrouter::FaultKind::Drop});
    freshRun();
    harness_->setScript({PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, "Edited Net", kNewKey)});
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(configureCode_, kVAErrorClientConnection);
    // The new SSID is on disk although the run failed right after the wireless write. If saving
    // waited for the device name, the file would still lack the credentials the router already
    // uses.
    EXPECT_NE(settingsText().find("WirelessSSID=\"Edited Net\""), std::string::npos);
    EXPECT_TRUE(calls(enginetest::kWirelessRouter, "SetDeviceSettings2").empty());
    ASSERT_TRUE(worker_->lastError());
    EXPECT_EQ(worker_->lastError()->code(), kVAErrorClientConnection);
}

TEST_F(RouterConfigurationTest, TimeZoneAndLocaleAndARouterThatRefusesDaylightSaving) {
    // A router without daylight-saving support is sent the settings twice: the first write asks
    // for automatic adjustment and is refused, the second repeats the zone with it switched off.
    // The refusal counts as handled, so the step returns 0 and leaves no last error.
    for (const bool dstSupported : {true, false}) {
        SCOPED_TRACE(dstSupported ? "daylight saving taken" : "daylight saving refused");
        runFactoryFresh(mac::Value::dictionary({{"DSTSupported", dstSupported}}));
        EXPECT_EQ(configureCode_, 0);
        const auto sets = calls(enginetest::kWirelessRouter, "SetDeviceSettings2");
        ASSERT_EQ(sets.size(), dstSupported ? 1u : 2u);
        const mac::Value& first = sets.front()["Members"];
        // Los Angeles has a standard offset of -28800 seconds, which is 8 hours behind UTC.
        EXPECT_EQ(first["TimeZone"].asString(), "UTC-08:00"); // the world's zone is Los Angeles
        EXPECT_EQ(first["AutoAdjustDST"].asString(), "true");
        EXPECT_EQ(first["Locale"].asString(), "en-US");
        EXPECT_EQ(first["Username"].asString(), kHnapAdminUserSetting);
        if (!dstSupported) {
            EXPECT_EQ(sets.front()["Outcome"].asString(), "ERROR_TIMEZONE_NOT_SUPPORTED");
            const mac::Value& second = sets.back()["Members"];
            EXPECT_EQ(second["AutoAdjustDST"].asString(), "false");
            EXPECT_EQ(second["TimeZone"].asString(), "UTC-08:00");
            EXPECT_EQ(sets.back()["Outcome"].asString(), "OK");
        }
        EXPECT_FALSE(worker_->lastError());
    }
}

TEST_F(RouterConfigurationTest, TheGuestNetworkFitsTheRoutersLimits) {
    // Each word list has a single entry, which makes the generated values predictable: the SSID is
    // always "LongNet" and the password is always built from the same two words.
    auto loader = std::make_shared<testsupport::FixtureResourceLoader>(mac::Value::dictionary(
        {{"Strings", mac::Value::dictionary({{"10019", "-guest"}})},
         {"SSIDWords", mac::Value::array({mac::Value::array({"Long"}), mac::Value::array({"Net"})})},
         {"PasswordWords", mac::Value::array({mac::Value::array({"abcdefghijklmnopqrstu"}),
                                              mac::Value::array({"vwxyzABCDEFGHIJKLMNOP"})})}}));
    // With a 32-character SSID the guest name loses "012345": the 26 letters plus "-guest" are
    // again 32 characters.
    struct Case {
        const char* name;
        std::optional<std::string> ssid; // the user's edit, none: the generated one kept
        const char* guestSSID;
    } cases[] = {
        {"the generated name", std::nullopt, "LongNet-guest"},
        {"a name of 32 characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ-guest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartRouter("factory-fresh.plist");
        freshRun();
        // The loader must be in place before run(), because the names and passwords are generated
        // during it.
        harness_->setResourceLoader(loader);
        // Without an edit the question is answered as shown, so the generated name goes on to the
        // router; otherwise the user's SSID and key replace it.
        harness_->setScript({c.ssid ? PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, *c.ssid, kNewKey)
                                    : PageAnswer::any(kHSCEditGeneratedSettings)});
        ASSERT_TRUE(harness_->run());
        const mac::Value members = lastCall("SetDefaultWireless")["Members"];
        EXPECT_EQ(members["SSID"].asString(), c.ssid.value_or("LongNet"));
        EXPECT_EQ(members["GuestSSID"].asString(), c.guestSSID);
        // Two words of 21 characters: the first 32.
        EXPECT_EQ(members["GuestPassword"].asString(), mac::secretDigest("abcdefghijklmnopqrstuvwxyzABCDEF"));
        EXPECT_EQ(lastCall("SetDefaultWireless")["Outcome"].asString(), "OK");
    }
}

TEST_F(RouterConfigurationTest, ARebootAfterTheWirelessWriteIsWaitedOut) {
    // The simulator reboots on the wireless write and records "REBOOT" instead of "OK". The step
    // must not take that for a failure: it reconnects exactly once and goes on to the remaining
    // writes.
    runFactoryFresh(mac::Value::dictionary({{"RebootOn", mac::Value::array({"SetDefaultWireless"})}}));
    EXPECT_EQ(configureCode_, 0);
    EXPECT_EQ(lastCall("SetDefaultWireless")["Outcome"].asString(), "REBOOT");
    const auto called = steps_->called();
    EXPECT_EQ(std::count(called.begin(), called.end(), "reconnect"), 1);
    EXPECT_EQ(lastCall("SetDeviceSettings2")["Outcome"].asString(), "OK");
}

TEST_F(RouterConfigurationTest, OverWiFiTheFirstNetworksProfileGoesAndTheRunsIsKept) {
    // Set before the run starts. With the same router and answers as in the wired case, the
    // cached-SSID flag must now come out true.
    overAirport_ = true;
    runFactoryFresh();
    EXPECT_EQ(configureCode_, 0);
    EXPECT_TRUE(afterConfigure_.dontCleanupCachedSSID);
}

TEST_F(RouterConfigurationTest, SafeSurfingIsRecordedOnlyWhenTheRouterTookIt) {
    struct Case {
        const char* name;
        bool fails;
    } cases[] = {{"taken", false}, {"refused with a failing Result", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The metric outlives a single run. Without clearing it, the "true" recorded by the first
        // case would still be found in the refused case.
        HSMetrics::setStringValue(std::nullopt, "os4", HSMetrics::kLantrove);
        restartRouter("mainstream.plist");
        // The fault repeats 100 times so that retries are refused as well. It names the method
        // with its "Vadrel/" prefix, while calls() below looks it up without one.
        if (c.fails)
            router(enginetest::kWirelessRouter)
                .addFault({.method = "Vadrel/SetTMSSSSettings",
                           .call = 0,
                           .times = 100,
                           .kind = simrouter::FaultKind::Result});
        freshRun();
        harness_->setScript({PageAnswer::wirelessCredentials(kHSCEditGeneratedSettings, "Edited Net", kNewKey)});
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(configureCode_, 0);
        // A refusal of safe surfing does not fail the configuration: the code stays 0 and no last
        // error is set in either case. The difference lies in the metric and the log line.
        EXPECT_FALSE(worker_->lastError());
        // Asserted for both cases, so a missing metric means that the router refused and not that
        // the call was skipped.
        EXPECT_FALSE(calls(enginetest::kWirelessRouter, "SetTMSSSSettings").empty());
        mac::Value os4;
        // The return value tells whether the metric exists: present after success, absent after a
        // refusal, rather than stored as "false".
        EXPECT_EQ(HSMetrics::getStringValueForKey("os4", HSMetrics::kLantrove, &os4), !c.fails);
        if (!c.fails) {
            EXPECT_EQ(os4.asString(), "true");
        }
        EXPECT_EQ(logText().find("while configuring safe web surfing.") != std::string::npos, c.fails);
    }
}

TEST_F(RouterConfigurationTest, AConfiguredRouterWithoutInternetGoesOn) {
    // Starts at -1, so the check below also fails if the step never ran.
    VazavevAduroroErrorCode wan = -1;
    // Stands in for the "wan" step, runs the real function and passes its code on, so the run
    // continues as it would without the hook.
    steps_->on("wan", [&](Worker& w) { return wan = configureHotspotWANDidezezion(w); });
    restartRouter("already-set-up.plist",
                  R"(WirelessSSID="RobinsNetwork" WirelessPassword="correct horse" AdminPassword="correct horse")");
    freshRun();
    ASSERT_TRUE(harness_->run());
    // The step does report the missing connection, but the run treats it as no reason to stop:
    // configureIfNecessary is still reached, and no last error remains.
    EXPECT_EQ(wan, kVAErrorNoInternet);
    EXPECT_EQ(configureCode_, 0);
    EXPECT_FALSE(worker_->lastError());
    const auto called = steps_->called();
    EXPECT_NE(std::find(called.begin(), called.end(), "configureIfNecessary"), called.end());
}

} // namespace
