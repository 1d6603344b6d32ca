/*
 * Checks how the engine decides whether a router is still as it left the factory. The first tests
 * call the name, password and matching functions directly, with tables of cases and no router. The
 * later ones use a fixture that starts a simulated router from a stored state, changes its radios,
 * admin password or faults, and then runs the detection over its calls. The detection's answer
 * comes back in two parts, a status as the return value and a bool through a pointer, and the
 * tests check both, since a failed exchange must not touch the bool.
 */
#include "engine/HotspotFactoryDefaults.h"

#include "EngineWorld.h"
#include "HotspotRadios.h"
#include "engine/HotspotWireless.h"
#include "hnap/object/ZekDevice.h"
#include "mac/SecretDigest.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// ---- names and passwords

TEST(FactoryNames, FactorySSIDsForASerialNumber) {
    // A factory name is a known prefix followed by exactly five digits or capital letters, so four
    // or six characters after "Tarvolk" fail. When a serial is given, its last five characters
    // must also equal those five: "SN12345" fits "Zorva12345", while "2345" is too short to fit
    // "Tarvolk12345". An empty or null serial skips that comparison and leaves the name alone to
    // decide.
    struct Case {
        const wchar_t* ssid;
        const wchar_t* serial;
        bool factory;
    } cases[] = {
        {L"Tarvolk0A1B2", L"XYZ0A1B2", true},
        {L"Tarvolk0A1B2", L"XYZ0A1B3", false},
        {L"Tarvolk0A1B2", L"", true},
        {L"Tarvolk0A1B2", nullptr, true},
        {L"Tarvolk0a1b2", L"", false},
        {L"Tarvolk0a1b2", L"XYZ0a1b2", false}, // the serial matches, but the letters are lower case
        {L"Tarvolk12345", L"345", false},
        {L"Tarvolk12345", L"2345", false},
        {L"Tarvolk12345", L"12345", true},
        {L"Zorva12345", L"SN12345", true},
        {L"Tarvolk1234", L"", false},
        {L"Tarvolk123456", L"", false},
        {L"tarvolk12345", L"", false},
        {L"Home12345", L"", false},
        {L"Tarvolk12-45", L"", false},
        {L"TarvolkAB12C", L"TVK10A1234AB12C", true},
        {L"TarvolkAB12C", L"TVK10A1234ab12c", false},
        {L"", L"", false},
        {nullptr, L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.ssid ? c.ssid : L"(null)")) + " / " +
                     testing::PrintToString(std::wstring(c.serial ? c.serial : L"(null)")));
        EXPECT_EQ(IsFactorySSID(c.ssid, c.serial), c.factory);
    }
}

// Here the caller supplies the prefix, and what follows it must still be five characters. With an
// empty or null prefix the whole name "ABCDE" is the suffix, and the serial "xxABCDE" ends in it.
// "Zor" is shorter than its prefix and must be refused without reading past its end.
TEST(FactoryNames, APrefixIsMatchedAsGivenAndAnEmptyOneAlwaysMatches) {
    EXPECT_TRUE(MatchesFactorySSID(L"ABCDE", L"", L""));
    EXPECT_TRUE(MatchesFactorySSID(L"ABCDE", nullptr, L"xxABCDE"));
    EXPECT_FALSE(MatchesFactorySSID(L"Zorva12345", L"Tarvolk", L""));
    EXPECT_TRUE(MatchesFactorySSID(L"Zorva12345", L"Zorva", L""));
    EXPECT_FALSE(MatchesFactorySSID(L"Zor", L"Zorva", L""));
}

TEST(FactoryNames, DigitsAndUpperCaseLetters) {
    for (wchar_t c : {L'0', L'9', L'A', L'Z'})
        EXPECT_TRUE(IsDigitOrUpperLetter(c)) << static_cast<int>(c);
    // '/' and ':' are the neighbours of the digit range, '@' and '[' those of the capitals, so an
    // off-by-one bound shows up here. The last two are capital letters in Unicode but not ASCII,
    // which a locale-aware character test could let through.
    for (wchar_t c : {L'a', L'z', L'-', L' ', L'/', L':', L'@', L'[', L'\u00c9', L'\uff21'})
        EXPECT_FALSE(IsDigitOrUpperLetter(c)) << static_cast<int>(c);
}

// A missing or empty password counts as factory, which is what lets a radio without a key qualify
// in the radio tests below. Otherwise the comparison is exact, including case and trailing spaces.
// The admin password "tukel" is a separate value and must not pass as a wireless one.
TEST(FactoryNames, FactoryWirelessPasswords) {
    EXPECT_TRUE(IsFactoryWirelessPassword(L"vembrask"));
    EXPECT_TRUE(IsFactoryWirelessPassword(L""));
    EXPECT_TRUE(IsFactoryWirelessPassword(nullptr));
    EXPECT_FALSE(IsFactoryWirelessPassword(L"Vembrask"));
    EXPECT_FALSE(IsFactoryWirelessPassword(L"vembrask "));
    EXPECT_FALSE(IsFactoryWirelessPassword(L"tukel"));
}

TEST(FactoryNames, NetworkNameFromTheSerialSuffix) {
    // The name is the prefix plus the last n characters of the serial. A serial shorter than n is
    // used whole, so "345" with n = 5 gives "Tarvolk345", and a null serial or prefix acts as an
    // empty one.
    struct Case {
        const wchar_t* serial;
        const wchar_t* prefix;
        std::size_t n;
        const wchar_t* ssid;
    } cases[] = {
        {L"TVK10A1234AB12C", L"Tarvolk", 5, L"TarvolkAB12C"},
        {L"TVK10A1234AB12C", L"Zorva", 5, L"ZorvaAB12C"},
        {L"12345", L"Tarvolk", 5, L"Tarvolk12345"},
        {L"345", L"Tarvolk", 5, L"Tarvolk345"},
        {L"", L"Tarvolk", 5, L"Tarvolk"},
        {nullptr, L"Zorva", 5, L"Zorva"},
        {L"ABCDEF", nullptr, 2, L"EF"},
        {L"ABCDEF", L"P", 0, L"P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.ssid)));
        // The old text shows that the result replaces the string instead of being appended to it.
        std::wstring ssid = L"old";
        MakeSSIDFromSerialSuffix(c.serial, c.prefix, c.n, &ssid);
        EXPECT_EQ(ssid, c.ssid);
    }
    // What it makes for a serial number is what the detection takes for factory.
    std::wstring made;
    // Building and detecting have to agree on prefix and suffix length, so this uses the shared
    // constants: a change to one side alone breaks the round trip.
    MakeSSIDFromSerialSuffix(L"TVK10A1234AB12C", kBrandSSIDPrefix, kFactorySSIDSuffixLength, &made);
    EXPECT_TRUE(IsFactorySSID(made.c_str(), L"TVK10A1234AB12C"));
    // A null output pointer must be tolerated; coming back without a crash is the whole check.
    MakeSSIDFromSerialSuffix(L"TVK10A1234AB12C", nullptr, 5, nullptr);
}

TEST(KnownNetworks, SameRouterUnderOtherWirelessSettings) {
    // The order of the rules matters. An identical SSID and password pair answers false at once,
    // even for equal serials. After that a given settings serial decides alone, so a missing
    // installed serial is false although the models agree. Only without a settings serial are the
    // models compared, and two empty models don't count as equal. If part of the pair is null, the
    // first rule is skipped and the serials decide.
    struct Case {
        const char* name;
        const wchar_t *settingsSerial, *settingsModel, *workingSSID, *workingPassword;
        const wchar_t *installedSerial, *installedModel, *installedSSID, *installedPassword;
        bool known;
    } cases[] = {
        {"equal serials, same SSID and password", L"SN1", L"Rq230", L"Home", L"secret123", L"SN1", L"Rq230", L"Home",
         L"secret123", false},
        {"equal serials, other password", L"SN1", L"Rq230", L"Home", L"secret123", L"SN1", L"Rq230", L"Home",
         L"other1234", true},
        {"other serials", L"SN1", L"Rq230", L"Home", L"secret123", L"SN2", L"Rq230", L"Home", L"other1234", false},
        {"serial given, installed serial missing", L"SN1", L"Rq230", L"Home", L"x", nullptr, L"Rq230", L"Home", L"y",
         false},
        {"no serial: the model decides", L"", L"Rq230", L"Home", L"x", L"SN2", L"Rq230", L"Other", L"y", true},
        {"no serial, other model", nullptr, L"Rq230", L"Home", L"x", L"SN2", L"Tw373", L"Other", L"y", false},
        {"no serial, no model", nullptr, L"", L"Home", L"x", L"SN2", L"", L"Other", L"y", false},
        {"a missing working value: no early answer", L"SN1", nullptr, nullptr, L"secret123", L"SN1", nullptr, L"Home",
         L"secret123", true},
        {"case counts in the pair", L"SN1", nullptr, L"home", L"secret123", L"SN1", nullptr, L"Home", L"secret123",
         true},
        {"all null", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsKnownHotspotNetwork(c.settingsSerial, c.settingsModel, c.workingSSID, c.workingPassword,
                                        c.installedSerial, c.installedModel, c.installedSSID, c.installedPassword),
                  c.known);
    }
}

// ---- on a router

constexpr const wchar_t* kFactorySerial = L"TVK10A1234AB12C";

class FactoryState : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // router would be started on a half-built world.
        if (HasFatalFailure())
            return;
        startRouter(kWirelessRouter, "factory-fresh.plist");
    }
    simrouter::RouterSim& home() { return router(kWirelessRouter); }

    // The detection's answer, with a device that holds another password than the factory's.
    std::int32_t detect(const wchar_t* serial, bool* factory) {
        // The password is wrong for this router on purpose: a correct answer is possible only if
        // the detection logs in with the factory credentials instead of the device's own.
        Zek::Device device(kWirelessRouterAddress, 80, "admin", "whatever-the-worker-holds");
        return IsHotspotInFactoryDefaultState(device, serial, factory);
    }
};

TEST_F(FactoryState, AFactoryFreshRouterIsFactoryUntilItsPasswordChanges) {
    bool factory = false;
    ASSERT_EQ(detect(kFactorySerial, &factory), 0);
    EXPECT_TRUE(factory);
    // Asked with the factory login, whatever the given device holds.
    for (const auto& call : home().journal()) {
        EXPECT_EQ(call["User"].asString(), "admin");
        // The journal holds the digest of the password, so the expected value is digested as well.
        EXPECT_EQ(call["Password"].asString(), mac::secretDigest("tukel"));
    }

    // Changing the password needs a login that the router accepts at this point, hence the factory
    // one.
    Zek::Device owner(kWirelessRouterAddress, 80, "admin", "tukel");
    ASSERT_EQ(SetHotspotAdminPassword(owner, L"n3wAdmin"), 0);
    factory = true;
    // A refused factory login is an answer, not an error: the status stays 0 and the bool becomes
    // false. It was set to true just before, so the false must have been written by this call.
    EXPECT_EQ(detect(kFactorySerial, &factory), 0);
    EXPECT_FALSE(factory);
    const auto radios = home().calls("GetWLanRadios");
    ASSERT_FALSE(radios.empty());
    EXPECT_EQ(radios.back()["Outcome"].asString(), "Unauthorized");
}

TEST_F(FactoryState, TheRadiosDecide) {
    // A single radio must meet every condition: enabled (the first bool), broadcasting (the
    // second), a factory SSID that fits the serial, and a factory password. Conditions are not
    // pooled across radios: a hidden "TarvolkAB12C" beside a visible "Home" that has the factory
    // password gives false. One qualifying radio is enough, wherever it stands in the list. An
    // empty key passes for WPA or with security off, but not for WEP.
    struct Case {
        const char* name;
        std::vector<RadioSpec> radios;
        const wchar_t* serial;
        bool factory;
    } cases[] = {
        {"the factory radios", {{"R24", 2, true, true, "TarvolkAB12C", "vembrask"}}, kFactorySerial, true},
        {"another serial number", {{"R24", 2, true, true, "TarvolkAB12C", "vembrask"}}, L"TVK10A1234AB12D", false},
        {"serial number unknown", {{"R24", 2, true, true, "TarvolkAB12C", "vembrask"}}, L"", true},
        {"the parent brand's prefix", {{"R24", 2, true, true, "ZorvaAB12C", "vembrask"}}, kFactorySerial, true},
        {"security off", {{"R24", 2, true, true, "TarvolkAB12C", "", "WPA2-PSK", false}}, kFactorySerial, true},
        {"a WPA key of nobody's choosing but no factory password",
         {{"R24", 2, true, true, "TarvolkAB12C", "chosen123"}},
         kFactorySerial,
         false},
        {"an empty WPA key", {{"R24", 2, true, true, "TarvolkAB12C", ""}}, kFactorySerial, true},
        {"WEP: the key is not valid, the radio is passed over",
         {{"R24", 2, true, true, "TarvolkAB12C", "", "WEP-OPEN"}},
         kFactorySerial,
         false},
        {"the only factory-looking radio does not broadcast",
         {{"R24", 2, true, false, "TarvolkAB12C", "vembrask"}, {"R5", 5, true, true, "Home", "vembrask"}},
         kFactorySerial,
         false},
        {"the only factory-looking radio is disabled",
         {{"R24", 2, false, true, "TarvolkAB12C", "vembrask"}},
         kFactorySerial,
         false},
        {"a later radio qualifies",
         {{"R24", 2, true, true, "Home", "chosen123"}, {"R5", 5, true, true, "TarvolkAB12C", "vembrask"}},
         kFactorySerial,
         true},
        {"no radio", {}, kFactorySerial, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRadios(home(), c.radios);
        // Starting from the opposite of the expected value makes a detection that never writes its
        // answer fail.
        bool factory = !c.factory;
        EXPECT_EQ(detect(c.serial, &factory), 0);
        EXPECT_EQ(factory, c.factory);
    }
}

TEST_F(FactoryState, AFailedExchangeGivesItsStatusAndLeavesTheAnswer) {
    // Each kind of fault has its own status, whichever of the calls it hits: malformed XML gives
    // 1, a SOAP fault 2 and an HTTP error 4.
    struct Case {
        const char* method;
        simrouter::FaultKind kind;
        std::int32_t status;
    } cases[] = {
        {"GetWLanRadios", simrouter::FaultKind::HttpStatus, 4},
        {"GetWLanRadios", simrouter::FaultKind::SoapFault, 2},
        {"GetWLanRadioSecurity", simrouter::FaultKind::MalformedXml, 1},
        {"GetWLanRadioSettings", simrouter::FaultKind::HttpStatus, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Faults are aimed at a call by its number, counted from 1 per method. The router is
        // shared by all the cases and keeps its earlier calls, so the next number is the logged
        // count plus one: after two calls the fault goes on the third.
        const int next = static_cast<int>(home().calls(c.method).size()) + 1;
        home().addFault({.method = c.method, .call = next, .kind = c.kind});
        // Trying both starting values tells an untouched bool from one that is overwritten with a
        // constant.
        for (bool before : {true, false}) {
            bool factory = before;
            if (!before) // the fault was used up by the first detection; set it once more
                home().addFault(
                    {.method = c.method, .call = static_cast<int>(home().calls(c.method).size()) + 1, .kind = c.kind});
            EXPECT_EQ(detect(kFactorySerial, &factory), c.status);
            EXPECT_EQ(factory, before);
        }
    }
}

TEST_F(FactoryState, ARouterConfiguredByItsOwnerIsNotFactory) {
    // SetUp has already started a factory-fresh router; it is dropped first so that the configured
    // one can take its place under the same id.
    routers_.clear();
    startRouter(kWirelessRouter, "already-set-up.plist");
    bool factory = true;
    EXPECT_EQ(detect(L"TVK10A1234AB12C", &factory), 0);
    EXPECT_FALSE(factory);
}

} // namespace
