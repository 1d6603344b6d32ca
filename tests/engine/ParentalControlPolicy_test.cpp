// The parental-control policy model: the simple form and the access grid, the address clean-up, the
// policy-name rule, name conflicts, the report's exact layout and the metrics of a policy set.

#include "engine/ParentalControlPolicy.h"

#include "engine/UsageMetrics.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ParentalControl;

// One day of the grid as its 48 "1"/"0" characters.
std::wstring row(const DevicePolicy& policy, int day) {
    // A column is half an hour, so columns 14 and 15 are the hour from 07:00 to 08:00.
    std::wstring out;
    policy.FormatRow(day, &out);
    return out;
}

// 48 columns open from start (inclusive) to end (exclusive).
std::wstring openFromTo(int start, int end) {
    // For example openFromTo(14, 42) gives 14 zeros, 28 ones and 6 zeros, which is 07:00 to 21:00.
    // Equal bounds give a fully closed row.
    std::wstring out;
    for (int i = 0; i < kScheduleColumns; ++i)
        out += start <= i && i < end ? L'1' : L'0';
    return out;
}

// The value -9 marks a number that GetSimplePolicy did not write. It differs from -1, which the
// policy itself reports for a closed day, so the tests can tell "untouched" from "closed".
struct Simple {
    bool always = false, never = false;
    int weekdayEnd = -9, weekdayStart = -9, weekendEnd = -9, weekendStart = -9, level = -9;
};

// Passes the prefilled fields as out parameters, in the engine's order of end before start, so
// whatever is left alone keeps its -9.
Simple simpleOf(const DevicePolicy& policy) {
    Simple s;
    policy.GetSimplePolicy(&s.always, &s.never, &s.weekdayEnd, &s.weekdayStart, &s.weekendEnd, &s.weekendStart,
                           &s.level);
    return s;
}

// Both constructors must give the same open grid and level; the second one adds just the name and
// the address. An open grid does not count as having a policy, as that is a separate flag.
TEST(ParentalControlPolicy, ANewPolicyIsAlwaysOpen) {
    const DevicePolicy policies[] = {DevicePolicy(), DevicePolicy(L"Study PC", L"00:16:CB:00:00:06")};
    for (const DevicePolicy& policy : policies) {
        SCOPED_TRACE(policy.GetName());
        const Simple s = simpleOf(policy);
        EXPECT_TRUE(s.always);
        EXPECT_FALSE(s.never);
        EXPECT_EQ(s.level, kContentLevelOpen);
        EXPECT_EQ(s.weekdayEnd, -9) << "times stay untouched for always";
        EXPECT_FALSE(policy.HasPolicy());
        EXPECT_EQ(policy.GetPolicyNumber(), 0u);
        for (int day = 0; day < kScheduleDays; ++day)
            EXPECT_EQ(row(policy, day), std::wstring(48, L'1'));
    }
    EXPECT_EQ(policies[1].GetGivenName(), L"Study PC");
    EXPECT_EQ(policies[1].GetMacAddress(), L"00:16:CB:00:00:06");
}

TEST(ParentalControlPolicy, SimpleFormSetsTheGridAndCategories) {
    int weekdayEnd = 0, weekdayStart = 0, weekendEnd = 0, weekendStart = 0;
    GetDefaultTimes(&weekdayEnd, &weekdayStart, &weekendEnd, &weekendStart);
    // The order is weekday end, weekday start, weekend end, weekend start. In half hours that is
    // 21:00 and 07:00 for weekdays, midnight and 07:00 for the weekend.
    ASSERT_EQ(std::vector<int>({weekdayEnd, weekdayStart, weekendEnd, weekendStart}),
              std::vector<int>({42, 14, 48, 14}));

    // Each row gives the arguments of SetSimplePolicy, the grid they must produce and what
    // GetSimplePolicy reads back from that grid. The last two differ from the input where the grid
    // cannot express it.
    struct Case {
        const char* name;
        bool always, never;
        // The end comes before the start here, while the pairs in days have the start first.
        int weekdayEnd, weekdayStart, weekendEnd, weekendStart, level;
        // Monday..Sunday as [start, end) pairs; {-1, -1} for a closed day.
        std::vector<std::pair<int, int>> days;
        // Depends on the level alone: 55 for child, 46 for teen, and none for open or an unknown
        // level.
        std::size_t categories;
        // The flags are worked out from the grid: hours of 0 to 48 for all days come back as
        // always, with the times untouched. For start 20 and end 10 the weekday times come back as
        // -1 and not as the numbers that were set.
        Simple readBack;
    } cases[] = {
        {"default times, child",
         false,
         false,
         42,
         14,
         48,
         14,
         0,
         {{14, 42}, {14, 42}, {14, 42}, {14, 42}, {14, 48}, {14, 48}, {14, 42}},
         55,
         {false, false, 42, 14, 48, 14, 0}},
        {"never, teen",
         false,
         true,
         42,
         14,
         48,
         14,
         1,
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
         46,
         {false, true, -9, -9, -9, -9, 1}},
        {"always wins over never",
         true,
         true,
         1,
         2,
         3,
         4,
         2,
         {{0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}},
         0,
         {true, false, -9, -9, -9, -9, 2}},
        {"start after end closes the weekdays",
         false,
         false,
         10,
         20,
         40,
         16,
         2,
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {20, 40}, {16, 40}, {-1, -1}},
         0,
         {false, false, -1, -1, 40, 16, 2}},
        {"unknown level keeps no categories",
         false,
         false,
         48,
         0,
         48,
         0,
         7,
         {{0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}, {0, 48}},
         0,
         {true, false, -9, -9, -9, -9, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevicePolicy policy(L"Tablet", L"00:16:CB:00:00:05");
        // With weekdays 20 to 10 and weekends 16 to 40, Monday is closed. Friday combines the
        // weekday start 20 with the weekend end 40 and is open; Sunday combines the weekend start
        // 16 with the weekday end 10 and is closed.
        policy.SetSimplePolicy(c.always, c.never, c.weekdayEnd, c.weekdayStart, c.weekendEnd, c.weekendStart, c.level);
        for (int day = 0; day < kScheduleDays; ++day) {
            // A negative start stands for a closed day and is compared with 48 zeros.
            const auto [start, end] = c.days[day];
            EXPECT_EQ(row(policy, day), start < 0 ? std::wstring(48, L'0') : openFromTo(start, end)) << "day " << day;
        }
        EXPECT_EQ(CategoriesForLevel(c.level).size(), c.categories);
        // The level is kept as given, even the unknown 7 that maps to no categories.
        EXPECT_EQ(policy.GetContentLevel(), c.level);
        const Simple s = simpleOf(policy);
        EXPECT_EQ(s.always, c.readBack.always);
        EXPECT_EQ(s.never, c.readBack.never);
        // Comparing the five numbers as vectors prints all of them on a failure. The -9 entries
        // check that times are not written for always or never.
        EXPECT_EQ(std::vector<int>({s.weekdayEnd, s.weekdayStart, s.weekendEnd, s.weekendStart, s.level}),
                  std::vector<int>({c.readBack.weekdayEnd, c.readBack.weekdayStart, c.readBack.weekendEnd,
                                    c.readBack.weekendStart, c.readBack.level}));
    }
}

TEST(ParentalControlPolicy, SundayEndsAtTheWeekdayLimitAndFridayAtTheWeekendLimit) {
    // The start-after-end case above shows the rule; this reads it with ordinary times.
    DevicePolicy policy;
    // The four times are all different, so each number read back shows where it came from: 16 is
    // the weekday start, 40 the weekday end, 18 the weekend start and 46 the weekend end.
    policy.SetSimplePolicy(false, false, 40, 16, 46, 18, 2);
    int start = 0, end = 0;
    policy.GetDayRange(kFriday, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(16, 46));
    policy.GetDayRange(kSunday, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(18, 40));
}

TEST(ParentalControlPolicy, GridRowsAndRanges) {
    DevicePolicy policy;
    // Monday and Saturday full, Wednesday closed: the simple form reads only Monday and Saturday.
    policy.SetRowRange(kWednesday, 0, 0);
    // The closed Wednesday does not show in the simple form, so reading a policy in that form and
    // setting it again would lose such a change.
    EXPECT_TRUE(simpleOf(policy).always);

    // A short text changes only its own columns; other characters than "1" close a column.
    policy.ParseRow(kTuesday, L"0101x10 01");
    // The ten characters become 0101010001, with "x" and the space read as 0. The other 38 columns
    // stay open from the default.
    EXPECT_EQ(row(policy, kTuesday), L"0101010001" + std::wstring(38, L'1'));
    // A longer text stops at 48 columns; empty and null texts change nothing.
    policy.ParseRow(kThursday, (std::wstring(48, L'0') + L"1111").c_str());
    // The four ones past the end are dropped; they neither wrap around nor spill into the next
    // day.
    EXPECT_EQ(row(policy, kThursday), std::wstring(48, L'0'));
    policy.ParseRow(kThursday, L"");
    policy.ParseRow(kThursday, nullptr);
    EXPECT_EQ(row(policy, kThursday), std::wstring(48, L'0'));

    // A range runs from the first open column to just after the last one, and gaps between them
    // are not reported. Tuesday starts with 0101010001 and is open to the end, which gives 1 and
    // 48. A closed day and a day outside 0 to 6 both give -1 and -1.
    struct Case {
        int day;
        int start, end;
    } ranges[] = {{kMonday, 0, 48},    {kTuesday, 1, 48}, {kWednesday, -1, -1},
                  {kThursday, -1, -1}, {7, -1, -1},       {-1, -1, -1}};
    for (const auto& c : ranges) {
        // Filled with 5 so that the -1 results must have been written by the call.
        int start = 5, end = 5;
        policy.GetDayRange(c.day, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end)) << "day " << c.day;
    }

    // Days outside the week are ignored by every row operation.
    policy.SetRowRange(7, 0, 48);
    policy.ParseRow(-1, L"0");
    // The old text shows that FormatRow empties its output for a day outside the week instead of
    // leaving it as it was.
    std::wstring out = L"stale";
    policy.FormatRow(7, &out);
    EXPECT_EQ(out, L"");
}

// A reset puts back the grid and the content level and nothing else. The policy flag stays set as
// well, so the entry still counts as having a policy afterwards.
TEST(ParentalControlPolicy, ResetKeepsNamesAddressAndLists) {
    DevicePolicy policy(L"Kids Tablet", L"00:16:CB:00:00:05");
    policy.SetHasPolicy(true);
    policy.SetBlockedUrls({L"games.example", L"chat.example"});
    // Moves both the grid and the level away from their defaults; otherwise the reset would have
    // nothing to change.
    policy.SetSimplePolicy(false, true, 0, 0, 0, 0, kContentLevelChild);
    policy.ResetToDefaults();
    EXPECT_TRUE(simpleOf(policy).always);
    EXPECT_EQ(policy.GetContentLevel(), kContentLevelOpen);
    EXPECT_TRUE(policy.HasPolicy());
    EXPECT_EQ(policy.GetName(), L"Kids Tablet");
    EXPECT_EQ(policy.GetMacAddress(), L"00:16:CB:00:00:05");
    // GetBlockedUrls replaces what the vector held and keeps the order in which the addresses were
    // set.
    std::vector<std::wstring> urls{L"stale"};
    policy.GetBlockedUrls(&urls);
    EXPECT_EQ(urls, std::vector<std::wstring>({L"games.example", L"chat.example"}));
    EXPECT_EQ(policy.GetBlockedUrlCount(), 2u);

    // A copy owns its own lists.
    DevicePolicy copy = policy;
    // Changing the copy must leave the original's count of 2 and its name alone, which would fail
    // if the two shared their data.
    copy.SetBlockedUrls({});
    copy.SetName(L"Other");
    EXPECT_EQ(policy.GetBlockedUrlCount(), 2u);
    EXPECT_EQ(policy.GetName(), L"Kids Tablet");
    EXPECT_EQ(copy.GetGivenName(), L"Other");
}

TEST(ParentalControlPolicy, NormalizeUrl) {
    struct Case {
        const wchar_t* in;
        // When the result is too long, the end is replaced by ".com" so that the whole fits. For a
        // limit of 10 the first 6 characters are kept, giving "abcdef.com"; for 4 nothing is left
        // but ".com".
        int max;
        const wchar_t* out;
    } cases[] = {
        {L"..example..", 64, L"example.com"},
        {L"www.com", 64, L"www.com"},
        {L"www.www.example.org", 64, L"example.org"},
        {L"www.www.com", 64, L"www.com"},
        {L"...", 64, L""},
        {L"", 64, L""},
        {L"news.example.org", 64, L"news.example.org"},
        {L"abcdefghijk.mnopq", 10, L"abcdef.com"}, // 17 characters with a dot, limit 10
        {L"abcdef.com", 10, L"abcdef.com"},        // exactly at the limit
        {L"abcdefgh.org", 4, L".com"},
        // A limit below the length of ".com" cuts to what fits, never below nothing.
        {L"abcdefgh.org", 3, L"abc"},
        {L"abcdefgh.org", 0, L""},
        {L"abcdefgh.org", -5, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << testing::PrintToString(std::wstring(c.in)) << " max " << c.max);
        // Starts with other text, so the rows expecting an empty result show that the output is
        // really cleared. Null input further down is different and leaves the output untouched.
        std::wstring out = L"stale";
        NormalizeUrl(c.in, &out, c.max);
        EXPECT_EQ(out, c.out);
    }
    std::wstring out = L"kept";
    NormalizeUrl(nullptr, &out, 64);
    EXPECT_EQ(out, L"kept");
}

TEST(ParentalControlPolicy, NormalizeUrlListLowerCasesAndDropsRepeatsAndEmpties) {
    // After clean-up the entries are example.com, games.example, games.example, an empty text and
    // example.com. The second and third differ only in case, and the fifth repeats the first, so
    // two remain.
    const std::vector<std::wstring> in = {L"..WWW.Example..", L"Games.Example", L"games.EXAMPLE", L"....",
                                          L"example.com"};
    // Results are added behind what the list already holds, so a caller that wants a fresh list
    // has to empty it first.
    std::vector<std::wstring> out = {L"kept.example"};
    NormalizeUrlList(&in, &out, 64);
    EXPECT_EQ(out, std::vector<std::wstring>({L"kept.example", L"example.com", L"games.example"}));
    // A null on either side makes the call do nothing; the size is still 3 afterwards.
    NormalizeUrlList(nullptr, &out, 64);
    NormalizeUrlList(&in, nullptr, 64);
    EXPECT_EQ(out.size(), 3u);

    std::wstring lower;
    ToLowerAscii(L"AbZ\u00C9x-1", &lower);
    // Only A to Z change. The accented capital stays, as do the digit and the hyphen.
    EXPECT_EQ(lower, L"abz\u00C9x-1");
}

// A valid text has 4 to 32 characters, and both limits are tested from each side. Letters outside
// ASCII are allowed, while underscore and space are not; "ab_c" and "ab c" have four characters,
// so they fail for their content and not for their length.
TEST(ParentalControlPolicy, PolicyText) {
    struct Case {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"abc", false},
        {L"abcd", true},
        {L"abcdefghijklmnopqrstuvwxyz012345", true},   // 32
        {L"abcdefghijklmnopqrstuvwxyz0123456", false}, // 33
        {L"ab_c", false},
        {L"ab c", false},
        {L"\u00C9t\u00E9s", true},
        {L"Kids1", true},
        {L"", false},
        {nullptr, false},
    };
    // Null is replaced for the message alone, because a std::wstring must not be built from a null
    // pointer. The function under test still receives the null.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidPolicyText(c.text), c.valid)
            << testing::PrintToString(std::wstring(c.text ? c.text : L"(null)"));
}

// Two entries conflict when their names are equal, case included, and at least one of them has no
// policy. Two policies under the same name are fine, and two empty names count as equal.
TEST(ParentalControlPolicy, NameConflicts) {
    const auto entry = [](const wchar_t* name, bool hasPolicy) {
        DevicePolicy policy(name, L"");
        policy.SetHasPolicy(hasPolicy);
        return policy;
    };
    struct Case {
        const char* name;
        std::vector<DevicePolicy> entries;
        bool conflict;
    } cases[] = {
        {"empty map", {}, false},
        {"one entry", {entry(L"Tablet", false)}, false},
        {"same name, one without policy", {entry(L"Tablet", true), entry(L"Tablet", false)}, true},
        {"same name, both with policy", {entry(L"Tablet", true), entry(L"Tablet", true)}, false},
        {"two unnamed without policy", {entry(L"", false), entry(L"", false)}, true},
        {"names differ only in case", {entry(L"Tablet", false), entry(L"tablet", false)}, false},
        {"conflict among later entries", {entry(L"A", true), entry(L"B", true), entry(L"B", false)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is keyed by address, so entries with the same name can stand side by side in it.
        DevicePolicyMap map;
        // Numbers the addresses so that each entry has its own key; emplace would silently drop an
        // entry whose key is already there. The one-digit ending is enough for ten entries.
        int n = 0;
        for (const auto& e : c.entries)
            map.emplace(L"00:00:00:00:00:0" + std::to_wstring(n++), e);
        EXPECT_EQ(HasNameConflict(map), c.conflict);
    }
}

TEST(ParentalControlPolicy, ReportLayout) {
    // One cell per hour, made of its two half-hour columns, 24 in all. The last cell is also
    // followed by a separator and a space.
    const std::wstring full = L"11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | "
                              L"11 | 11 | 11 | 11 | 11 | 11 | 11 | ";
    const std::wstring header = L"ParentalControl::DevicePolicy::LogSettings() : The policy settings for Study PC "
                                L"(00:16:CB:00:00:06):\r\n"
                                L"                  [Time policy]\r\n"
                                L"                              |  0 |  1 |  2 |  3 |  4 |  5 |  6 |  7 |  8 |  9 | "
                                L"10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 18 | 19 | 20 | 21 | 22 | 23 |\r\n";
    // Day rows carry no day name, just this indent, which puts the cells under the hour numbers of
    // the header.
    const std::wstring pad(32, L' ');

    DevicePolicy open(L"Study PC", L"00:16:CB:00:00:06");
    std::wstring report = L"before\r\n";
    // The report is appended to the text already there, and the same string comes back by
    // reference so that calls can be chained.
    EXPECT_EQ(&open.LogSettings(&report), &report);
    std::wstring expected = L"before\r\n" + header;
    for (int day = 0; day < 7; ++day)
        expected += pad + full + L"\r\n";
    expected += L"                  [URL policy]\r\n"
                L"                  [Content policy]\r\n"
                L"                      [open]}\r\n";
    EXPECT_EQ(report, expected);

    // Limited hours (Monday 07:00-21:00 shown), addresses one per line, the level names.
    DevicePolicy limited(L"Study PC", L"00:16:CB:00:00:06");
    limited.SetSimplePolicy(false, false, 42, 14, 48, 14, kContentLevelChild);
    limited.SetBlockedUrls({L"video.example", L"chat.example"});
    report.clear();
    limited.LogSettings(&report);
    // Columns 14 to 41 are open, which fills the cells of hours 7 to 20. Hour 21 starts at column
    // 42, the exclusive end, and is closed.
    const std::wstring monday = L"00 | 00 | 00 | 00 | 00 | 00 | 00 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | "
                                L"11 | 11 | 11 | 11 | 00 | 00 | 00 | ";
    EXPECT_EQ(report.substr(0, header.size()), header);
    // The rest of the report is compared in pieces. Monday's row begins right after the header,
    // and the added 2 covers its \r\n.
    EXPECT_EQ(report.substr(header.size(), pad.size() + monday.size() + 2), pad + monday + L"\r\n");
    const std::wstring tail = L"                  [URL policy]\r\n"
                              L"                      video.example\r\n"
                              L"                      chat.example\r\n"
                              L"                  [Content policy]\r\n"
                              L"                      [child]}\r\n";
    // Without this a report shorter than the tail would make the unsigned subtraction below wrap
    // around.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);

    // The child level was read above. A level outside the known three is still reported, with a
    // text that marks it as an error, and does not break off the report.
    struct Level {
        int level;
        const wchar_t* text;
    } levels[] = {{1, L"[teen]}\r\n"}, {2, L"[open]}\r\n"}, {3, L"[unknown THIS IS AN ERROR]}\r\n"}};
    for (const auto& l : levels) {
        DevicePolicy policy;
        // With always set, the four zero times have no effect.
        policy.SetSimplePolicy(true, false, 0, 0, 0, 0, l.level);
        report.clear();
        policy.LogSettings(&report);
        // The level line is the last one, so looking at the end is enough; the 22 spaces are its
        // indent.
        EXPECT_TRUE(report.ends_with(std::wstring(22, L' ') + l.text)) << l.level;
    }
}

class PolicyMetrics : public ::testing::Test {
protected:
    PolicyMetrics() {
        // root_ is declared further down, but members are initialised before the constructor body
        // runs, so it can already be used here.
        std::filesystem::create_directories(root_.host("/Library/Application Support/Tarvolk/Tarvolk Rurarud"));
    }
    testsupport::TempRoot root_;
};

// Four of the five entries have a policy, which gives pc1 its 4. The fifth has closed hours, the
// child level and three addresses, so counting it by mistake would change the totals.
TEST_F(PolicyMetrics, CountsOnlyEntriesWithAPolicy) {
    DevicePolicyMap map;
    // The four times are the same for all entries and matter just where neither always nor never
    // is set, as for addresses ending in 01 and 04.
    const auto add = [&](const wchar_t* mac, bool hasPolicy, bool always, bool never, int level,
                         std::vector<std::wstring> urls) {
        DevicePolicy policy(L"Device", mac);
        policy.SetHasPolicy(hasPolicy);
        policy.SetSimplePolicy(always, never, 42, 14, 48, 14, level);
        policy.SetBlockedUrls(urls);
        // Stored under the address, so a repeated address would replace the earlier entry and
        // lower the counts.
        map[mac] = policy;
    };
    add(L"00:00:00:00:00:01", true, false, false, kContentLevelChild, {L"a.example", L"b.example"});
    add(L"00:00:00:00:00:02", true, false, true, kContentLevelTeen, {L"c.example"});
    add(L"00:00:00:00:00:03", true, true, false, kContentLevelOpen, {});
    add(L"00:00:00:00:00:04", true, false, false, kContentLevelTeen, {});
    add(L"00:00:00:00:00:05", false, false, true, kContentLevelChild, {L"d.example", L"e.example", L"f.example"});

    // Zeros are written too: stale values from an earlier set must not survive.
    SetMetricIntValue(kMetricsAppLantrove, L"pc2", 99);
    struct Expect {
        const wchar_t* key;
        std::int32_t value;
    } expected[] = {{L"pc1", 4}, {L"pc2", 1}, {L"pc3", 2}, {L"pc4", 1}, {L"pc5", 1}, {L"pc6", 2}, {L"pc7", 3}};
    RecordPolicyMetrics(map);
    for (const auto& e : expected) {
        // No count can be -1, so a value that was not read cannot pass for a stored one.
        std::int32_t value = -1;
        EXPECT_TRUE(GetMetricIntValue(kMetricsAppLantrove, e.key, &value));
        EXPECT_EQ(value, e.value) << testing::PrintToString(std::wstring(e.key));
    }
    // An empty map still writes all seven keys. Reading them succeeds and gives 0, where skipping
    // the writes would leave the counts of the first call.
    RecordPolicyMetrics({});
    for (const auto& e : expected) {
        std::int32_t value = -1;
        EXPECT_TRUE(GetMetricIntValue(kMetricsAppLantrove, e.key, &value));
        EXPECT_EQ(value, 0) << testing::PrintToString(std::wstring(e.key));
    }
}

} // namespace
