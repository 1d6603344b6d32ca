/*
 * Runs the hotspot wireless functions against a simulated router and checks both what they return
 * and which requests they sent. A test usually rewrites the router's radios, may plant a fault,
 * calls the function through a device handle, then compares the outs, the status, the router's
 * journal or the log. The status tells how the call went and the separate result holds the
 * router's own answer, so the two are checked apart. The journal and fault positions count from
 * the router's start, so tests that loop over cases must allow for requests made in earlier
 * rounds.
 */
#include "engine/HotspotWireless.h"

#include "EngineWorld.h"
#include "HotspotRadios.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
namespace Core = Zek::Kelmarstrand_HNAP1;

using Radios = std::vector<RadioSpec>;
using Ids = std::vector<std::string>;

// Gives a test its own started router and a handle with working administrator credentials. Tests
// that change the administrator password need a second handle afterwards, because this one keeps
// the old password.
class WirelessSettings : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be tested here
        // before a router is started on a world that is not ready.
        if (HasFatalFailure())
            return;
        startRouter(kWirelessRouter, "factory-fresh.plist");
    }
    simrouter::RouterSim& home() { return router(kWirelessRouter); }

    Zek::Device device_{kWirelessRouterAddress, 80, "admin", "tukel"};
};

// ---- the settings check

struct SyncCase {
    // One router layout, the pair the caller wants, and what the check must report and ask. The
    // request lists matter as much as the outs, since they show where the scan stopped and which
    // radios it passed over.
    const char* name;
    Radios radios;
    const wchar_t* desiredSSID;
    const wchar_t* desiredPassword;
    const wchar_t* ssid;     // expected
    const wchar_t* password; // expected
    // A radio that is passed over does not change these two flags. In the row with R24 disabled
    // and R5 hidden, they stay false and true, the values of R24.
    bool radioEnabled;       // of the last radio examined
    bool broadcast;
    // A radio that is fully examined appears twice: the check reads its settings, then the SSID
    // reader reads them again. A radio passed over appears once, and its key is not requested.
    Ids settingsAsked; // RadioIDs of GetWLanRadioSettings, in order
    Ids securityAsked; // RadioIDs of GetWLanRadioSecurity, in order
};

// A radio matching both SSID and password ends the scan. Without one, a radio matching either
// value wins, then the first 2.4 GHz radio, then the first radio examined. A partial match does
// not stop the scan: in the fourth row R5 already has the right SSID, yet R24 is still asked
// because it could match fully. A disabled first radio yields the desired pair itself unless a
// later radio replaces it or the desired password is empty.
const SyncCase kSyncCases[] = {
    {"full match on the 5 GHz radio listed first: the 2.4 GHz radio is never asked",
     {{"R5", 5, true, true, "Home", "secret123"}, {"R24", 2, true, true, "Other", "otherpass"}},
     L"Home",
     L"secret123",
     L"Home",
     L"secret123",
     true,
     true,
     {"R5", "R5"},
     {"R5"}},
    {"full match on the second radio beats the 2.4 GHz pair found first",
     {{"R24", 2, true, true, "Other", "otherpass"}, {"R5", 5, true, true, "Home", "secret123"}},
     L"Home",
     L"secret123",
     L"Home",
     L"secret123",
     true,
     true,
     {"R24", "R24", "R5", "R5"},
     {"R24", "R5"}},
    {"nothing matches: the first 2.4 GHz radio's pair even when another came first",
     {{"R5", 5, true, true, "FiveNet", "fivepass1"}, {"R24", 2, true, true, "TwoNet", "twopass12"}},
     L"Home",
     L"secret123",
     L"TwoNet",
     L"twopass12",
     true,
     true,
     {"R5", "R5", "R24", "R24"},
     {"R5", "R24"}},
    {"an SSID-only match first beats a later 2.4 GHz radio that matches nothing",
     {{"R5", 5, true, true, "Home", "fivepass1"}, {"R24", 2, true, true, "TwoNet", "twopass12"}},
     L"Home",
     L"secret123",
     L"Home",
     L"fivepass1",
     true,
     true,
     {"R5", "R5", "R24", "R24"},
     {"R5", "R24"}},
    {"a password-only match later beats the 2.4 GHz pair",
     {{"R24", 2, true, true, "TwoNet", "twopass12"}, {"R5", 5, true, true, "FiveNet", "secret123"}},
     L"Home",
     L"secret123",
     L"FiveNet",
     L"secret123",
     true,
     true,
     {"R24", "R24", "R5", "R5"},
     {"R24", "R5"}},
    {"no 2.4 GHz radio and no match: the first radio examined",
     {{"R5a", 5, true, true, "FirstNet", "firstpass"}, {"R5b", 5, true, true, "SecondNet", "secondpass"}},
     L"Home",
     L"secret123",
     L"FirstNet",
     L"firstpass",
     true,
     true,
     {"R5a", "R5a", "R5b", "R5b"},
     {"R5a", "R5b"}},
    {"first radio disabled: the desired pair, and later disabled radios are skipped",
     {{"R24", 2, false, true, "TwoNet", "twopass12"}, {"R5", 5, true, false, "FiveNet", "fivepass1"}},
     L"Home",
     L"secret123",
     L"Home",
     L"secret123",
     false,
     true,
     {"R24", "R24", "R5"},
     {"R24"}},
    {"first radio disabled, a later enabled radio that matches nothing supplies its pair",
     {{"R24", 2, false, true, "TwoNet", "twopass12"}, {"R5", 5, true, true, "FiveNet", "fivepass1"}},
     L"Home",
     L"secret123",
     L"FiveNet",
     L"fivepass1",
     true,
     true,
     {"R24", "R24", "R5", "R5"},
     {"R24", "R5"}},
    {"expected password empty: a disabled first radio is compared like an enabled one",
     {{"R24", 2, false, false, "TwoNet", "twopass12"}, {"R5", 5, false, false, "FiveNet", "fivepass1"}},
     L"Home",
     L"",
     L"TwoNet",
     L"twopass12",
     false,
     false,
     {"R24", "R24", "R5"},
     {"R24"}},
    {"comparisons are case-sensitive",
     {{"R24", 2, true, true, "home", "SECRET123"}},
     L"Home",
     L"secret123",
     L"home",
     L"SECRET123",
     true,
     true,
     {"R24", "R24"},
     {"R24"}},
    {"a WEP radio has no usable key",
     {{"R24", 2, true, true, "Home", "0123456789", "WEP-OPEN"}},
     L"Home",
     L"secret123",
     L"Home",
     L"",
     true,
     true,
     {"R24", "R24"},
     {"R24"}},
};

TEST_F(WirelessSettings, TheCheckPicksTheRadioPairByMatchLevel) {
    for (const auto& c : kSyncCases) {
        SCOPED_TRACE(c.name);
        setRadios(home(), c.radios);
        // The rows share one router whose journal keeps growing, so the counts before the call
        // mark where this row's requests begin.
        const std::size_t settingsBefore = home().calls("GetWLanRadioSettings").size();
        const std::size_t securityBefore = home().calls("GetWLanRadioSecurity").size();

        // The outs start with values the row does not expect, so an out that is left unwritten
        // shows up as a mismatch.
        std::wstring ssid = L"stale", password = L"stale";
        bool isAdmin = false, enabled = !c.radioEnabled, broadcast = !c.broadcast;
        std::int32_t result = 0;
        ASSERT_EQ(CheckHotspotWirelessSettingsInSync(device_, L"tukel", c.desiredSSID, c.desiredPassword, &ssid,
                                                     &password, &isAdmin, &enabled, &broadcast, &result),
                  0);
        EXPECT_EQ(ssid, c.ssid);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(enabled, c.radioEnabled);
        EXPECT_EQ(broadcast, c.broadcast);
        EXPECT_EQ(result, Zek_Result_OK);

        const Ids settings = radiosAsked(home(), "GetWLanRadioSettings");
        const Ids security = radiosAsked(home(), "GetWLanRadioSecurity");
        // Skips the requests of earlier rows. Comparing the remaining list as a whole catches
        // extra and reordered requests as well as absent ones.
        EXPECT_EQ(Ids(settings.begin() + static_cast<long>(settingsBefore), settings.end()), c.settingsAsked);
        EXPECT_EQ(Ids(security.begin() + static_cast<long>(securityBefore), security.end()), c.securityAsked);
    }
}

// The flag ends false when a password was found that differs from the administrator password. With
// no key there is nothing to compare and it ends true.
TEST_F(WirelessSettings, TheAdministratorPasswordFlagFollowsThePasswordFound) {
    struct Case {
        const char* name;
        const char* key;
        const wchar_t* adminPassword;
        bool isAdmin;
    } cases[] = {
        {"another password", "secret123", L"tukel", false},
        {"the same password", "secret123", L"secret123", true},
        {"no key: the flag stays", "", L"tukel", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty key also turns security off and clears the type, so that the radio is an open
        // one instead of a secured one with a blank key.
        setRadios(home(), {{"R24", 2, true, true, "Home", c.key, c.key[0] ? "WPA2-PSK" : "", c.key[0] != 0}});
        std::wstring ssid, password;
        // Starts opposite to the expected value, so the true in the row without a key is written
        // by the check and not left over from the caller.
        bool isAdmin = !c.isAdmin;
        ASSERT_EQ(CheckHotspotWirelessSettingsInSync(device_, c.adminPassword, L"Home", L"secret123", &ssid, &password,
                                                     &isAdmin),
                  0);
        EXPECT_EQ(isAdmin, c.isAdmin);
    }
}

TEST_F(WirelessSettings, ARouterWithoutRadiosGivesEmptyOuts) {
    // setRadios copies its template records from the router's current list. After this empty list
    // there is nothing to copy, so no radio can be added with it later in this test.
    setRadios(home(), {});
    std::wstring ssid = L"stale", password = L"stale";
    bool isAdmin = false;
    EXPECT_EQ(CheckHotspotWirelessSettingsInSync(device_, L"tukel", L"Home", L"secret123", &ssid, &password, &isAdmin),
              0);
    // With no radio to examine the outs are cleared instead of receiving the desired pair, and the
    // status is still 0. Callers see the difference from a real answer only by the empty strings.
    EXPECT_EQ(ssid, L"");
    EXPECT_EQ(password, L"");
    EXPECT_TRUE(isAdmin);
    EXPECT_TRUE(home().calls("GetWLanRadioSettings").empty());
}

TEST_F(WirelessSettings, AFailedRadioCallEndsTheCheckKeepingEarlierRadios) {
    setRadios(home(), {{"R5", 5, true, true, "FiveNet", "fivepass1"}, {"R24", 2, true, true, "TwoNet", "twopass12"}});
    // The third GetWLanRadioSettings call is the second radio's first.
    home().addFault({.method = "GetWLanRadioSettings", .call = 3, .kind = simrouter::FaultKind::HttpStatus});
    std::wstring ssid, password;
    bool isAdmin = false;
    const std::int32_t status =
        CheckHotspotWirelessSettingsInSync(device_, L"tukel", L"Home", L"secret123", &ssid, &password, &isAdmin);
    // An HTTP error gives status 4, but the pair from R5 has already been chosen and is still
    // handed out. Filled outs therefore do not prove that the whole scan succeeded.
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ssid, L"FiveNet");
    EXPECT_EQ(password, L"fivepass1");
    EXPECT_TRUE(log_->contains("CheckHotspotWirelessSettingsInSync : HNAP GetWLanRadioSettings() failed with "
                               "clienterror 4"));
}

TEST_F(WirelessSettings, FailuresOfTheRadioReadersAreNamedInTheLog) {
    struct Case {
        // The settings are read first by the check and then by the SSID reader, so failing the
        // second read hits the SSID reader. The key is read once per radio, so its first request
        // belongs to the password reader.
        const char* method;
        int call;
        const char* line;
    } cases[] = {
        {"GetWLanRadioSettings", 2,
         "CheckHotspotWirelessSettingsInSync : GetWLANRadioSSID() failed with clienterror 4"},
        {"GetWLanRadioSecurity", 1,
         "CheckHotspotWirelessSettingsInSync : GetValidWLANRadioPassword() failed with clienterror 4"},
    };
    setRadios(home(), {{"R24", 2, true, true, "TwoNet", "twopass12"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Fault positions count a method's calls since the router started, so the position within
        // this check is added to the calls already in the journal.
        const int next = static_cast<int>(home().calls(c.method).size()) + c.call;
        home().addFault({.method = c.method, .call = next, .kind = simrouter::FaultKind::HttpStatus});
        std::wstring ssid, password;
        bool isAdmin = false;
        EXPECT_EQ(
            CheckHotspotWirelessSettingsInSync(device_, L"tukel", L"Home", L"secret123", &ssid, &password, &isAdmin),
            4);
        EXPECT_TRUE(log_->contains(c.line));
    }
}

TEST_F(WirelessSettings, TheLogNamesRadiosAndSSIDsButNoKey) {
    // R24 matches nothing and R5 matches fully, so one run passes through the 2.4 GHz message as
    // well as the full-match message.
    setRadios(home(), {{"R24", 2, true, true, "TwoNet", "twopass12"}, {"R5", 5, true, true, "Home", "secret123"}});
    std::wstring ssid, password;
    bool isAdmin = false;
    ASSERT_EQ(CheckHotspotWirelessSettingsInSync(device_, L"tukel", L"Home", L"secret123", &ssid, &password, &isAdmin),
              0);
    const std::string log = logText();
    EXPECT_NE(log.find("GetWLANRadioSSID : Wireless radio \"R24\" has SSID \"TwoNet\"."), std::string::npos);
    EXPECT_NE(log.find("GetWLANRadioSSID : Wireless radio \"R5\" has SSID \"Home\"."), std::string::npos);
    EXPECT_NE(log.find("CheckHotspotWirelessSettingsInSync : 2.4GHz radio found."), std::string::npos);
    EXPECT_NE(log.find("CheckHotspotWirelessSettingsInSync : The hotspot has at least one enabled radio whose SSID "
                       "and password already match the desired settings."),
              std::string::npos);
    // One key was merely read from a radio and the other is also the desired password, so the log
    // is searched for both kinds.
    EXPECT_EQ(log.find("twopass12"), std::string::npos);
    EXPECT_EQ(log.find("secret123"), std::string::npos);
}

// ---- radio readers

TEST_F(WirelessSettings, TheSSIDReaderHonoursDisabledAndHiddenRadios) {
    // The two permissions are independent. A radio that is both disabled and hidden gives its SSID
    // only when both are granted, as the last two rows show.
    struct Case {
        bool enabled, broadcast, includeDisabled, includeHidden;
        const wchar_t* ssid;
    } cases[] = {
        {true, true, false, false, L"Net"}, {false, true, false, false, L""},   {false, true, true, false, L"Net"},
        {true, false, false, false, L""},   {true, false, false, true, L"Net"}, {false, false, true, false, L""},
        {false, false, true, true, L"Net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.broadcast << c.includeDisabled << c.includeHidden);
        setRadios(home(), {{"R24", 2, c.enabled, c.broadcast, "Net", "netpass12"}});
        std::wstring ssid = L"stale";
        // Withholding the SSID is not an error: the status stays 0 and the out is cleared, so an
        // empty string is the only sign of it.
        EXPECT_EQ(GetWLANRadioSSID(device_, L"R24", &ssid, c.includeDisabled, c.includeHidden), 0);
        EXPECT_EQ(ssid, c.ssid);
    }
    // An unknown radio: the router's Result, an empty SSID and the line all the same.
    std::wstring ssid = L"stale";
    std::int32_t result = 0;
    EXPECT_EQ(GetWLANRadioSSID(device_, L"NoSuchRadio", &ssid, true, true, &result), Zek::CallResultNotOK);
    EXPECT_EQ(result, Zek_Result_ERROR_BAD_RADIOID);
    EXPECT_EQ(ssid, L"");
    EXPECT_TRUE(log_->contains("GetWLANRadioSSID : Wireless radio \"NoSuchRadio\" has SSID \"\"."));
}

TEST_F(WirelessSettings, ThePasswordReaderGivesOnlyUsableKeys) {
    // The router stores the same key in every row, so an empty key means that the reader held it
    // back. Five WPA types pass. Accepting unsecured radios makes the flag true for a radio with
    // security off, still without a key, and does not help a WEP radio.
    struct Case {
        const char* type;
        bool secured;
        bool acceptUnsecured;
        const wchar_t* key;
        bool valid;
    } cases[] = {
        {"WPA-PSK", true, false, L"thekey123", true},
        {"WPA-RADIUS", true, false, L"thekey123", true},
        {"WPA2-PSK", true, false, L"thekey123", true},
        {"WPA2-RADIUS", true, false, L"thekey123", true},
        {"WPA-AUTO-PSK", true, false, L"thekey123", true},
        {"WPA-AUTO-RADIUS", true, false, L"", false},
        {"WEP-OPEN", true, false, L"", false},
        {"WEP-SHARED", true, true, L"", false},
        {"WEP-RADIUS", true, false, L"", false},
        {"WEP-AUTO", true, false, L"", false},
        {"WEP", true, false, L"", false},
        {"", true, false, L"", false},
        {"WPA2-PSK", false, false, L"", false},
        {"WPA2-PSK", false, true, L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " secured " << c.secured << " accept " << c.acceptUnsecured);
        setRadios(home(), {{"R24", 2, true, true, "Net", "thekey123", c.type, c.secured}});
        std::wstring key = L"stale";
        bool valid = !c.valid;
        EXPECT_EQ(GetValidWLANRadioPassword(device_, L"R24", &key, &valid, c.acceptUnsecured), 0);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(valid, c.valid);
    }
    std::wstring key = L"stale";
    bool valid = false;
    std::int32_t result = 0;
    EXPECT_EQ(GetValidWLANRadioPassword(device_, L"NoSuchRadio", &key, &valid, false, &result), Zek::CallResultNotOK);
    EXPECT_EQ(result, Zek_Result_ERROR_BAD_RADIOID);
    EXPECT_EQ(key, L"");
    // A failed request also leaves the flag true, with an empty key. The flag alone does not tell
    // that a key was obtained; the status has to be looked at first.
    EXPECT_TRUE(valid);
}

// Returns at the first 2.4 GHz radio that is enabled and broadcasting. Until then a suitable 5 GHz
// radio is only remembered, and a later one replaces it, which is why SecondNet wins over
// FirstNet. If no radio is both enabled and broadcasting, the first radio supplies the name.
TEST_F(WirelessSettings, TheHotspotSSIDPrefersTheFirstBroadcasting24GHzRadio) {
    struct Case {
        const char* name;
        Radios radios;
        const wchar_t* ssid;
        Ids asked;
    } cases[] = {
        {"2.4 GHz first: the rest is not asked",
         {{"R24", 2, true, true, "TwoNet", "netpass12"}, {"R5", 5, true, true, "FiveNet", "netpass12"}},
         L"TwoNet",
         {"R24"}},
        {"5 GHz first",
         {{"R5", 5, true, true, "FiveNet", "netpass12"}, {"R24", 2, true, true, "TwoNet", "netpass12"}},
         L"TwoNet",
         {"R5", "R24"}},
        {"2.4 GHz disabled",
         {{"R24", 2, false, true, "TwoNet", "netpass12"}, {"R5", 5, true, true, "FiveNet", "netpass12"}},
         L"FiveNet",
         {"R24", "R5"}},
        {"nothing broadcasts: the first such radio",
         {{"R24", 2, true, false, "TwoNet", "netpass12"}, {"R5", 5, false, true, "FiveNet", "netpass12"}},
         L"TwoNet",
         {"R24", "R5"}},
        {"the last broadcasting 5 GHz radio",
         {{"R5a", 5, true, true, "FirstNet", "netpass12"}, {"R5b", 5, true, true, "SecondNet", "netpass12"}},
         L"SecondNet",
         {"R5a", "R5b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRadios(home(), c.radios);
        const std::size_t before = home().calls("GetWLanRadioSettings").size();
        std::wstring ssid = L"stale";
        std::int32_t result = 0;
        EXPECT_EQ(GetHotspotSSID(device_, &ssid, &result), 0);
        EXPECT_EQ(ssid, c.ssid);
        const Ids asked = radiosAsked(home(), "GetWLanRadioSettings");
        // One settings request per radio is enough here, unlike in the settings check, and the
        // list shows that the radios after a 2.4 GHz hit are not contacted.
        EXPECT_EQ(Ids(asked.begin() + static_cast<long>(before), asked.end()), c.asked);
    }
}

TEST_F(WirelessSettings, TheHotspotSSIDStopsAtAResultOtherThanOK) {
    // REBOOT from GetWLanRadios: status 0, the SSID untouched, no radio asked.
    home().addFault({.method = "GetWLanRadios", .call = 1, .kind = simrouter::FaultKind::Result, .result = "REBOOT"});
    std::wstring ssid = L"stale";
    std::int32_t result = 0;
    // REBOOT counts as a successful call, so the status is 0 although no SSID was fetched. A
    // caller has to look at the result too before using the out.
    EXPECT_EQ(GetHotspotSSID(device_, &ssid, &result), 0);
    EXPECT_EQ(result, Zek_Result_REBOOT);
    EXPECT_EQ(ssid, L"stale");
    EXPECT_TRUE(home().calls("GetWLanRadioSettings").empty());

    // ERROR from a radio: its status.
    home().addFault(
        {.method = "GetWLanRadioSettings", .call = 1, .kind = simrouter::FaultKind::Result, .result = "ERROR"});
    // The earlier call stopped before asking a radio, so the request made now is the first of its
    // method and meets the planted fault.
    EXPECT_EQ(GetHotspotSSID(device_, &ssid, &result), Zek::CallResultNotOK);
    EXPECT_EQ(result, Zek_Result_ERROR);
    EXPECT_EQ(ssid, L"stale");
}

// ---- writers

TEST_F(WirelessSettings, TheAdministratorPasswordChangeKeepsTheDeviceName) {
    // The password is written together with the device name, so the function has to read the
    // current name and send it back. The apostrophe and the accented letter check that the name
    // survives the trip both ways.
    home().updateState([](mac::Value& state) {
        mac::Value identity = state["Identity"];
        identity.set("DeviceName", "Robin's Router \xc3\xa9");
        state.set("Identity", identity);
    });
    std::int32_t result = 0;
    ASSERT_EQ(SetHotspotAdminPassword(device_, L"N3w p\u00e4ss", &result), 0);
    EXPECT_EQ(result, Zek_Result_OK);
    const auto sets = home().calls("SetDeviceSettings");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]["Members"]["DeviceName"].asString(), "Robin's Router \xc3\xa9");
    // The journal holds a digest in place of the password. It is taken over UTF-8, so the wide
    // U+00E4 has to be sent as the bytes C3 A4 for the digests to agree.
    EXPECT_EQ(sets[0]["Members"]["AdminPassword"].asString(), mac::secretDigest("N3w p\xc3\xa4ss"));

    // The new password now opens the router and the old one no longer does.
    Zek::Device renewed(kWirelessRouterAddress, 80, L"admin", L"N3w p\u00e4ss");
    Core::GetWLanRadiosResponse radios;
    EXPECT_EQ(renewed.GetWLanRadios(&radios, nullptr, 120), 0);
    Core::GetWLanRadiosResponse refused;
    // Status 3 is the refused login: the handle still uses the former password, which shows that
    // the change took effect on the router.
    EXPECT_EQ(device_.GetWLanRadios(&refused, nullptr, 120), 3);
    EXPECT_FALSE(log_->contains("N3w"));
}

TEST_F(WirelessSettings, AFailedReadOfTheDeviceSettingsWritesNothing) {
    home().addFault({.method = "GetDeviceSettings", .call = 1, .kind = simrouter::FaultKind::MalformedXml});
    // The unreadable answer gives status 1, and the write is not attempted because the name to
    // send back with the password is unknown.
    EXPECT_EQ(SetHotspotAdminPassword(device_, L"another1"), 1);
    EXPECT_TRUE(home().calls("SetDeviceSettings").empty());
}

TEST_F(WirelessSettings, SingleCallWrappersSendTheirArguments) {
    std::int32_t result = 0;
    // This call has to come before SetHotspotDefaultWireless, which changes the administrator
    // password and leaves the fixture's handle with the former one.
    ASSERT_EQ(SetHotspotGuestNetwork(device_, true, "Guests", "guestpw12", 4, &result), 0);
    auto guest = home().calls("HotSpot/SetGuestNetwork");
    ASSERT_EQ(guest.size(), 1u);
    // The journal keeps members as the text that was sent, so booleans and numbers are compared as
    // strings.
    EXPECT_EQ(guest[0]["Members"]["Enabled"].asString(), "true");
    EXPECT_EQ(guest[0]["Members"]["SSID"].asString(), "Guests");
    EXPECT_EQ(guest[0]["Members"]["Password"].asString(), mac::secretDigest("guestpw12"));
    EXPECT_EQ(guest[0]["Members"]["MaxGuestsAllowed"].asString(), "4");

    ASSERT_EQ(SetHotspotDefaultWireless(device_, "NewNet", "newkey123", false, "NewNet-guest", "guestpw12", 3, &result),
              0);
    auto wireless = home().calls("HotSpot/SetDefaultWireless");
    ASSERT_EQ(wireless.size(), 1u);
    EXPECT_EQ(wireless[0]["Members"]["SSID"].asString(), "NewNet");
    EXPECT_EQ(wireless[0]["Members"]["Key"].asString(), mac::secretDigest("newkey123"));
    EXPECT_EQ(wireless[0]["Members"]["GuestEnabled"].asString(), "false");
    EXPECT_EQ(wireless[0]["Members"]["GuestSSID"].asString(), "NewNet-guest");
    EXPECT_EQ(wireless[0]["Members"]["GuestPassword"].asString(), mac::secretDigest("guestpw12"));
    EXPECT_EQ(wireless[0]["Members"]["MaxGuestsAllowed"].asString(), "3");

    // SetDefaultWireless made the key the administrator password.
    Zek::Device renewed(kWirelessRouterAddress, 80, "admin", "newkey123");
    // Reading the 5 GHz radio back with the new key proves two things at once: the key works as
    // the login, and the SSID and key reached a radio the call did not name.
    Core::GetWLanRadioSettingsResponse settings;
    ASSERT_EQ(QueryWLANRadioSettings(renewed, "RADIO_5GHz", &settings, &result), 0);
    EXPECT_EQ(settings.GetSSIDW(), L"NewNet");
    Core::GetWLanRadioSecurityResponse security;
    ASSERT_EQ(QueryWLANRadioSecurity(renewed, "RADIO_5GHz", &security, &result), 0);
    EXPECT_EQ(security.GetKeyW(), L"newkey123");
    // The whole journal can be compared without an offset, since the two writers send no security
    // request and the query above is the only one.
    EXPECT_EQ(radiosAsked(home(), "GetWLanRadioSecurity"), Ids{"RADIO_5GHz"});
}

} // namespace
