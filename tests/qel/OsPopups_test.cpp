// The preferences session wrapper and the OS pop-up settings over the simulated Mac's network
// preferences: the Wi-Fi join-mode fallback of every Wi-Fi interface, the settings lists and their
// text form, and the revert of a half-applied change.

#include "qel/OsPopups.h"
#include "qel/SCPreferences.h"

#include "qel/QelTestSupport.h"

#include "mac/WorldState.h"

#include <gtest/gtest.h>

namespace {

using namespace Qel;
using QelTest::S;

constexpr char kEthernet[] = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001";
constexpr char kWiFi[] = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";
constexpr char kSecondWiFi[] = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0003";

// The small world with a second Wi-Fi service on en2 after the first, whose AirPort entity holds the
// given join mode (none: no key).
mac::Value WorldWithTwoWiFi(const char* secondMode) {
    // Each nested value is read out, changed and set back into its parent, from the innermost
    // outwards up to the world. A new level added here needs the same step back.
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value network = world["Network"];
    mac::Value services = network["Services"];
    mac::Value second = services[kWiFi];
    mac::Value iface = second["Interface"];
    // The device name stands in two places, in the service's interface and in its configuration,
    // and both must name en2.
    iface.set("DeviceName", "en2");
    second.set("Interface", iface);
    mac::Value config = second["Configuration"];
    mac::Value entity = config["Interface"];
    entity.set("DeviceName", "en2");
    config.set("Interface", entity);
    mac::Value airport = config["AirPort"];
    // The mode is stored as an array with one text in it, the form SecondMode reads back.
    if (secondMode)
        airport.set("JoinModeFallback", mac::Value(mac::Array{mac::Value(secondMode)}));
    config.set("AirPort", airport);
    second.set("Configuration", config);
    services.set(kSecondWiFi, second);
    network.set("Services", services);
    // The order list decides which services are found and in what sequence, so the new service
    // must be added to it as well as to Services.
    network.set("ServiceOrder", mac::Value::array({kEthernet, kWiFi, kSecondWiFi}));
    world.set("Network", network);
    return world;
}

void SetWiFiMode(const char* mode) {
    // Sets the mode of the first interface, which lives in the adapter's document as plain text
    // and not in the service's AirPort entity.
    mac::WorldState::update("WiFi", [&](mac::Value& wifi) { wifi.set("JoinModeFallback", mode); });
}

std::string SecondMode() {
    // A session opened just for this read, without the lock, so the answer comes from the stored
    // preferences and not from the session that wrote them.
    MacOsX::SCPreferences session(S("reader"), false);
    MacOsX::SmartCFRef<MacOsX::SCNetworkServiceObject> service;
    MacOsX::SmartCFRef<MacOsX::SCNetworkInterfaceObject> iface;
    // A question mark means the service was not found, and an empty text means it has no mode. A
    // failed comparison thus tells which of the two happened.
    if (!session.FindServiceAndInterface(S(kSecondWiFi), service, iface))
        return "?";
    const mac::Value configuration = iface->configuration();
    const mac::Value& mode = configuration["JoinModeFallback"];
    return mode.isArray() && !mode.arrayValue().empty() ? mode.arrayValue()[0].asString() : "";
}

TEST(SCPreferencesTest, NullHandleAnswersFalseOrEmpty) {
    testsupport::TempRoot root;
    // A session without a name is null even though the second argument asks for the lock. Every
    // call on it then fails quietly.
    MacOsX::SCPreferences null(String(), true);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetRef(), nullptr);
    EXPECT_TRUE(null.GetName().IsEmpty());
    EXPECT_FALSE(null.Lock(false));
    EXPECT_FALSE(null.Unlock());
    EXPECT_FALSE(null.Commit());
    EXPECT_FALSE(null.Save());
    EXPECT_FALSE(null.Synchronize());
    EXPECT_TRUE(null.GetBsdNameOfService(S(kWiFi)).IsEmpty());
}

TEST(SCPreferencesTest, LockStatesAndSaveNeedTheLock) {
    testsupport::TempRoot root;
    QelTest::TraceRecorder traces;
    MacOsX::SCPreferences session(S("test"), false);
    ASSERT_FALSE(session.IsNull());
    EXPECT_EQ(session.GetName(), S("test"));
    EXPECT_TRUE(session.Unlock()); // not locked: already free
    // Commit and Save both refuse while the session does not hold the lock; Save succeeds below
    // once TryLock has taken it.
    EXPECT_FALSE(session.Commit());
    EXPECT_FALSE(session.Save());
    EXPECT_TRUE(session.TryLock());
    EXPECT_TRUE(session.TryLock()); // held already
    EXPECT_TRUE(session.IsLocked());
    EXPECT_TRUE(session.Save());
    EXPECT_TRUE(session.Unlock());
    EXPECT_FALSE(session.IsLocked());
    // Refusals for want of the lock are reported by the return value alone. Only a lock that could
    // not be taken leaves a trace, as the next test shows.
    EXPECT_TRUE(traces.Take().empty());
}

TEST(SCPreferencesTest, BusyLockIsTracedAndLastCopyUnlocks) {
    testsupport::TempRoot root;
    QelTest::TraceRecorder traces;
    {
        MacOsX::SCPreferences holder(S("holder"), true);
        ASSERT_TRUE(holder.IsLocked());
        MacOsX::SCPreferences copy = holder;
        MacOsX::SCPreferences other(S("other"), false);
        EXPECT_FALSE(other.TryLock());
        EXPECT_FALSE(other.IsLocked());
        // The recorder puts the level in front of the text, so this is an error, level 0, with the
        // code and message of the failed call.
        EXPECT_EQ(traces.Take(), std::vector<std::string>{"0:Failed to lock SCPreferences!\n\tSCError == 3002, "
                                                          "SCErrorString == \"Preferences update currently in "
                                                          "progress!\""});
        // Replacing holder drops one of two copies, and the lock stays until the second one goes
        // at the end of this block.
        holder = MacOsX::SCPreferences();
        EXPECT_FALSE(other.TryLock()); // the copy still holds it
    }
    MacOsX::SCPreferences after(S("after"), false);
    EXPECT_TRUE(after.TryLock());
}

TEST(SCPreferencesTest, FindsServicesAndTheirBsdNames) {
    testsupport::TempRoot root;
    MacOsX::SCPreferences session(S("test"), false);
    EXPECT_EQ(session.GetBsdNameOfService(S(kWiFi)), S("en1"));
    // The static form needs no session from the caller, just a name for one.
    EXPECT_EQ(MacOsX::SCPreferences::GetBsdNameOfService(S(kEthernet), S("static")), S("en0"));
    // An unknown service gives an empty name, the same answer as an empty id, so a caller cannot
    // tell the two apart.
    EXPECT_TRUE(session.GetBsdNameOfService(S("no-such-service")).IsEmpty());
    EXPECT_TRUE(session.GetBsdNameOfService(String()).IsEmpty());
}

TEST(OsPopupsTest, SettingsFromAndToString) {
    // One bad item empties the whole list and not only itself: a semicolon at the end, a missing
    // key or value, a repeated key, a second equals sign or an unknown mode for AJMF. Keys other
    // than AJMF are accepted with their value, and the order of the items is kept.
    struct Case {
        const char* text;
        const char* expected; // the list written back, "" for the empty list
    } cases[] = {
        {"AJMF=Prompt", "AJMF=Prompt"},
        {"AJMF=Prompt;", ""},
        {"AJMF=", ""},
        {"=Prompt", ""},
        {"AJMF=Prompt;AJMF=DoNothing", ""},
        {"AJMF=Bogus", ""},
        {"AJMF=Prompt=x", ""},
        {"", ""},
        {"XYZ=1", "XYZ=1"},
        {"XYZ=1;AJMF=JoinOpen", "XYZ=1;AJMF=JoinOpen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OsPopups::SettingsToString(OsPopups::SettingsFromString(S(c.text))), S(c.expected));
    }
}

TEST(OsPopupsTest, ListsCompareByKeyAndUnknownKeysOnlyWarn) {
    // The lists a and b hold the same pairs in a different order and count as equal. The list c
    // has the same values as b, but one of them under another key.
    OsPopups::Settings a{{S("AJMF"), S("Prompt")}, {S("XYZ"), S("1")}};
    OsPopups::Settings b{{S("XYZ"), S("1")}, {S("AJMF"), S("Prompt")}};
    OsPopups::Settings c{{S("XYZ"), S("1")}, {S("ABC"), S("Prompt")}};
    EXPECT_TRUE(OsPopups::SettingsAreEqual(a, b));
    EXPECT_FALSE(OsPopups::SettingsAreEqual(a, c));
    EXPECT_FALSE(OsPopups::SettingsAreEqual(a, {a[0]}));
    // An empty list is not valid, so text that SettingsFromString could not read fails validation
    // too.
    EXPECT_FALSE(OsPopups::ValidateSettings({}));
    // Mode names are case-sensitive.
    EXPECT_FALSE(OsPopups::ValidateSettings({{S("AJMF"), S("prompt")}}));

    QelTest::TraceRecorder traces;
    // An unknown key counts as success with a warning, so it does not stop the rest of a list from
    // being applied.
    EXPECT_TRUE(OsPopups::ApplySettingsForKey(S("XYZ"), S("1")));
    EXPECT_EQ(traces.Take(),
              std::vector<std::string>{"1:ApplySettingsForKey('XYZ', '1'): 'XYZ' is an unexpected key!"});
}

TEST(OsPopupsTest, JoinModeCombinesEveryWiFiInterface) {
    // Prompt wins over JoinOpen from either side, so the result depends on the modes and not on
    // the order of the interfaces. A missing key counts as Automatic, which wins over DoNothing.
    // An unknown mode can win too and then gives an empty result, as with Bogus and JoinOpen, but
    // it loses to Prompt.
    struct Case {
        const char* first;  // the adapter's mode (the "WiFi" document)
        const char* second; // the second interface's key, none: missing
        const char* expected;
    } cases[] = {
        {"JoinOpen", "Prompt", "Prompt"},
        {"Prompt", "JoinOpen", "Prompt"},
        {"DoNothing", nullptr, "Automatic"},
        {"DoNothing", "DoNothing", "DoNothing"},
        {"KeepLooking", "JoinOpen", "KeepLooking"},
        {"Bogus", "JoinOpen", ""},
        {"Bogus", "Prompt", "Prompt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + (c.second ? c.second : "none"));
        // The root must exist before SetWiFiMode, which changes the adapter document of the world
        // just loaded.
        testsupport::TempRoot root(WorldWithTwoWiFi(c.second));
        SetWiFiMode(c.first);
        EXPECT_EQ(OsPopups::GetWifiServiceIds(), (std::vector<String>{S(kWiFi), S(kSecondWiFi)}));
        EXPECT_EQ(OsPopups::GetJoinModeFallback(), S(c.expected));
    }
}

TEST(OsPopupsTest, NoWiFiServiceGivesDoNothingAndSetSucceeds) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value network = world["Network"];
    // The Wi-Fi service stays in Services and is only taken out of the order list, which is enough
    // for it not to be found.
    network.set("ServiceOrder", mac::Value::array({kEthernet}));
    world.set("Network", network);
    testsupport::TempRoot root(world);
    EXPECT_TRUE(OsPopups::GetWifiServiceIds().empty());
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("DoNothing"));
    // With no interface to change, setting a mode is a success and not an error.
    EXPECT_TRUE(OsPopups::SetJoinModeFallback(S("Prompt")));
}

TEST(OsPopupsTest, SetJoinModeWritesEveryInterfaceAndTheAdapter) {
    testsupport::TempRoot root(WorldWithTwoWiFi("JoinOpen"));
    // Wrong case makes the mode invalid. It is refused before anything is written, so the adapter
    // keeps the Prompt it started with.
    EXPECT_FALSE(OsPopups::SetJoinModeFallback(S("prompt")));
    EXPECT_EQ(mac::WorldState::read("WiFi")["JoinModeFallback"].asString(), "Prompt");

    // The generation number grows by one with each save, so the difference counts the saves that a
    // call makes.
    const auto before = mac::WorldState::generation("Network");
    EXPECT_TRUE(OsPopups::SetJoinModeFallback(S("JoinOpen"))); // the second already has it
    EXPECT_EQ(mac::WorldState::read("WiFi")["JoinModeFallback"].asString(), "JoinOpen");
    EXPECT_EQ(mac::WorldState::generation("Network"), before + 1); // one save, for the adapter only
    EXPECT_EQ(SecondMode(), "JoinOpen");

    // Here neither interface has the wanted mode yet, so both places must change, and the combined
    // mode then agrees with them.
    EXPECT_TRUE(OsPopups::SetJoinModeFallback(S("DoNothing")));
    EXPECT_EQ(mac::WorldState::read("WiFi")["JoinModeFallback"].asString(), "DoNothing");
    EXPECT_EQ(SecondMode(), "DoNothing");
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("DoNothing"));
}

TEST(OsPopupsTest, AnyFailedServiceFailsTheChange) {
    // The first Wi-Fi service has no AirPort entity: it cannot take the value, the later one can.
    mac::Value world = WorldWithTwoWiFi("JoinOpen");
    mac::Value network = world["Network"];
    mac::Value services = network["Services"];
    mac::Value first = services[kWiFi];
    mac::Value config = first["Configuration"];
    // Without this entity there is nowhere to store the mode for the first service, while the
    // second can still be written.
    config.erase("AirPort");
    first.set("Configuration", config);
    services.set(kWiFi, first);
    network.set("Services", services);
    world.set("Network", network);
    testsupport::TempRoot root(world);
    EXPECT_FALSE(OsPopups::SetJoinModeFallback(S("KeepLooking")));
    // A failure does not stop the loop: the later service is still changed, and the false result
    // covers the whole call. SetJoinModeFallback does not undo what it wrote; reverting belongs to
    // SetOsPopups.
    EXPECT_EQ(SecondMode(), "KeepLooking");
}

TEST(OsPopupsTest, OriginalSettingsRestoreAndRevert) {
    testsupport::TempRoot root(WorldWithTwoWiFi("Prompt"));
    // The original list outlives a single test, so it is cleared here and again at the end to keep
    // the tests independent of each other.
    OsPopups::Internal::ForgetOriginalSettings();
    EXPECT_FALSE(OsPopups::SetOsPopups({{S("AJMF"), S("JoinOpen")}})); // no original list yet
    EXPECT_FALSE(OsPopups::SetOsPopupsToDefaults());
    // Both calls were refused before they touched anything, since without an original list there
    // would be nothing to go back to.
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("Prompt"));

    // The first call reads the current settings and keeps them. Everything after it, the defaults
    // as well as the restore, depends on this step.
    EXPECT_EQ(OsPopups::SettingsToString(OsPopups::OriginalSettings()), S("AJMF=Prompt"));
    EXPECT_TRUE(OsPopups::SetOsPopupsToDefaults());
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("DoNothing"));
    // Goes back to the kept list, so Prompt returns although the mode has been DoNothing in
    // between.
    EXPECT_TRUE(OsPopups::RestoreOsPopups());
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("Prompt"));

    // A refused value reverts what was applied before it, back to the values read at the start.
    QelTest::TraceRecorder traces;
    // The first item is applied, the unknown key passes with a warning and the last value is
    // refused, which starts the revert.
    EXPECT_FALSE(OsPopups::SetOsPopups({{S("AJMF"), S("JoinOpen")}, {S("QQQ"), S("1")}, {S("AJMF"), S("bad")}}));
    EXPECT_EQ(OsPopups::GetJoinModeFallback(), S("Prompt"));
    // The traces give the order of events. The key QQQ has no earlier value to go back to, which
    // is traced as an error, yet the join mode is still put back to Prompt.
    EXPECT_EQ(traces.Take(), (std::vector<std::string>{
                                 "1:ApplySettingsForKey('QQQ', '1'): 'QQQ' is an unexpected key!",
                                 "0:SetOsPopups: Applying of settings AJMF=bad failed!",
                                 "0:Reverting previously applied settings!",
                                 "0:SetOsPopups: Previous settings did not contain QQQ!  Cannot revert!",
                             }));
    OsPopups::Internal::ForgetOriginalSettings();
}

} // namespace
