// The Wi-Fi relays through the real helper and the real Wi-Fi tool stand-in on the small world:
// scanning, joining, profiles, power, status and the join-mode fallback.

#include "support/HelperFixture.h"

#include "mac/Clock.h"
#include "mac/HelperConnection.h"

namespace simhelper {
namespace {

using mac::Value;

// Calls the controller's relays and compares their answers with the simulated world behind them.
// SetUp gives a test a connected controller; the test then changes the adapter through it, or
// edits the "WiFi" section of the world state directly, and reads the effect back through another
// relay, the "Network" section or the journal. Relays report success in their return value and
// data through out parameters, so finding no current network still counts as success. One test
// talks to the helper over a connection of its own, because it must pick the tool path itself.
constexpr const char* kWifiService = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";

class WifiRelayTest : public SharedHelperFixture {
protected:
    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code would go on to connect to a helper that may not be ready.
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
    }

    // Reads the stored state afresh on every call, past the relays. The value is null while no
    // network is joined, which the refresh test relies on.
    Value wifiServiceState() { return mac::WorldState::read("Network")["Services"][kWifiService]["State"]; }

    std::vector<std::string> profileNames() {
        Value profiles;
        // EXPECT, not ASSERT: a fatal assertion needs a function that returns void. If the relay
        // fails, the caller's comparison of names then reports the difference.
        EXPECT_TRUE(controller_->wvt_getArrayOfSavedProfiles(&profiles));
        std::vector<std::string> names;
        for (const auto& p : profiles.arrayValue()) {
            EXPECT_FALSE(p.contains("PasswordDigest")) << "profiles never show their key";
            names.push_back(p["SSID"].asString());
        }
        return names;
    }

    std::shared_ptr<SMJobBlessAppController> controller_;
};

TEST_F(WifiRelayTest, LocatesTheBundledToolAndReadsItsVersion) {
    EXPECT_EQ(SMJobBlessAppController::wvt_BinaryPath(), kBundledTool);
    std::optional<std::string> version, minimumOS;
    ASSERT_TRUE(controller_->wvt_version(&version, &minimumOS));
    // Comparing an optional with a plain string is false when the optional is empty, so this also
    // fails if the relay leaves the version out.
    EXPECT_EQ(version, "1.3.0");
    EXPECT_EQ(minimumOS, "10.6.1");
}

TEST_F(WifiRelayTest, ScanGivesNormalisedRecordsInReplyOrder) {
    std::optional<Wavlet_NetworkList> networks;
    ASSERT_TRUE(controller_->wvt_scanWithSSID(std::nullopt, &networks));
    ASSERT_TRUE(networks);
    ASSERT_EQ(networks->size(), 2u);
    const auto& testNet = *(*networks)[0];
    EXPECT_EQ(testNet.ssid(), "TestNet");
    EXPECT_EQ(testNet.type(), "WPA2");
    // The signal is read as an unsigned byte: -50 becomes 256 - 50 = 206.
    EXPECT_EQ(testNet.rssi(), 206); // -50 dBm
    EXPECT_EQ(testNet.band(), 2);
    EXPECT_EQ((*networks)[1]->type(), "Open");
    EXPECT_EQ((*networks)[1]->band(), 5);

    // Reuses the list from the full scan. A size of 1 afterwards shows that the relay replaced the
    // two old records and did not add to them.
    ASSERT_TRUE(controller_->wvt_scanWithSSID(std::string("OpenNet"), &networks));
    ASSERT_EQ(networks->size(), 1u);
    EXPECT_EQ((*networks)[0]->bssid(), "00:14:BF:00:00:20");
}

TEST_F(WifiRelayTest, JoinNeedsTheRightPasswordAndGivesAnAddressInTheRoutersSubnet) {
    EXPECT_FALSE(controller_->wvt_didezezWithSSID("TestNet", std::string("wrong-password")));
    // Fails because TestNet needs a key and no saved profile supplies one here; the profiles test
    // makes the same call succeed after saving one.
    EXPECT_FALSE(controller_->wvt_didezezWithSSID("TestNet", std::nullopt));
    EXPECT_FALSE(controller_->wvt_didezezWithSSID("NotInTheAir", std::string("x")));
    std::shared_ptr<Wavlet_NetworkInstance> current;
    ASSERT_TRUE(controller_->wvt_getCurrentNetwork(&current));
    // The relay succeeds and hands back a null pointer, so callers must test both the result and
    // the pointer. It also shows that the three failed joins left nothing joined.
    EXPECT_FALSE(current);

    ASSERT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::string("test-password")));
    ASSERT_TRUE(controller_->wvt_getCurrentNetwork(&current));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->ssid(), "TestNet");

    bool exists = false, active = false, power = false;
    std::optional<std::string> adapterIP, routerIP;
    ASSERT_TRUE(controller_->wvt_getStatusOfExists(&exists, &active, &power, &adapterIP, &routerIP));
    EXPECT_TRUE(exists && active && power);
    EXPECT_EQ(routerIP, "192.168.0.1");
    EXPECT_EQ(adapterIP, "192.168.0.101"); // hardware address ends in 01
    EXPECT_EQ(wifiServiceState()["IPv4"]["SubnetMasks"], Value::array({"255.255.255.0"}));

    // The journal never holds the password.
    for (const auto& entry : mac::Journal::entries("HelperCommand"))
        EXPECT_EQ(entry.description().find("test-password"), std::string::npos);

    ASSERT_TRUE(controller_->wvt_disconnect());
    // Null stands for an output the caller does not want. The two variables passed still hold the
    // joined values, so the checks below also prove that the relay overwrites old contents,
    // clearing the address as well.
    ASSERT_TRUE(controller_->wvt_getStatusOfExists(nullptr, &active, nullptr, &adapterIP, nullptr));
    EXPECT_FALSE(active);
    EXPECT_FALSE(adapterIP);
    EXPECT_TRUE(controller_->wvt_didezezWithSSID("OpenNet", std::nullopt)) << "an open network needs no key";
}

TEST_F(WifiRelayTest, ProfilesKeepOrderAndRejoinAfterPowerCycle) {
    // The last argument is the position to insert at. OpenNet goes in at 0, TestNet at 0 pushes it
    // to 1, and Elsewhere at 9, past the end, is appended, which gives TestNet, OpenNet,
    // Elsewhere.
    ASSERT_TRUE(controller_->wvt_saveProfileWithSSID("OpenNet", std::string("Open"), std::nullopt, 0));
    ASSERT_TRUE(controller_->wvt_saveProfileWithSSID("TestNet", std::string("WPA2"), std::string("test-password"), 0));
    ASSERT_TRUE(controller_->wvt_saveProfileWithSSID("Elsewhere", std::string("WPA"), std::string("k"), 9));
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"TestNet", "OpenNet", "Elsewhere"}));
    // A security type the relay does not know is refused. The exact list at the end of the test
    // would show "Bad" if it had been stored after all.
    EXPECT_FALSE(controller_->wvt_saveProfileWithSSID("Bad", std::string("WPA3"), std::string("k"), 0));

    ASSERT_TRUE(controller_->wvt_setPower(false));
    // Starts as true, the opposite of what is expected, so an output left unwritten would fail the
    // check.
    bool power = true, active = true;
    ASSERT_TRUE(controller_->wvt_getStatusOfExists(nullptr, &active, &power, nullptr, nullptr));
    EXPECT_FALSE(power);
    std::optional<Wavlet_NetworkList> networks;
    EXPECT_FALSE(controller_->wvt_scanWithSSID(std::nullopt, &networks));
    // A failed scan leaves the optional empty. A scan that works but finds nothing gives a list of
    // size 0 instead, as the empty-scan test shows.
    EXPECT_FALSE(networks);
    EXPECT_EQ(mac::WorldState::read("Network")["Services"][kWifiService]["Configuration"]["AirPort"]["PowerEnabled"]
                  .asInteger(),
              0);

    ASSERT_TRUE(controller_->wvt_setPower(true));
    std::shared_ptr<Wavlet_NetworkInstance> current;
    ASSERT_TRUE(controller_->wvt_getCurrentNetwork(&current));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->ssid(), "TestNet") << "the first saved profile in the air rejoins";
    // Without a password, a join uses the saved profile's key.
    ASSERT_TRUE(controller_->wvt_disconnect());
    EXPECT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::nullopt));

    // Follows the list down: without OpenNet it is TestNet, Elsewhere, so the second removal by
    // name finds nothing. Index 1 is then Elsewhere, and index 5 is out of range for the one
    // profile left.
    ASSERT_TRUE(controller_->wvt_removeSavedProfileWithSSID("OpenNet"));
    EXPECT_FALSE(controller_->wvt_removeSavedProfileWithSSID("OpenNet"));
    ASSERT_TRUE(controller_->wvt_removeSavedProfileAtIndex(1));
    EXPECT_FALSE(controller_->wvt_removeSavedProfileAtIndex(5));
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"TestNet"}));
}

TEST_F(WifiRelayTest, RefreshDropsANetworkThatChangedItsNameOrKey) {
    struct Case {
        const char* member;
        const char* value;
    } cases[] = {{"SSID", "RenamedNet"}, {"Password", "new-password"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Clears saved profiles before the join, so that none left from earlier can supply a key
        // or another network to join.
        mac::WorldState::update("WiFi", [](Value& wifi) { wifi.erase("Profiles"); });
        ASSERT_TRUE(controller_->wvt_didezezWithSSID("TestNet", std::string("test-password")));
        // The control step: a refresh with nothing changed must keep the network, otherwise the
        // drop below would prove nothing about the change.
        ASSERT_TRUE(controller_->wvt_refresh());
        ASSERT_FALSE(wifiServiceState().isNull()) << "an unchanged network stays joined";
        // Taken after the join and before the edit, so that writing it back restores TestNet's
        // name and key. Without that, the second round would look for TestNet and find RenamedNet.
        Value saved = mac::WorldState::read("WiFi");
        mac::WorldState::update("WiFi", [&](Value& wifi) {
            for (auto& n : wifi.mutableDictionary()["Networks"].mutableArray())
                if (n["SSID"].asString() == "TestNet")
                    n.set(c.member, c.value);
        });
        ASSERT_TRUE(controller_->wvt_refresh());
        std::shared_ptr<Wavlet_NetworkInstance> current;
        ASSERT_TRUE(controller_->wvt_getCurrentNetwork(&current));
        EXPECT_FALSE(current);
        EXPECT_TRUE(wifiServiceState().isNull());
        mac::WorldState::write("WiFi", saved);
    }
}

TEST_F(WifiRelayTest, JoinModeFallbackTakesOnlyKnownModes) {
    std::optional<std::string> mode;
    ASSERT_TRUE(controller_->wvt_getJoinModeFallback(&mode));
    EXPECT_EQ(mode, "Prompt");
    ASSERT_TRUE(controller_->wvt_setJoinModeFallback("DoNothing"));
    ASSERT_TRUE(controller_->wvt_getJoinModeFallback(&mode));
    EXPECT_EQ(mode, "DoNothing");
    // An unknown mode is refused through the return value.
    EXPECT_FALSE(controller_->wvt_setJoinModeFallback("Whatever"));
}

TEST_F(WifiRelayTest, EmptyScanWithRefreshCyclesTheAdapterOnceAndAnswersTheRescan) {
    // Sets an empty list, so the scan itself still succeeds and merely finds nothing; that is the
    // case in which the refresh argument matters.
    mac::WorldState::update("WiFi", [](Value& wifi) { wifi.set("Networks", Value(mac::Array{})); });
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    // The journal may already hold commands from earlier steps, so the test looks only at entries
    // from this position on.
    const auto before = mac::Journal::entries("WiFiTool").size();
    std::optional<Wavlet_NetworkList> networks;
    EXPECT_TRUE(controller_->wvt_scanWithSSID(std::nullopt, &networks, true));
    ASSERT_TRUE(networks);
    EXPECT_TRUE(networks->empty());
    std::vector<std::string> commands;
    auto entries = mac::Journal::entries("WiFiTool");
    for (std::size_t i = before; i < entries.size(); ++i)
        commands.push_back(entries[i]["Command"].asString());
    // The exact list fixes both the order and the limit: the second scan is empty too, yet it
    // starts no further cycle.
    EXPECT_EQ(commands, (std::vector<std::string>{"scan", "power", "power", "scan"}));

    // A failed scan answers at once, without a power cycle.
    ASSERT_TRUE(controller_->wvt_setPower(false));
    // Counted after setPower, whose own command is journalled too. The one entry added below is
    // then the failed scan.
    const auto afterPowerOff = mac::Journal::entries("WiFiTool").size();
    EXPECT_FALSE(controller_->wvt_scanWithSSID(std::nullopt, &networks, true));
    EXPECT_EQ(mac::Journal::entries("WiFiTool").size(), afterPowerOff + 1);
}

TEST_F(WifiRelayTest, HelperRunsNoToolPathTheClientChoosesOutsideABundle) {
    // The script leaves a marker beside itself, its own path plus ".ran", if anything runs it.
    root_.writeFile("/private/tmp/DeruDediza", "#!/bin/sh\necho pwned > \"$0.ran\"\n");
    // Makes the file executable, so a refusal cannot be put down to missing permissions.
    std::filesystem::permissions(root_.host("/private/tmp/DeruDediza"), std::filesystem::perms::owner_all);
    ASSERT_TRUE(SMJobBlessAppController::wvt_BinaryPath());
    auto conn = mac::HelperConnection::connectionWithRegisteredName(kHelperMachServiceName);
    ASSERT_TRUE(conn);
    // Shows that the message works for the bundled tool, and gives this connection the located
    // tool that the status call at the end depends on.
    auto located = conn->sendMessage("wvt_GetVersion:", {kBundledTool});
    ASSERT_TRUE(located);
    EXPECT_TRUE((*located)["Result"].asBool());
    // A plain file outside a bundle, a system program, parent steps from the root, and a path that
    // starts inside an app bundle but climbs out of it again.
    for (const char* path : {"/private/tmp/DeruDediza", "/bin/sh", "/../../../bin/sh",
                             "/Volumes/Tarvolk/Setup.app/Contents/MacOS/../../../../private/tmp/DeruDediza"}) {
        SCOPED_TRACE(path);
        auto reply = conn->sendMessage("wvt_GetVersion:", {path});
        // A refusal is still a reply, with a false Result and no VersionInfo; a missing reply
        // would mean that the connection itself failed.
        ASSERT_TRUE(reply);
        EXPECT_FALSE((*reply)["Result"].asBool());
        EXPECT_FALSE((*reply).contains("VersionInfo"));
    }
    // Looks for the effect of running the script, since a false Result alone would not rule out
    // that it had been started.
    EXPECT_FALSE(std::filesystem::exists(root_.host("/private/tmp/DeruDediza.ran")));
    // The connection's relays still run the tool it located before.
    auto reply = conn->sendMessage("wvt_GetStatus");
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["Result"].asBool());
}

} // namespace
} // namespace simhelper
