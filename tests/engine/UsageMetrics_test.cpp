// The metrics module's side of the store: the key table and its kinds, typed values, the error
// counts, the WAN type and the control entries, against a temporary root.

#include "engine/UsageMetrics.h"

#include "mac/PlatformRoot.h"
#include "services/HSMetrics.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each test object has its own root_, so tests share no stored metrics and each starts from an
// empty store.
class UsageMetricsStoreTest : public ::testing::Test {
protected:
    UsageMetricsStoreTest() {
        // Members are constructed before the constructor's body runs, so root_ can already be used
        // here.
        std::filesystem::create_directories(root_.host("/Library/Application Support/Tarvolk/Tarvolk Rurarud"));
    }
    // Reads the property list directly and not through the module, so a test sees the stored
    // types, such as 95 as a number against "95" as text. Without a file the answer is null. The
    // looked-up name is dereferenced, so appId has to be a known one.
    mac::Value stored(std::int32_t appId) const {
        auto file = mac::readPlistFile(root_.host(HSMetrics::metricsFilePath()));
        return file ? (*file)[*HSMetrics::applicationName(appId)] : mac::Value();
    }
    std::wstring text(std::int32_t appId, const wchar_t* name) const {
        // Starts as "stale", so a getter that leaves its out-string untouched on a miss shows up
        // as such and is not taken for an empty value.
        std::wstring out = L"stale";
        GetMetricStringValue(appId, name, &out);
        return out;
    }

    testsupport::TempRoot root_;
};

TEST_F(UsageMetricsStoreTest, KeysStoreOnlyValuesOfTheirKind) {
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeyInternetWorks, 1);    // a string key
    SetMetricString(kMetricsAppRouterSetup, kMetricKeySetupTime, L"12"); // an integer key
    SetMetricString(kMetricsAppRouterSetup, 45, L"x");                   // not in the table
    SetMetricInt(kMetricsAppRouterSetup, -1, 3);
    IncrementMetricCount(kMetricsAppRouterSetup, kMetricKeyWANType);
    // All five calls above must be refused, for the wrong kind or an unknown key. One accepted
    // value would have created the application's dictionary, so a single null check covers them
    // all.
    EXPECT_TRUE(stored(kMetricsAppRouterSetup).isNull());

    SetMetricBool(kMetricsAppRouterSetup, kMetricKeyInternetWorks, true);
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeySetupTime, 95);
    // Counting starts from a key that is not stored yet, so two increments give 2.
    IncrementMetricCount(kMetricsAppRouterSetup, kMetricKeyOs2);
    IncrementMetricCount(kMetricsAppRouterSetup, kMetricKeyOs2);
    // Compares the whole dictionary, so a stray key would fail as well. The bool sits under a
    // string key as the text "true", while the time stays a number.
    EXPECT_EQ(stored(kMetricsAppRouterSetup), mac::Value::dictionary({{"swi", "true"}, {"st", 95}, {"os2", 2}}));

    std::wstring value;
    EXPECT_TRUE(GetMetricValueText(kMetricsAppRouterSetup, kMetricKeySetupTime, &value));
    EXPECT_EQ(value, L"95");
    EXPECT_TRUE(GetMetricValueText(kMetricsAppRouterSetup, kMetricKeyInternetWorks, &value));
    EXPECT_EQ(value, L"true");
    EXPECT_FALSE(GetMetricValueText(kMetricsAppRouterSetup, kMetricKeyModelName, &value));
    EXPECT_EQ(value, L"");
    // An empty string counts as no value: the getter below answers false just as it did before the
    // key was set.
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"");
    EXPECT_FALSE(GetMetricValueText(kMetricsAppRouterSetup, kMetricKeyModelName, &value));
    EXPECT_FALSE(GetMetricValueText(kMetricsAppRouterSetup, 45, &value));

    EXPECT_STREQ(GetMetricKeyName(kMetricKeyOSArchitecture), L"osarch");
    EXPECT_STREQ(GetMetricKeyName(37), L"ac4");
    EXPECT_STREQ(GetMetricKeyName(44), L"mx4");
    // The table ends at index 44, so 45 has a null name, and a caller must check for null before
    // using the text.
    EXPECT_EQ(GetMetricKeyName(45), nullptr);
    EXPECT_EQ(GetMetricKeyKind(kMetricKeyMx3), kMetricKindString);
    EXPECT_EQ(GetMetricKeyKind(kMetricKeyGa3), kMetricKindInt);
}

TEST_F(UsageMetricsStoreTest, SeveralStringsInOneChangeKeepTheOthersAndSkipWrongKinds) {
    SetMetricInt(kMetricsAppRouterSetup, kMetricKeySetupTime, 95);
    SetMetricString(kMetricsAppRouterSetup, kMetricKeyModelName, L"old");
    // The two unfit entries are skipped without giving up the other three. The model name replaces
    // "old", and the setup time keeps its 95 instead of taking "12".
    SetMetricStrings(kMetricsAppRouterSetup, {{kMetricKeyLcid, L"1031"},
                                              {kMetricKeySetupTime, L"12"}, // an integer key
                                              {45, L"x"},                   // not in the table
                                              {kMetricKeyModelName, L"Rq260-\u00e9"},
                                              {kMetricKeySoftwareLcid, L"1037"}});
    // The wide character U+00E9 is stored as UTF-8, hence the two bytes c3 a9.
    EXPECT_EQ(stored(kMetricsAppRouterSetup),
              mac::Value::dictionary({{"st", 95}, {"lcid", "1031"}, {"mn", "Rq260-\xc3\xa9"}, {"swlcid", "1037"}}));
    // Nothing to store writes nothing, not even an empty dictionary.
    SetMetricStrings(kMetricsAppAdapterSetup, {{kMetricKeySetupTime, L"1"}});
    EXPECT_TRUE(stored(kMetricsAppAdapterSetup).isNull());
}

TEST_F(UsageMetricsStoreTest, IntegersAndTheirTexts) {
    std::int32_t number = -1;
    std::wstring textValue = L"stale";
    EXPECT_FALSE(GetMetricIntValue(kMetricsAppRouterSetup, L"st", &number));
    // A miss overwrites the -1 with 0, so a caller cannot preset a default of its own and expect
    // to keep it.
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(GetMetricIntValueText(kMetricsAppRouterSetup, L"st", &textValue));
    EXPECT_EQ(textValue, L"");
    SetMetricIntValue(kMetricsAppRouterSetup, L"st", -42);
    EXPECT_TRUE(GetMetricIntValue(kMetricsAppRouterSetup, L"st", &number));
    EXPECT_EQ(number, -42);
    EXPECT_TRUE(GetMetricIntValueText(kMetricsAppRouterSetup, L"st", &textValue));
    EXPECT_EQ(textValue, L"-42");
    // An integer is no string value.
    EXPECT_FALSE(GetMetricStringValue(kMetricsAppRouterSetup, L"st", &textValue));
    EXPECT_EQ(textValue, L"");

    // Numbers are read whole in the C locale.
    struct Case {
        std::wstring text;
        std::int32_t value;
    };
    // A fraction is cut off (4.9 gives 4), and a number too large is held at 2147483647 instead of
    // wrapping round. Anything beside the number makes the whole text 0: trailing letters, a
    // thousands comma, a leading space, an exponent. The last row is a digit outside ASCII and
    // gives 0 too.
    const Case cases[] = {{L"12", 12},
                          {L"-7", -7},
                          {L"+3", 3},
                          {L"4.9", 4},
                          {L"12abc", 0},
                          {L"1,000", 0},
                          {L" 5", 0},
                          {L"", 0},
                          {L"-", 0},
                          {L".", 0},
                          {L"1e3", 0},
                          {L"nan", 0},
                          {L"99999999999", 2147483647},
                          {L"\u0661", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ParseMetricInt(c.text), c.value);
        SetMetricStringValue(kMetricsAppAdapterSetup, L"n", c.text);
        // True means that a value is stored, not that it is a number: "12abc" and even the empty
        // text answer true with 0.
        EXPECT_TRUE(GetMetricIntValue(kMetricsAppAdapterSetup, L"n", &number));
        EXPECT_EQ(number, c.value);
    }
    std::wstring formatted;
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has
    // no plain int literal.
    FormatMetricInt(-2147483647 - 1, &formatted);
    EXPECT_EQ(formatted, L"-2147483648");
}

// The codes under "en" and their counts under "ef" are two comma-separated lists matched by
// position, so each row checks both lists after one more error.
TEST_F(UsageMetricsStoreTest, ErrorCodesAndCountsStayParallel) {
    struct Case {
        const char* name;
        // Null leaves the key out of the store, while an empty string is written as a value, so
        // the two set up different starting points.
        const wchar_t* codes; // null: not stored
        const wchar_t* counts;
        std::wstring code;
        std::wstring codesAfter; // empty: deleted
        std::wstring countsAfter;
    };
    // In the first row 3003 is the second code, so the second count goes from 2 to 3. In the row
    // with an empty item the code "" matches the gap between the commas and raises the count there
    // in the same way. One code against no count cannot be paired, so both lists are deleted and
    // the new error is not recorded. The unreadable "x" counts as 0 and becomes 1.
    const Case cases[] = {
        {"known code counts up", L"2002,3003", L"1,2", L"3003", L"2002,3003", L"1,3"},
        {"new code appended", L"2002,3003", L"1,2", L"2035", L"2002,3003,2035", L"1,2,1"},
        {"first code", nullptr, nullptr, L"2002", L"2002", L"1"},
        {"lists of different lengths", L"2002", L"", L"2002", L"", L""},
        {"count without code", nullptr, L"4", L"2002", L"", L""},
        {"empty item between commas", L"2002,,3003", L"1,2,3", L"", L"2002,,3003", L"1,3,3"},
        {"trailing comma adds no item", L"2002,", L"5,", L"2002", L"2002", L"6"},
        {"exact comparison", L"2002", L"1", L"02002", L"2002,02002", L"1,1"},
        {"unreadable count restarts", L"2002", L"x", L"2002", L"2002", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between rows: a row with null columns would otherwise start from the lists of the
        // row before it.
        DeleteAllMetrics(kMetricsAppRouterSetup);
        if (c.codes)
            SetMetricStringValue(kMetricsAppRouterSetup, L"en", c.codes);
        if (c.counts)
            SetMetricStringValue(kMetricsAppRouterSetup, L"ef", c.counts);
        RecordErrorMetric(kMetricsAppRouterSetup, c.code);
        EXPECT_EQ(text(kMetricsAppRouterSetup, L"en"), c.codesAfter);
        EXPECT_EQ(text(kMetricsAppRouterSetup, L"ef"), c.countsAfter);
        if (c.codesAfter.empty()) {
            // text() gives an empty string for a missing key and for a stored empty one alike, so
            // only the property list can show that the key was deleted.
            EXPECT_TRUE(stored(kMetricsAppRouterSetup)["en"].isNull());
        }
    }
}

TEST_F(UsageMetricsStoreTest, WANTypeAndToolStrings) {
    // The position in this array is the index passed to RecordWANTypeMetric.
    const wchar_t* names[] = {L"Unknown", L"DHCP", L"PPPoE"};
    for (std::int32_t index = 0; index < 3; ++index) {
        RecordWANTypeMetric(index);
        EXPECT_EQ(text(kMetricsAppRouterSetup, L"wt"), names[index]);
    }
    RecordWANTypeMetric(3);
    RecordWANTypeMetric(-1);
    // Indexes outside 0 to 2 are ignored, so the name from the last valid call stays.
    EXPECT_EQ(text(kMetricsAppRouterSetup, L"wt"), L"PPPoE");

    // The tool's strings carry a previous installation's identifier over.
    StoreMetricString(kMetricKeyCpuId, L"0A1B-\u00E9");
    std::wstring value;
    EXPECT_TRUE(GetMetricString(kMetricKeyCpuId, &value));
    EXPECT_EQ(value, L"0A1B-\u00E9");
    // StoreMetricString takes no application id; its values land in this application's dictionary,
    // again as UTF-8.
    EXPECT_EQ(stored(kMetricsAppLantrove)["cpuid"].asString(), "0A1B-\xC3\xA9");
    StoreMetricString(99, L"x");
    EXPECT_FALSE(GetMetricString(99, &value));
    // A size of 1 shows that the unknown key 99 left nothing behind next to "cpuid".
    EXPECT_EQ(stored(kMetricsAppLantrove).dictionaryValue().size(), 1u);
}

TEST_F(UsageMetricsStoreTest, PhasesAndPendingMark) {
    // With nothing stored, the phase reads as the start phase and no metrics are pending.
    EXPECT_EQ(GetMetricsPhase(kMetricsAppRouterSetup), kMetricsPhaseStart);
    EXPECT_FALSE(AreMetricsPending(kMetricsAppRouterSetup));
    // Sets the phase and the pending mark in one call. Both are stored as text, as the next lines
    // show.
    BeginMetricsPhase(kMetricsAppRouterSetup, kMetricsPhaseComplete);
    EXPECT_TRUE(AreMetricsPending(kMetricsAppRouterSetup));
    EXPECT_EQ(text(kMetricsAppRouterSetup, L"MetricsNeedToBeSent"), L"true");
    EXPECT_EQ(text(kMetricsAppRouterSetup, L"phase"), L"complete");
    EXPECT_EQ(GetMetricsPhase(kMetricsAppRouterSetup), kMetricsPhaseComplete);
    ClearMetricsPending(kMetricsAppRouterSetup);
    // Clearing writes "false" and keeps the key, so the entry is still there afterwards.
    EXPECT_EQ(text(kMetricsAppRouterSetup, L"MetricsNeedToBeSent"), L"false");

    for (std::int32_t phase : {kMetricsPhaseExit, kMetricsPhaseUninstall}) {
        SetMetricsPhase(kMetricsAppRouterSetup, phase);
        EXPECT_EQ(GetMetricsPhase(kMetricsAppRouterSetup), phase);
    }
    SetMetricsPhase(kMetricsAppRouterSetup, 4);
    // Phase 4 has no name, so an empty string is stored over the old phase, and that reads back as
    // the start phase.
    EXPECT_EQ(stored(kMetricsAppRouterSetup)["phase"], mac::Value(""));
    EXPECT_EQ(GetMetricsPhase(kMetricsAppRouterSetup), kMetricsPhaseStart);
    SetMetricStringValue(kMetricsAppRouterSetup, L"phase", L"Complete");
    // The comparison is exact: "Complete" with a capital is not "complete" and falls back to the
    // start phase.
    EXPECT_EQ(GetMetricsPhase(kMetricsAppRouterSetup), kMetricsPhaseStart);

    // Unknown application ids keep nothing.
    BeginMetricsPhase(3, kMetricsPhaseComplete);
    EXPECT_FALSE(AreMetricsPending(3));
    DeleteAllMetrics(kMetricsAppRouterSetup);
    // Deleting removes the application's whole dictionary and does not leave an empty one.
    EXPECT_TRUE(stored(kMetricsAppRouterSetup).isNull());
}

} // namespace
