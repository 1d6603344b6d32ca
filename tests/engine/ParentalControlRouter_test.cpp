// The router side of the parental controls: router policies to and from the model, the policy map read
// from a router, the requests built back and their change flags, the record comparisons, and the calls
// the router client makes, against the router simulator's parental-control scenario.

#include "engine/ParentalControlRouter.h"

#include "EngineWorld.h"
#include "engine/UsageMetrics.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace enginetest;
using namespace ParentalControl;
namespace Vadrel = Zek::Zorva_Vadrel;
namespace HotSpot = Zek::Zorva_HotSpot;

constexpr const char* kPassword = "correct horse"; // the configured router's administrator password
// The three addresses sort in this order as text, and DevicePolicyMap is walked in key order, so
// tests that list keys or number new policies expect kRobin, then kTablet, then kStudy.
constexpr const wchar_t* kRobin = L"00:16:CB:00:00:01";
constexpr const wchar_t* kTablet = L"00:16:CB:00:00:05";
constexpr const wchar_t* kStudy = L"00:16:CB:00:00:06";

// The range is half open: start is the first '1' and end the first '0' after it. With 48 columns,
// two per hour, (14, 42) gives 14 zeros, 28 ones and 6 zeros, so the day is open from 7:00 to
// 21:00. The result has kScheduleColumns characters whatever the range.
std::wstring scheduleOpenFromTo(int start, int end) {
    std::wstring out;
    for (int i = 0; i < kScheduleColumns; ++i)
        out += start <= i && i < end ? L'1' : L'0';
    return out;
}

// Copies the items into a vector, in list order, so that the tests can compare and count them with
// plain gtest checks.
std::vector<std::wstring> strings(const Vadrel::StringArray& array) {
    std::vector<std::wstring> out;
    for (auto it = array.Begin(); it != array.End(); ++it)
        out.push_back(it.ValueW());
    return out;
}

std::vector<std::int32_t> ints(const Vadrel::IntArray& array) {
    std::vector<std::int32_t> out;
    for (auto it = array.Begin(); it != array.End(); ++it)
        out.push_back(*it);
    return out;
}

// Keeps the order of the list, so a test that compares the result checks both which numbers are
// used and where each policy stands.
std::vector<std::int32_t> numbers(const Vadrel::AccessPolicyArray& list) {
    std::vector<std::int32_t> out;
    for (auto it = list.Begin(); it != list.End(); ++it)
        out.push_back((*it).GetAccessPolicyNumber());
    return out;
}

// The keys come out in map order. Comparing them with a full vector therefore also proves that no
// further device is in the map.
std::vector<std::wstring> keys(const DevicePolicyMap& map) {
    std::vector<std::wstring> out;
    for (const auto& [key, policy] : map)
        out.push_back(key);
    return out;
}

// A router policy held in memory.
struct RouterPolicy {
    Vadrel::AccessPolicyArray list; // owns the record
    // This initializer calls list.Append(), and members are built in the order they are declared,
    // so list has to stay above policy. Swapping the two would append to a list that does not
    // exist yet.
    Vadrel::AccessPolicy policy = list.Append();
};

// Policy is passed by value, yet the setters reach the record in the caller's list: an
// AccessPolicy is a handle and not a copy. That is why callers can pass list.Append() directly and
// read the result from the list afterwards. Calling it twice on one record would add to its
// device, address, keyword and category lists.
void fillPolicy(Vadrel::AccessPolicy policy, std::int32_t number, const wchar_t* name, int status,
                std::vector<const wchar_t*> devices, std::vector<std::int32_t> categories,
                std::vector<const wchar_t*> keywords = {}) {
    policy.SetAccessPolicyNumber(number);
    policy.SetPolicyNameW(name);
    policy.SetStatus(status);
    Vadrel::DeviceArray applied = policy.GetAppliedDeviceList();
    for (const wchar_t* mac : devices) {
        // The MAC address is the one member set on the new device; its other members stay as
        // Append() left them.
        Zek::MACAddress address;
        address.ParseW(mac);
        applied.Append().SetMacAddress(address);
    }
    Vadrel::AccessSchedule schedule = policy.GetAccessSchedule();
    // The five weekdays share one row, so their setters are called through member pointers.
    // Saturday and Sunday get rows of their own below, which lets a test notice when the weekend
    // is mixed up with a weekday or with each other.
    for (auto set : {&Vadrel::AccessSchedule::SetMondayW, &Vadrel::AccessSchedule::SetTuesdayW,
                     &Vadrel::AccessSchedule::SetWednesdayW, &Vadrel::AccessSchedule::SetThursdayW,
                     &Vadrel::AccessSchedule::SetFridayW})
        (schedule.*set)(scheduleOpenFromTo(14, 42).c_str());
    schedule.SetSaturdayW(scheduleOpenFromTo(16, 48).c_str());
    schedule.SetSundayW(scheduleOpenFromTo(0, 10).c_str());
    policy.GetBlockedURL().AppendW(L"games.example");
    for (const wchar_t* keyword : keywords)
        policy.GetBlockedKeyword().AppendW(keyword);
    Vadrel::IntArray list = policy.GetBlockedCategory();
    for (std::int32_t category : categories)
        list.Append(category);
}

// Returns a copy of the level's categories, so a test can swap, drop or add numbers without
// touching the engine's own list.
std::vector<std::int32_t> levelList(int level) {
    const auto span = CategoriesForLevel(level);
    return {span.begin(), span.end()};
}

// A level is recognised when the router's list equals the level's list number for number. Any
// other list reads as kContentLevelOpen, but the entry still remembers the numbers themselves, so
// writing it back does not replace a list made elsewhere.
TEST(ParentalControlRecords, ContentLevelOnlyFromAnExactList) {
    std::vector<std::int32_t> reordered = levelList(kContentLevelTeen);
    // The same numbers in another order must not count as the teen level. This fails if the match
    // is ever done on sets or sorted lists.
    std::swap(reordered[0], reordered[1]);
    std::vector<std::int32_t> partial = levelList(kContentLevelChild);
    partial.pop_back();
    struct Case {
        const char* name;
        std::vector<std::int32_t> categories;
        int level;
    } cases[] = {
        {"child", levelList(kContentLevelChild), kContentLevelChild},
        {"teen", levelList(kContentLevelTeen), kContentLevelTeen},
        {"teen reordered", reordered, kContentLevelOpen},
        {"child without its last", partial, kContentLevelOpen},
        {"none", {}, kContentLevelOpen},
        {"child and more",
         [] {
             // The level's whole list with one number more behind it. A check that compares just
             // as many numbers as the level has would wrongly accept it.
             auto l = levelList(0);
             l.push_back(90);
             return l;
         }(),
         kContentLevelOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouterPolicy router;
        fillPolicy(router.policy, 7, L"Tablet", Zek_Vadrel_PolicyStatus_Enabled, {kTablet}, c.categories);
        DevicePolicy entry(L"Kids Tablet", kTablet);
        entry.FromAccessPolicy(router.policy);
        EXPECT_EQ(entry.GetContentLevel(), c.level);
        // Whatever the level, the router's own list goes back as it came.
        RouterPolicy back;
        ASSERT_TRUE(entry.ToAccessPolicy(&back.policy, 32, true));
        EXPECT_EQ(ints(back.policy.GetBlockedCategory()), c.categories);
        // False as the last argument stands for a router without category support: the blocked
        // categories are then left out even when the entry holds a full list.
        RouterPolicy without;
        ASSERT_TRUE(entry.ToAccessPolicy(&without.policy, 32, false));
        EXPECT_EQ(without.policy.GetBlockedCategory().Size(), 0);
    }
}

// Reads a router policy into an entry and writes it to an empty record, which must then equal the
// first one. Status and keywords matter most here, since a disabled policy must not come back
// enabled and its keywords must not get lost on the way.
TEST(ParentalControlRecords, APolicyGoesBackAsItCame) {
    struct Case {
        const char* name;
        int status;
        std::vector<const wchar_t*> keywords;
    } cases[] = {
        {"enabled, no keywords", Zek_Vadrel_PolicyStatus_Enabled, {}},
        {"disabled with keywords", Zek_Vadrel_PolicyStatus_Disabled, {L"poker", L"casino"}},
        {"enabled with keywords", Zek_Vadrel_PolicyStatus_Enabled, {L"casino"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouterPolicy router;
        fillPolicy(router.policy, 5, L"KidsTablet", c.status, {kTablet}, levelList(1), c.keywords);
        DevicePolicy entry(L"Kids Tablet", kTablet);
        entry.FromAccessPolicy(router.policy);
        EXPECT_TRUE(entry.HasPolicy());
        EXPECT_EQ(entry.GetPolicyNumber(), 5u);
        // The two names are kept apart: GetName() is the policy's name on the router, while
        // GetGivenName() is still the name the entry was made with.
        EXPECT_EQ(entry.GetName(), L"KidsTablet");
        EXPECT_EQ(entry.GetGivenName(), L"Kids Tablet");
        EXPECT_EQ(entry.GetMacAddress(), kTablet);

        RouterPolicy back;
        // EqualPolicies() compares the numbers too, and ToAccessPolicy() leaves numbering to its
        // caller, so the target gets its number beforehand.
        back.policy.SetAccessPolicyNumber(5);
        ASSERT_TRUE(entry.ToAccessPolicy(&back.policy, 32, true));
        EXPECT_TRUE(EqualPolicies(back.policy, router.policy));
        EXPECT_EQ(back.policy.GetStatus(), c.status);
        EXPECT_EQ(strings(back.policy.GetBlockedKeyword()).size(), c.keywords.size());
    }
}

// Follows the day strings into the grid and out again. The days have different rows, so a shifted
// or swapped day shows up as a wrong row.
TEST(ParentalControlRecords, ScheduleDaysMapToGridRows) {
    RouterPolicy router;
    fillPolicy(router.policy, 5, L"Tablet", Zek_Vadrel_PolicyStatus_Enabled, {kTablet}, {});
    // A short Tuesday changes only its first columns; an empty Wednesday leaves the whole row.
    router.policy.GetAccessSchedule().SetTuesdayW(L"0000");
    router.policy.GetAccessSchedule().SetWednesdayW(L"");
    DevicePolicy entry(L"Tablet", kTablet);
    entry.FromAccessPolicy(router.policy);
    // A new entry starts fully open. The four zeros of Tuesday therefore close columns 0 to 3 and
    // leave 4 to 47 open, which is scheduleOpenFromTo(4, 48), while the empty Wednesday closes
    // nothing and stays (0, 48).
    const struct {
        int day;
        std::wstring row;
    } rows[] = {
        {kMonday, scheduleOpenFromTo(14, 42)},   {kTuesday, scheduleOpenFromTo(4, 48)},
        {kWednesday, scheduleOpenFromTo(0, 48)}, {kSaturday, scheduleOpenFromTo(16, 48)},
        {kSunday, scheduleOpenFromTo(0, 10)},
    };
    for (const auto& r : rows) {
        std::wstring row;
        entry.FormatRow(r.day, &row);
        EXPECT_EQ(row, r.row) << "day " << r.day;
    }
    RouterPolicy back;
    ASSERT_TRUE(entry.ToAccessPolicy(&back.policy, 0, false));
    // Rows go back at full width: the four characters that came in for Tuesday leave as 48, with
    // the columns the router had not mentioned written as open.
    const Vadrel::AccessSchedule schedule = back.policy.GetAccessSchedule();
    EXPECT_EQ(schedule.GetSundayW(), scheduleOpenFromTo(0, 10));
    EXPECT_EQ(schedule.GetMondayW(), scheduleOpenFromTo(14, 42));
    EXPECT_EQ(schedule.GetTuesdayW(), scheduleOpenFromTo(4, 48));
    EXPECT_EQ(schedule.GetSaturdayW(), scheduleOpenFromTo(16, 48));
}

// The name is cut to the router's limit when the limit is above zero. The name here has 17
// characters, so 8 keeps "SafeStud", while 17 is the edge case that must cut nothing.
TEST(ParentalControlRecords, PolicyNameLimitAndDeviceAddress) {
    struct Case {
        int maxNameLength;
        const wchar_t* name;
    } cases[] = {
        {32, L"SafeStudyComputer"}, {8, L"SafeStud"},
        {17, L"SafeStudyComputer"}, {0, L"SafeStudyComputer"}, // no limit reported: the name is kept
        {-1, L"SafeStudyComputer"},                            // nor below nothing
    };
    // This entry was never read from a router and has had no SetHasPolicy() call. ToAccessPolicy()
    // converts it all the same, so choosing which entries become policies is up to the caller.
    DevicePolicy entry(L"SafeStudyComputer", kStudy);
    for (const auto& c : cases) {
        RouterPolicy back;
        ASSERT_TRUE(entry.ToAccessPolicy(&back.policy, c.maxNameLength, true));
        EXPECT_EQ(back.policy.GetPolicyNameW(), c.name) << c.maxNameLength;
        const Vadrel::DeviceArray devices = back.policy.GetAppliedDeviceList();
        ASSERT_EQ(devices.Size(), 1);
        EXPECT_EQ((*devices.Begin()).GetMacAddress().ToStringW(), kStudy);
        EXPECT_TRUE((*devices.Begin()).GetIPAddress().IsBlank());
    }
    // An entry whose address is no MAC address never becomes a router policy.
    for (const wchar_t* address : {L"", L"tablet", L"00:16:CB"}) {
        RouterPolicy back;
        // A marker to show that the address is checked before anything is written. A refused entry
        // must leave the name and the device list of the target as they were.
        back.policy.SetPolicyNameW(L"untouched");
        EXPECT_FALSE(DevicePolicy(L"Tablet", address).ToAccessPolicy(&back.policy, 32, true));
        EXPECT_EQ(back.policy.GetPolicyNameW(), L"untouched");
        EXPECT_EQ(back.policy.GetAppliedDeviceList().Size(), 0);
    }
}

// One router policy may apply to several devices, whereas the map has one entry per device. Policy
// 5 names two devices and so makes two entries, of which kStudy's is then replaced by policy 6.
TEST(ParentalControlRecords, ListsFromOnePolicyKeepTheirDevice) {
    Vadrel::AccessPolicyArray list;
    fillPolicy(list.Append(), 5, L"First", Zek_Vadrel_PolicyStatus_Enabled, {kTablet, kStudy}, {});
    fillPolicy(list.Append(), 6, L"Second", Zek_Vadrel_PolicyStatus_Disabled, {kStudy}, {});
    DevicePolicyMap map;
    // An entry from an earlier read. It has to be gone afterwards, since ReadPoliciesFromList()
    // replaces the content of the map and does not add to it.
    map[L"stale"] = DevicePolicy();
    ReadPoliciesFromList(list, &map);
    ASSERT_EQ(keys(map), std::vector<std::wstring>({kTablet, kStudy}));
    EXPECT_EQ(map[kTablet].GetName(), L"First");
    EXPECT_EQ(map[kStudy].GetName(), L"Second"); // the later policy wins
    EXPECT_EQ(map[kStudy].GetPolicyNumber(), 6u);
    for (const auto& [key, entry] : map) {
        // Filed under its device, and written back for that device.
        EXPECT_EQ(entry.GetMacAddress(), key);
        RouterPolicy back;
        ASSERT_TRUE(entry.ToAccessPolicy(&back.policy, 32, false));
        // Policy 5 was read with two devices, but an entry made from it must write its own address
        // first. Otherwise a policy edited for one device would be sent for another.
        EXPECT_EQ((*back.policy.GetAppliedDeviceList().Begin()).GetMacAddress().ToStringW(), key);
    }
}

// The lists are compared as collections where order is free but repeats count. The router may
// return items in another order, and that alone must not look like a change to be sent.
TEST(ParentalControlRecords, ListComparisonsMatchItemsWhateverTheirOrder) {
    const auto stringsOf = [](std::vector<const wchar_t*> items) {
        auto array = std::make_unique<Vadrel::StringArray>();
        for (const wchar_t* item : items)
            array->AppendW(item);
        return array;
    };
    struct StringCase {
        std::vector<const wchar_t*> a, b;
        bool equal;
    } stringCases[] = {
        {{L"a", L"b"}, {L"b", L"a"}, true},
        {{L"a", L"a"}, {L"a", L"b"}, false},
        {{L"a", L"b"}, {L"a", L"a"}, false},
        {{L"a"}, {L"a", L"a"}, false},
        {{}, {}, true},
        {{L"ab"}, {L"a"}, false},
        {{L"caf\u00E9"}, {L"caf\u00E9"}, true},
    };
    for (const auto& c : stringCases) {
        EXPECT_EQ(EqualStringLists(*stringsOf(c.a), *stringsOf(c.b)), c.equal);
        // Repeated with the lists swapped, because a comparison that looks from one side only
        // could be right in one direction and wrong in the other.
        EXPECT_EQ(EqualStringLists(*stringsOf(c.b), *stringsOf(c.a)), c.equal);
    }
    Vadrel::IntArray one, two;
    for (int n : {3, 1, 3})
        one.Append(n);
    for (int n : {1, 3, 3})
        two.Append(n);
    EXPECT_TRUE(EqualCategoryLists(one, two));
    // Now the second list has four numbers against three. Everything in the first is still found
    // in the second, so the difference in length has to decide.
    two.Append(4);
    EXPECT_FALSE(EqualCategoryLists(one, two));

    HotSpot::DeviceInfoArray infosA, infosB;
    const auto info = [](HotSpot::DeviceInfoArray& array, const wchar_t* mac, const wchar_t* name) {
        HotSpot::DeviceInfo item = array.Append();
        Zek::MACAddress address;
        address.ParseW(mac);
        item.SetMACAddress(address);
        item.SetFriendlyNameW(name);
    };
    info(infosA, kTablet, L"Tablet");
    info(infosA, kStudy, L"Study");
    info(infosB, L"00:16:cb:00:00:06", L"Study"); // the address, not its spelling
    info(infosB, kTablet, L"Tablet");
    EXPECT_TRUE(EqualDeviceInfoLists(infosA, infosB));
    // Unlike addresses, friendly names are compared with their case: "Robin" and "robin" at the
    // same address make the lists differ.
    info(infosA, kRobin, L"Robin");
    info(infosB, kRobin, L"robin");
    EXPECT_FALSE(EqualDeviceInfoLists(infosA, infosB));

    // A blank address and a default-built one count as the same, so two devices without an address
    // do not look changed.
    EXPECT_TRUE(SameMacAddress(Zek::MACAddress::Blank(), Zek::MACAddress()));

    // Policies: equal copies, then one member changed at a time.
    const std::vector<std::pair<const char*, std::function<void(Vadrel::AccessPolicy)>>> changes = {
        {"number", [](Vadrel::AccessPolicy p) { p.SetAccessPolicyNumber(9); }},
        {"name", [](Vadrel::AccessPolicy p) { p.SetPolicyNameW(L"tablet"); }},
        {"status", [](Vadrel::AccessPolicy p) { p.SetStatus(Zek_Vadrel_PolicyStatus_Disabled); }},
        {"device", [](Vadrel::AccessPolicy p) { p.GetAppliedDeviceList().Append(); }},
        {"schedule", [](Vadrel::AccessPolicy p) { p.GetAccessSchedule().SetThursdayW(L"1"); }},
        {"address", [](Vadrel::AccessPolicy p) { p.GetBlockedURL().AppendW(L"x.example"); }},
        {"keyword", [](Vadrel::AccessPolicy p) { p.GetBlockedKeyword().AppendW(L"x"); }},
        {"category", [](Vadrel::AccessPolicy p) { p.GetBlockedCategory().Append(1); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The two lists hold the same policies in opposite order, with the categories 1 and 3
        // swapped as well. They are first checked to be equal, so the later difference can come
        // from nothing but the one change.
        Vadrel::AccessPolicyArray a, b;
        fillPolicy(a.Append(), 5, L"Tablet", Zek_Vadrel_PolicyStatus_Enabled, {kTablet}, {1, 3});
        fillPolicy(a.Append(), 6, L"Study", Zek_Vadrel_PolicyStatus_Enabled, {kStudy}, {});
        fillPolicy(b.Append(), 6, L"Study", Zek_Vadrel_PolicyStatus_Enabled, {kStudy}, {});
        fillPolicy(b.Append(), 5, L"Tablet", Zek_Vadrel_PolicyStatus_Enabled, {kTablet}, {3, 1});
        EXPECT_TRUE(EqualPolicyLists(a, b));
        change(*b.Begin());
        EXPECT_FALSE(EqualPolicyLists(a, b));
    }
}

// ---- against the simulated router

TEST(ParentalControlLocale, OnlyTheFourExactLanguagesHaveTheirOwnLocale) {
    // The whole number decides, not its language part. 2055 and 1031 share the value 7 in their
    // low ten bits, and 3084 and 1036 share 12, yet 2055 and 3084 fall back to en_US, as does 0.
    struct Case {
        unsigned lcid;
        int locale;
    } cases[] = {
        {1031, Zek_Vadrel_Locale_de_DE}, {1034, Zek_Vadrel_Locale_es_ES}, {1036, Zek_Vadrel_Locale_fr_FR},
        {1040, Zek_Vadrel_Locale_it_IT}, {1033, Zek_Vadrel_Locale_en_US}, {2055, Zek_Vadrel_Locale_en_US},
        {3084, Zek_Vadrel_Locale_en_US}, {0, Zek_Vadrel_Locale_en_US},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParentalControl::LocaleForLcid(c.lcid), c.locale) << c.lcid;
}

class ContentFiltering : public EngineWorld {};

// Content filtering needs two things from one answer: the result must be OK and the router must
// accept at least one category. A limit of 0, a refusal, a REBOOT result or a missing method all
// mean that it is not supported.
TEST_F(ContentFiltering, TheRouterMustAnswerOKAndTakeCategories) {
    const auto categories = [](int max) {
        return mac::Value::dictionary(
            {{"Parental",
              mac::Value::dictionary({{"Capabilities", mac::Value::dictionary({{"MaxBlockedCategoryArray", max}})}})}});
    };
    // Prepares a single canned answer for the capabilities call. It sets nothing but the result,
    // so the test shows that the result counts by itself.
    const auto answer = [](const char* result) {
        return mac::Value::dictionary(
            {{"Sequences",
              mac::Value::dictionary({{"GetPolicySettingsCapabilities",
                                       mac::Value::array({mac::Value::dictionary({{"Result", result}})})}})}});
    };
    struct Case {
        const char* name;
        mac::Value overrides;
        bool supported;
    } cases[] = {
        {"categories", categories(8), true},
        {"no categories", categories(0), false},
        {"answered REBOOT", answer("REBOOT"), false},
        {"answered ERROR", answer("ERROR"), false},
        {"no parental controls",
         mac::Value::dictionary({{"Unlisted", mac::Value::array({"GetPolicySettingsCapabilities"})}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The former case's router is removed first, since the next one takes the same address and
        // the call count below has to cover this case alone.
        routers_.clear();
        startRouter(kWirelessRouter, "factory-fresh.plist", c.overrides);
        Zek::Device device(kWirelessRouterAddress, 80, "admin", "tukel");
        EXPECT_EQ(ParentalControl::RouterSupportsContentFiltering(device), c.supported);
        // One call is expected even when the router answers ERROR or REBOOT, so the question is
        // not repeated after a failure.
        EXPECT_EQ(calls(kWirelessRouter, "GetPolicySettingsCapabilities").size(), 1u);
    }
}

// Overrides of what the scenario's owner configured.
mac::Value configured(mac::Value parental) {
    return mac::Value::dictionary({{"Configured", mac::Value::dictionary({{"Parental", std::move(parental)}})}});
}

// What one sync reads from the router. The answers are kept together because BuildPolicyRequests()
// needs them again later, to tell whether what it built differs from what the router already has.
struct RouterAnswers {
    HotSpot::GetDeviceInfoResponse devices;
    Vadrel::GetPolicySettingsCapabilitiesResponse capabilities;
    Vadrel::GetPolicySettingsResponse policies;
    Vadrel::GetDefaultPolicySettingResponse defaultPolicy;
    Vadrel::GetTMSSSSettingsResponse security;
};

// Each flag says whether its part has to be sent. The default policy has a flag but no request
// here, because BuildPolicyRequests() reports just that it must change, and send() fills in the
// request itself.
struct Requests {
    HotSpot::SetDeviceInfo deviceInfo;
    Vadrel::SetPolicySettings policies;
    Vadrel::SetTMSSSSettings security;
    bool deviceInfoChanged = false, policiesChanged = false, defaultChanged = false, securityChanged = false;
};

class ParentalSync : public EngineWorld {
protected:
    void start(const mac::Value& overrides = mac::Value()) {
        routers_.clear();
        startRouter(kWirelessRouter, "parental-policies.plist", overrides);
    }

    // The calls use EXPECT and not ASSERT because ASSERT may be used in void functions only. After
    // a failed call the test therefore goes on with whatever that answer holds.
    std::unique_ptr<RouterAnswers> read() {
        auto answers = std::make_unique<RouterAnswers>();
        std::int32_t result = -1;
        EXPECT_EQ(device_.GetDeviceInfo(&answers->devices, &result, 120), 0);
        EXPECT_EQ(device_.GetPolicySettingsCapabilities(&answers->capabilities, &result, 120), 0);
        EXPECT_EQ(device_.GetPolicySettings(&answers->policies, &result, 120), 0);
        EXPECT_EQ(device_.GetDefaultPolicySetting(&answers->defaultPolicy, &result, 120), 0);
        EXPECT_EQ(device_.GetTMSSSSettings(&answers->security, &result, 120), 0);
        return answers;
    }

    // Slots is optional: most tests want the map alone. The local count starts at -1, a value no
    // case expects, so a count that was never set would be noticed.
    DevicePolicyMap readMap(const RouterAnswers& answers, int* slots = nullptr) {
        DevicePolicyMap map;
        int policySlots = -1;
        ReadPolicies(answers.devices, answers.capabilities, answers.policies, &policySlots, &map);
        if (slots)
            *slots = policySlots;
        return map;
    }

    // Starts from empty requests and false flags on each call, so nothing from an earlier build
    // can leak into the comparison of a later one.
    std::unique_ptr<Requests> build(const DevicePolicyMap& map, const RouterAnswers& answers) {
        auto r = std::make_unique<Requests>();
        BuildPolicyRequests(map, answers.capabilities, answers.devices, &r->deviceInfoChanged, &r->deviceInfo,
                            answers.policies, &r->policiesChanged, &r->policies, answers.defaultPolicy,
                            &r->defaultChanged, answers.security, &r->securityChanged, &r->security);
        return r;
    }

    // Sends what the flags say, the way a caller would.
    void send(const Requests& r) {
        std::int32_t result = -1;
        // The parts go out in a fixed order: the default names a policy by its number, so it
        // follows the policy list that holds that policy.
        if (r.deviceInfoChanged) {
            EXPECT_EQ(device_.SetDeviceInfo(r.deviceInfo, &result, 120), 0);
        }
        if (r.policiesChanged) {
            Vadrel::SetPolicySettingsResponse response;
            EXPECT_EQ(device_.SetPolicySettings(r.policies, &response, &result, 120), 0);
        }
        if (r.defaultChanged) {
            Vadrel::SetDefaultPolicySetting request;
            // On a router that takes categories, 4 is the last of the policies placed before those
            // for devices, which begin at 5.
            request.SetAccessPolicyNumber(4);
            EXPECT_EQ(device_.SetDefaultPolicySetting(request, &result, 120), 0);
        }
        if (r.securityChanged) {
            EXPECT_EQ(device_.SetTMSSSSettings(r.security, &result, 120), 0);
        }
    }

    // Without categories a router keeps no content level, so only the rest can compare.
    static void expectSameMaps(const DevicePolicyMap& a, const DevicePolicyMap& b, bool levels = true) {
        // This has to be an ASSERT. If the keys differ it leaves the function, whereas going on
        // would make b.at(key) throw for a device that b does not have.
        ASSERT_EQ(keys(a), keys(b));
        for (const auto& [key, x] : a) {
            SCOPED_TRACE(testing::PrintToString(key));
            const DevicePolicy& y = b.at(key);
            EXPECT_EQ(x.HasPolicy(), y.HasPolicy());
            EXPECT_EQ(x.GetName(), y.GetName());
            EXPECT_EQ(x.GetGivenName(), y.GetGivenName());
            EXPECT_EQ(x.GetMacAddress(), y.GetMacAddress());
            if (levels) {
                EXPECT_EQ(x.GetContentLevel(), y.GetContentLevel());
                std::wstring reportX, reportY;
                EXPECT_EQ(x.LogSettings(&reportX), y.LogSettings(&reportY));
            }
            RouterPolicy px, py;
            // Both get the same number to keep it out of the comparison. Numbers may move in a
            // sync: when kRobin gains a policy it takes 5, and kTablet's goes from 5 to 6 although
            // nothing else about it has changed.
            px.policy.SetAccessPolicyNumber(1);
            py.policy.SetAccessPolicyNumber(1);
            x.ToAccessPolicy(&px.policy, 0, levels);
            y.ToAccessPolicy(&py.policy, 0, levels);
            EXPECT_TRUE(EqualPolicies(px.policy, py.policy));
        }
    }

    // One client serves all cases of a test, even though start() replaces the router, because
    // address and login stay the same.
    Zek::Device device_{kWirelessRouterAddress, 80, "admin", kPassword};
};

TEST_F(ParentalSync, ReadsTheRoutersPolicies) {
    std::filesystem::create_directories(root_->host("/Library/Application Support/Tarvolk/Tarvolk Rurarud"));
    start();
    const auto answers = read();
    int slots = -1;
    DevicePolicyMap map = readMap(*answers, &slots);
    // The scenario's policy numbers run from 1 to 14, which gives 14 - 1 + 1 = 14 slots.
    EXPECT_EQ(slots, 14);
    ASSERT_EQ(keys(map), std::vector<std::wstring>({kRobin, kTablet, kStudy}));

    // A device that the router lists without a policy still gets an entry: number 0, the open
    // level, no blocked addresses, and its given name also as its policy name. For the other two
    // the router's policy name differs from the given one.
    const struct {
        const wchar_t* key;
        bool hasPolicy;
        std::uint32_t number;
        const wchar_t* name;
        const wchar_t* givenName;
        int level;
        std::size_t urls;
    } expected[] = {
        {kRobin, false, 0, L"Robin's MacBook", L"Robin's MacBook", kContentLevelOpen, 0},
        {kTablet, true, 5, L"KidsTablet", L"Kids Tablet", kContentLevelTeen, 1},
        {kStudy, true, 6, L"StudyPC", L"Study PC", kContentLevelOpen, 2},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(e.key)));
        const DevicePolicy& entry = map.at(e.key);
        EXPECT_EQ(entry.HasPolicy(), e.hasPolicy);
        EXPECT_EQ(entry.GetPolicyNumber(), e.number);
        EXPECT_EQ(entry.GetName(), e.name);
        EXPECT_EQ(entry.GetGivenName(), e.givenName);
        EXPECT_EQ(entry.GetMacAddress(), e.key);
        EXPECT_EQ(entry.GetContentLevel(), e.level);
        EXPECT_EQ(entry.GetBlockedUrlCount(), e.urls);
    }
    EXPECT_FALSE(HasNameConflict(map));

    std::wstring report;
    map.at(kStudy).LogSettings(&report);
    // There is one pair per hour of the heading, each made of two half-hour columns. Seven closed
    // pairs are columns 0 to 13, fourteen open ones 14 to 41 and three closed ones 42 to 47, the
    // same row as scheduleOpenFromTo(14, 42).
    const std::wstring limited = L"00 | 00 | 00 | 00 | 00 | 00 | 00 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | "
                                 L"11 | 11 | 11 | 11 | 11 | 00 | 00 | 00 | \r\n";
    const std::wstring full = L"11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | "
                              L"11 | 11 | 11 | 11 | 11 | 11 | 11 | 11 | \r\n";
    const std::wstring grid(32, L' ');
    std::wstring expectedReport =
        L"ParentalControl::DevicePolicy::LogSettings() : The policy settings for StudyPC (00:16:CB:00:00:06):\r\n"
        L"                  [Time policy]\r\n"
        L"                              |  0 |  1 |  2 |  3 |  4 |  5 |  6 |  7 |  8 |  9 | 10 | 11 | 12 | 13 | 14 | "
        L"15 | 16 | 17 | 18 | 19 | 20 | 21 | 22 | 23 |\r\n";
    // The rows from kMonday to kSaturday are limited, and one fully open row follows. The report
    // is compared as a whole, so spacing and line ends count too.
    for (int day = kMonday; day <= kSaturday; ++day)
        expectedReport += grid + limited;
    expectedReport += grid + full;
    expectedReport += L"                  [URL policy]\r\n"
                      L"                      video.example\r\n"
                      L"                      chat.example\r\n"
                      L"                  [Content policy]\r\n"
                      L"                      [open]}\r\n";
    EXPECT_EQ(report, expectedReport);

    // The metrics are taken from the router's answers and not from the map, so edits to the map
    // would not show in them.
    RecordRouterPolicyMetrics(answers->devices, answers->capabilities, answers->policies);
    const struct {
        const wchar_t* key;
        std::int32_t value;
    } metrics[] = {{L"pc1", 2}, {L"pc2", 0}, {L"pc3", 1}, {L"pc4", 0}, {L"pc5", 0}, {L"pc6", 2}, {L"pc7", 3}};
    for (const auto& m : metrics) {
        std::int32_t value = -1;
        EXPECT_TRUE(GetMetricIntValue(kMetricsAppLantrove, m.key, &value));
        EXPECT_EQ(value, m.value) << testing::PrintToString(std::wstring(m.key));
    }
}

TEST_F(ParentalSync, PolicySlotsLimitWhatIsRead) {
    // Three policies of one device each: 5 (tablet), 6 (study PC), then 7 (Robin's MacBook).
    start();
    {
        const auto answers = read();
        DevicePolicyMap map = readMap(*answers);
        // Gives all three devices a policy. New numbers are handed out in map order, so after
        // sending kRobin has 5, kTablet 6 and kStudy 7, and two slots are used up by kRobin and
        // kTablet.
        map.at(kRobin).SetHasPolicy(true);
        const auto requests = build(map, *answers);
        ASSERT_TRUE(requests->policiesChanged);
        send(*requests);
    }
    // The slots are max - first + 1, so 1 and 2 give 2. With 9 and 3 the result would be negative
    // and becomes 0. With 0 and 0 the sum would give 1, but a router that reports no numbers has
    // no slots.
    struct Case {
        const char* name;
        int first, max;
        int slots;
        std::vector<const wchar_t*> withPolicy;
    } cases[] = {
        // Slots are counted per device read, and the security service's policies name no device.
        {"two slots", 1, 2, 2, {kRobin, kTablet}},
        {"all", 1, 14, 14, {kRobin, kTablet, kStudy}},
        {"first above max", 9, 3, 0, {}},
        {"none reported", 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are changed in the running router. Starting it anew would lose the third
        // policy that was sent above.
        router(kWirelessRouter).updateState([&](mac::Value& s) {
            mac::Value& capabilities = s.mutableDictionary()["Parental"].mutableDictionary()["Capabilities"];
            capabilities.set("FirstAccessPolicyNumber", c.first);
            capabilities.set("MaxPolicyNumber", c.max);
        });
        int slots = -1;
        // The answers are gone at the end of this statement while the map is still used, so its
        // entries must hold their own data and not refer to the answers.
        const DevicePolicyMap map = readMap(*read(), &slots);
        EXPECT_EQ(slots, c.slots);
        std::vector<std::wstring> withPolicy;
        for (const auto& [key, entry] : map)
            if (entry.HasPolicy())
                withPolicy.push_back(key);
        EXPECT_EQ(withPolicy, std::vector<std::wstring>(c.withPolicy.begin(), c.withPolicy.end()));
        // Running out of slots costs a device its policy, not its place in the map.
        EXPECT_EQ(map.size(), 3u);
    }
}

// Reading and building back without an edit must give no change, or each sync would write to the
// router for nothing. The flags come from comparing what was built with what was read.
TEST_F(ParentalSync, BuildingBackUnchangedSendsNothing) {
    start();
    const auto answers = read();
    const DevicePolicyMap map = readMap(*answers);
    const auto requests = build(map, *answers);
    EXPECT_FALSE(requests->deviceInfoChanged);
    EXPECT_FALSE(requests->policiesChanged); // the disabled policy with keywords goes back as it is
    EXPECT_FALSE(requests->defaultChanged);
    EXPECT_FALSE(requests->securityChanged);
    EXPECT_EQ(requests->security.GetNode()->head, nullptr) << "the security request stays untouched";
    // The policy request is complete even when it need not be sent: numbers 1 to 4 and then the
    // two devices. It replaces the whole list, so it can never hold just the changed policies.
    EXPECT_EQ(numbers(requests->policies.GetAccessPolicyList()), std::vector<std::int32_t>({1, 2, 3, 4, 5, 6}));

    // Sent anyway, the router keeps what it had and reads back the same.
    Requests all;
    BuildPolicyRequests(map, answers->capabilities, answers->devices, &all.deviceInfoChanged, &all.deviceInfo,
                        answers->policies, &all.policiesChanged, &all.policies, answers->defaultPolicy,
                        &all.defaultChanged, answers->security, &all.securityChanged, &all.security);
    // The build left these flags false, so they are raised by hand to make send() write the two
    // requests. The other two stay false and are skipped.
    all.deviceInfoChanged = all.policiesChanged = true;
    send(all);
    const auto after = read();
    EXPECT_TRUE(EqualPolicyLists(after->policies.GetAccessPolicyList(), answers->policies.GetAccessPolicyList()));
    EXPECT_TRUE(EqualDeviceInfoLists(after->devices.GetDeviceInfos(), answers->devices.GetDeviceInfos()));
    expectSameMaps(readMap(*after), map);
    const auto sent = calls(kWirelessRouter, "SetPolicySettings");
    ASSERT_EQ(sent.size(), 1u);
    // Index 4 is the fifth policy, the first one after the four without devices, and belongs to
    // kTablet. Its status and both keywords must reach the router although the engine offers no
    // edit for them here.
    const mac::Value tablet = sent[0]["Members"]["AccessPolicyList"].at(4);
    EXPECT_EQ(tablet["Status"].asString(), "Disabled");
    EXPECT_EQ(tablet["BlockedKeyword"].size(), 2u);
}

// Edits two devices, sends the result and reads it again. The router must then hold exactly what
// was sent, and a further build must find nothing left to do.
TEST_F(ParentalSync, ChangesAreSentAndReadBackEqual) {
    // This router takes no categories and has no default policy, so the build must add neither the
    // four extra policies nor a default.
    const mac::Value noCategories = configured(mac::Value::dictionary(
        {{"Capabilities", mac::Value::dictionary({{"MaxBlockedCategoryArray", 0}})}, {"DefaultPolicy", 0}}));
    // Here the default is 2 and PCEnabled is off. Both have to be corrected, while the WTP values,
    // false and 40, differ from the other cases to show that they are carried over and not set to
    // fixed ones.
    const mac::Value securityOff = configured(mac::Value::dictionary(
        {{"DefaultPolicy", 2},
         {"TMSSS", mac::Value::dictionary({{"WTPEnabled", false}, {"WTPThreshold", 40}, {"PCEnabled", false}})}}));
    struct Case {
        const char* name;
        mac::Value overrides;
        std::vector<std::int32_t> numbers;
        bool defaultChanged, securityChanged;
        bool wtpEnabled;
        std::int32_t wtpThreshold;
        std::int32_t defaultAfter;
    } cases[] = {
        // Robin's MacBook gets a policy: keyed first, so it takes the first device number.
        {"categories", mac::Value(), {1, 2, 3, 4, 5, 6, 7}, false, false, true, 65, 4},
        {"no categories", noCategories, {1, 2, 3}, false, false, true, 65, 0},
        {"categories, service off", securityOff, {1, 2, 3, 4, 5, 6, 7}, true, true, false, 40, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.overrides);
        const auto answers = read();
        DevicePolicyMap map = readMap(*answers);
        DevicePolicy& robin = map.at(kRobin);
        robin.SetHasPolicy(true);
        robin.SetName(L"RobinsMac");
        robin.SetSimplePolicy(false, false, 42, 14, 48, 14, kContentLevelChild);
        robin.SetBlockedUrls({L"news.example"});
        map.at(kStudy).SetSimplePolicy(false, true, 0, 0, 0, 0, kContentLevelTeen);

        const auto requests = build(map, *answers);
        EXPECT_TRUE(requests->deviceInfoChanged);
        EXPECT_TRUE(requests->policiesChanged);
        EXPECT_EQ(requests->defaultChanged, c.defaultChanged);
        EXPECT_EQ(requests->securityChanged, c.securityChanged);
        EXPECT_EQ(numbers(requests->policies.GetAccessPolicyList()), c.numbers);
        // The security request is filled in even where its flag is false, as in the first two
        // cases. This is unlike an unchanged build, which leaves it empty. PCEnabled is switched
        // on and the WTP members repeat what the router had.
        EXPECT_TRUE(requests->security.GetPCEnabled());
        EXPECT_EQ(requests->security.GetWTPEnabled(), c.wtpEnabled);
        EXPECT_EQ(requests->security.GetWTPThreshold(), c.wtpThreshold);
        send(*requests);

        const auto after = read();
        DevicePolicyMap readBack = readMap(*after);
        // Seven policies mean a router with categories and three mean one without. In the latter
        // case the level is lost on the router, so it is left out of the comparison.
        expectSameMaps(readBack, map, c.numbers.size() > 3);
        EXPECT_TRUE(EqualPolicyLists(after->policies.GetAccessPolicyList(), requests->policies.GetAccessPolicyList()));
        // The second build works from what was read back. A flag still set here would mean that
        // the engine and the router never settle and that the same change is sent again at each
        // sync.
        const auto again = build(readBack, *after);
        EXPECT_FALSE(again->deviceInfoChanged);
        EXPECT_FALSE(again->policiesChanged);
        EXPECT_FALSE(again->defaultChanged);
        // Where the flag was false the default stays as configured, 4 or 0; in the last case it
        // has moved from 2 to 4.
        EXPECT_EQ(after->defaultPolicy.GetAccessPolicyNumber(), c.defaultAfter);
        EXPECT_TRUE(after->security.GetPCEnabled());
    }
}

TEST_F(ParentalSync, ThreeDevicesOnePolicy) {
    // One device with a policy: the security service's four copies and one policy numbered 5 on a router
    // that takes categories; one policy numbered 1 elsewhere.
    const struct {
        const char* name;
        int maxCategories;
        std::vector<std::int32_t> numbers;
        std::size_t categoriesSent;
    } cases[] = {
        {"categories", 64, {1, 2, 3, 4, 5}, 55},
        {"no categories", 0, {1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(configured(mac::Value::dictionary(
            {{"Capabilities", mac::Value::dictionary({{"MaxBlockedCategoryArray", c.maxCategories}})}})));
        const auto answers = read();
        DevicePolicyMap map;
        // The map is made by hand and not read, so all that the build knows of these devices comes
        // from here, and the router's answers serve for comparison and limits.
        map[kRobin] = DevicePolicy(L"Robin", kRobin);
        map[kTablet] = DevicePolicy(L"Tablet", kTablet);
        map[kStudy] = DevicePolicy(L"Study", kStudy);
        map[kTablet].SetHasPolicy(true);
        map[kTablet].SetSimplePolicy(false, false, 42, 14, 48, 14, kContentLevelChild);
        const auto requests = build(map, *answers);
        const Vadrel::AccessPolicyArray list = requests->policies.GetAccessPolicyList();
        EXPECT_EQ(numbers(list), c.numbers);
        // Starts at the first policy and walks to the end, because the device's policy comes last:
        // after the four others with categories, and alone without. The list must not be empty
        // here.
        Vadrel::AccessPolicy last = *list.Begin();
        for (auto it = list.Begin(); it != list.End(); ++it)
            last = *it;
        EXPECT_EQ(last.GetPolicyNameW(), L"Tablet");
        EXPECT_EQ(ints(last.GetBlockedCategory()).size(), c.categoriesSent);
        EXPECT_FALSE(requests->defaultChanged);
        // All three devices are named to the router, although a single one has a policy.
        EXPECT_EQ(requests->deviceInfo.GetDeviceInfos().Size(), 3);
    }
}

// A device counts when a policy names it and the router's device list knows it. If one of the
// needed answers fails or PCEnabled is off, the count is 0. The policy's status does not matter:
// kTablet's is disabled and still counts.
TEST_F(ParentalSync, CountsPolicyDevicesTheRouterKnows) {
    const auto answer = [](const char* method, const char* result) {
        return mac::Value::dictionary(
            {{"Sequences",
              mac::Value::dictionary({{method, mac::Value::array({mac::Value::dictionary({{"Result", result}})})}})}});
    };
    struct Case {
        const char* name;
        mac::Value overrides;
        std::function<void(simrouter::RouterSim&)> change;
        int count;
    } cases[] = {
        {"two known devices", mac::Value(), nullptr, 2},
        {"parental control off",
         configured(mac::Value::dictionary({{"TMSSS", mac::Value::dictionary({{"PCEnabled", false}})}})), nullptr, 0},
        {"device list refused", answer("GetDeviceInfo", "ERROR"), nullptr, 0},
        {"policies refused", answer("GetPolicySettings", "ERROR"), nullptr, 0},
        {"security answered REBOOT", answer("GetTMSSSSettings", "REBOOT"), nullptr, 0},
        {"one device forgotten", mac::Value(),
         [](simrouter::RouterSim& r) {
             // Drops the last known device while its policy stays on the router, so the count must
             // fall from 2 to 1.
             r.updateState([](mac::Value& s) { s.mutableDictionary()["DeviceInfos"].mutableArray().pop_back(); });
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.overrides);
        // Most cases have no change to make, and calling an empty std::function would throw.
        if (c.change)
            c.change(router(kWirelessRouter));
        EXPECT_EQ(CountDevicesWithPolicies(device_), c.count);
    }
}

} // namespace
