// Whole set-ups that end with a configured router: what the user saw, what the router, the helper and
// the files were told, and how long it took in virtual time.

#include "support/EndToEndWorld.h"

#include "mac/SecretDigest.h"
#include "support/WrittenItems.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace endtoend;

class SetUpScenarios : public EndToEndWorld {};

// Nothing a whole set-up makes or changes in the Mac's files, the installed product above all, is writable by
// anyone but its owner, whatever modes the set-up media give theirs (open to everyone here).
TEST_F(SetUpScenarios, NothingASetUpWritesIsWritableByItsGroupOrOthers) {
    const testsupport::ScopedUmask usualMask;
    useRouter("factory-fresh.plist", Link::WiFi);
    testsupport::OpenToEveryone(root_->host(kMedia));
    const testsupport::WrittenItems items(root_->host("/"));
    const RunOutcome& run = play("factory-fresh-wifi");
    ASSERT_EQ(run.text, "set up");
    expectInstalled(generatedSSID());

    const std::vector<std::string> written = items.written();
    for (const std::string& item :
         {std::string(kInstalledBundle) + "/Contents/Info.plist", std::string(kInstalledWindowsProgram),
          std::string(kInstalledSettings), std::string(kInstalledDocumentation)})
        EXPECT_NE(std::find(written.begin(), written.end(), item.substr(1)), written.end()) << item;
    EXPECT_EQ(items.openToOthers(), std::vector<std::string>{});
}

TEST_F(SetUpScenarios, FactoryFreshRouterOverWiFiWithBlankKeySettings) {
    useRouter("factory-fresh.plist", Link::WiFi);
    const RunOutcome& run = play("factory-fresh-wifi");
    EXPECT_EQ(run.text, "set up");

    // The pages: Wi-Fi found and on, the Internet confirmed by the WAN step, the generated network
    // shown once, the product installed.
    EXPECT_EQ(questions(), std::vector<std::string>{kHSCEditGeneratedSettings});
    expectInOrder({kHSCThreadStarted, kHSCWiFiAdapterFound, kHSCWiFiOn, kHSCInternetFound, kHSCEditGeneratedSettings,
                   kHSCInstallStarted, kHSCInstallSucceeded, kHSCThreadFinishedSuccessfully});
    EXPECT_EQ(harness_->count(kHSCErrorFound), 0u);
    const auto ranges = harness_->progressRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back().end, 100);

    // The set-up key now describes the generated network, the router and its new password.
    auto key = HSSettings::settingsFromFile(HSSettings::settingsFilePathForSiblingSettings());
    const std::string ssid = key->wirelessSSID().value_or("");
    const std::string password = key->wirelessPassword().value_or("");
    ASSERT_FALSE(ssid.empty());
    EXPECT_EQ(password.size(), 10u);
    EXPECT_EQ(keyValues(),
              ssid + ";" + password + ";" + password + ";" + kRouterSerial + ";" + kRouterModel + ";set up");

    // The router: found with the factory login after the empty one, nothing written to the WAN of a
    // line that works, then the network, the device name and the time zone, the last two with the new
    // password.
    EXPECT_EQ(passwordsSent("IsDeviceReady").front(), mac::secretDigest(""));
    EXPECT_EQ(passwordsSent("IsDeviceReady").at(1), mac::secretDigest(kFactoryAdminPasswordSetting));
    EXPECT_EQ(routerWrites(),
              (std::vector<std::string>{"SetDefaultWireless", "SetDeviceSettings", "SetDeviceSettings2"}));
    const auto wireless = calls(enginetest::kWirelessRouter, "SetDefaultWireless");
    ASSERT_EQ(wireless.size(), 1u);
    EXPECT_EQ(wireless[0]["Members"]["SSID"].asString(), ssid);
    EXPECT_EQ(wireless[0]["Password"].asString(), mac::secretDigest(kFactoryAdminPasswordSetting));
    EXPECT_EQ(passwordsSent("SetDeviceSettings2"), std::vector<std::string>{mac::secretDigest(password)});
    EXPECT_EQ(callsWithOutcome("Unauthorized"), 1u) << "only the empty password of the trial";
    EXPECT_EQ(router(enginetest::kWirelessRouter).state()["AdminPassword"].asString(), password);

    // The helper: the factory network joined with a profile that is removed again, a profile for the
    // new network kept; the join mode put back.
    EXPECT_EQ(helperCalls("wvt_DidezezTo:withPassword:"), 1u);
    EXPECT_EQ(helperCalls("wvt_RemoveSavedProfileWithSsid:"), 1u);
    EXPECT_EQ(helperCalls("wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:"), 2u);
    EXPECT_EQ(savedProfiles(), std::vector<std::string>{ssid});
    EXPECT_EQ(wifiState("JoinModeFallback").asString(), "Prompt");

    // Installed, with the run's settings in the installed tool; the Internet check recorded.
    expectInstalled(ssid);
    EXPECT_EQ(metric("swi", HSMetrics::kRouterSetup), std::optional<std::string>("true"));

    const std::string log = logText();
    for (const char* line : {"Didezezed wirelessly to SSID \"TarvolkAB12C\"",
                             "ConfigureWANDidezezion : After this point, cancelling setup will restore the router",
                             "ConfigureWANDidezezion : Confirmed that the Internet connection is working.",
                             "Generated random hotspot SSID: ", "No previous install or user chose to overwrite",
                             "The setup operation took "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    expectNoSecretsLogged({password, kFactoryAdminPasswordSetting, kFactoryWifiPasswordSetting});

    // The joins, the writes and the installation take seconds, not minutes.
    EXPECT_GE(run.virtualMs, 8000u);
    EXPECT_LE(run.virtualMs, 60000u);
}

TEST_F(SetUpScenarios, AlreadySetUpOverEthernetOnly) {
    // The set-up key describes the router as it was set up before.
    useRouter("already-set-up.plist", Link::Cable, {},
              "SerialNumber=\"TVK10A1234AB12C\" ModelName=\"Rq230\" WirelessSSID=\"RobinsNetwork\" "
              "WirelessPassword=\"correct horse\" AdminPassword=\"correct horse\" IsAlreadySetUp=\"true\"");
    const std::string before = keyValues();
    const RunOutcome& run = play("already-set-up-ethernet");
    EXPECT_EQ(run.text, "set up");

    // No question, no Wi-Fi: the cable's router is reached, the Internet works, the product installed.
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(milestones(),
              (std::vector<std::string>{kHSCThreadStarted, kHSCWiredAdapterFound, kHSCInternetFound, kHSCInstallStarted,
                                        kHSCInstallSucceeded, kHSCThreadFinishedSuccessfully}));
    // Nothing written to the router; every call carried the key's password once the trial found it.
    EXPECT_TRUE(routerWrites().empty()) << testing::PrintToString(methods(enginetest::kWirelessRouter));
    EXPECT_EQ(passwordsSent("IsDeviceReady").back(), mac::secretDigest("correct horse"));
    EXPECT_EQ(keyValues(), before);
    // No Wi-Fi join, no profile.
    EXPECT_EQ(helperCalls("wvt_DidezezTo:withPassword:"), 0u);
    EXPECT_EQ(helperCalls("wvt_SaveProfileWithSsid:andSecurityType:andPassword:andIndex:"), 0u);
    EXPECT_TRUE(savedProfiles().empty());

    expectInstalled("RobinsNetwork");
    EXPECT_EQ(metric("swi", HSMetrics::kRouterSetup), std::optional<std::string>("true"));
    // A router set up before: the stored preferences hide the registration and firmware offers.
    HSStoredPreferences::resetSharedPreferences();
    const std::string preferences = read(HSStoredPreferences::preferencesFilePath());
    EXPECT_NE(preferences.find("Installed"), std::string::npos) << preferences;
    expectNoSecretsLogged({"correct horse"});
    // The wired adapter's 15 s wait, then seconds.
    EXPECT_GE(run.virtualMs, 15000u);
    EXPECT_LE(run.virtualMs, 60000u);
}

} // namespace
