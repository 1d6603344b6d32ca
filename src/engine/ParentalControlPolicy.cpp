/*
 * Keeps a device's weekly schedule, content level and blocked URLs, and turns them into simple
 * weekday and weekend times, row texts, a log report and metrics. The schedule has one row for
 * each day and two columns for each hour, with 1 for a set column. SetSimplePolicy fills the rows
 * and the blocked categories together, and GetSimplePolicy reads the times back from Monday and
 * Saturday alone. The free functions below clean URL lists, look for name conflicts and count
 * policies over a whole map.
 */
#include "engine/ParentalControlPolicy.h"

#include "engine/HotspotModels.h"
#include "engine/HotspotTextRules.h"
#include "engine/UsageMetrics.h"

#include <algorithm>
#include <cwchar>

namespace ParentalControl {

namespace {

constexpr std::int32_t kChildCategories[] = {
    1,  3,  4,  5,  6,  8,  9,  10, 11, 14, 15, 16, 22, 25, 26, 30, 33, 39, 42, 43, 44, 47, 50, 51, 52, 53, 54, 55,
    56, 57, 58, 59, 61, 62, 63, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 88,
};
// The child list without 33, 42, 43, 50, 52, 61, 69, 70 and 71.
constexpr std::int32_t kTeenCategories[] = {
    1,  3,  4,  5,  6,  8,  9,  10, 11, 14, 15, 16, 22, 25, 26, 30, 39, 44, 47, 51, 53, 54, 55,
    56, 57, 58, 59, 62, 63, 68, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 88,
};
// The child list less the nine values named above: 55 - 9 = 46. This stops the build when an edit
// drops or adds an entry in one list, though not when it swaps one value for another.
static_assert(std::size(kChildCategories) == 55 && std::size(kTeenCategories) == 46);

constexpr wchar_t kLineEnd[] = L"\r\n";

bool validDay(int day) {
    return day >= 0 && day < kScheduleDays;
}

// compare shortens its range to the text's length, so a text shorter than the prefix is simply
// unequal.
bool startsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

const wchar_t* levelName(std::int32_t level) {
    switch (level) {
    case kContentLevelChild:
        return L"[child]";
    case kContentLevelTeen:
        return L"[teen]";
    case kContentLevelOpen:
        return L"[open]";
    default:
        return L"[unknown THIS IS AN ERROR]";
    }
}

} // namespace

// The spans point at constant arrays and stay valid for the whole run. The open level and unknown
// levels give an empty span, which means no blocked categories.
std::span<const std::int32_t> CategoriesForLevel(std::int32_t level) {
    switch (level) {
    case kContentLevelChild:
        return kChildCategories;
    case kContentLevelTeen:
        return kTeenCategories;
    default:
        return {};
    }
}

DevicePolicy::DevicePolicy() {
    applySimpleDefaults();
}

DevicePolicy::DevicePolicy(const std::wstring& name, const std::wstring& macAddress)
    : name_(name), macAddress_(macAddress), givenName_(name) {
    applySimpleDefaults();
}

void DevicePolicy::applySimpleDefaults() {
    // With always set, the four times are not read, so zeros will do. In each pair of times the
    // end comes before the start.
    SetSimplePolicy(true, false, 0, 0, 0, 0, kContentLevelOpen);
}

// Name, MAC address and blocked URLs survive the reset; schedule, content level and blocked
// categories are replaced, and the policy becomes enabled.
void DevicePolicy::ResetToDefaults() {
    applySimpleDefaults();
}

void DevicePolicy::SetName(const std::wstring& name) {
    name_ = name;
    givenName_ = name;
}

std::wstring DevicePolicy::GetDisplayName() const {
    return name_.empty() ? GetUnnamedDeviceText() : name_;
}

void DevicePolicy::GetBlockedUrls(std::vector<std::wstring>* out) const {
    if (out)
        *out = blockedUrls_;
}

void DevicePolicy::SetBlockedUrls(const std::vector<std::wstring>& urls) {
    blockedUrls_ = urls;
}

// Gives the first set column and one past the last, ignoring gaps: with only 14 and 40 set the
// range is 14 to 41. An empty row or an invalid day gives -1 for both.
void DevicePolicy::GetDayRange(int day, int* start, int* end) const {
    int first = -1, last = -1;
    if (validDay(day)) {
        const ScheduleRow& row = schedule_[day];
        for (int i = 0; i < kScheduleColumns; ++i) {
            if (row[i] != 1)
                continue;
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (start)
        *start = first;
    if (end)
        *end = first < 0 ? -1 : last + 1;
}

// A day's end depends on the day that follows: Friday starts like a weekday and ends like the
// weekend, Sunday the other way round. With GetDefaultTimes, Monday is 14 to 42, Friday 14 to 48
// and Sunday 14 to 42. If always and never are both true, always wins.
void DevicePolicy::SetSimplePolicy(bool always, bool never, int weekdayEnd, int weekdayStart, int weekendEnd,
                                   int weekendStart, int contentLevel) {
    enabled_ = true;
    if (always || never) {
        for (auto& row : schedule_)
            row.fill(always ? 1 : 0);
    } else {
        for (int day = kMonday; day <= kThursday; ++day)
            SetRowRange(day, weekdayStart, weekdayEnd);
        SetRowRange(kFriday, weekdayStart, weekendEnd);
        SetRowRange(kSaturday, weekendStart, weekendEnd);
        SetRowRange(kSunday, weekendStart, weekdayEnd);
    }
    contentLevel_ = contentLevel;
    const auto categories = CategoriesForLevel(contentLevel);
    blockedCategories_.assign(categories.begin(), categories.end());
}

// Monday and Saturday stand for the whole week, so differences on other days do not show. In the
// always and never cases the four times are not written, and callers must give them a value
// beforehand. The content level is set in every case.
void DevicePolicy::GetSimplePolicy(bool* always, bool* never, int* weekdayEnd, int* weekdayStart, int* weekendEnd,
                                   int* weekendStart, int* contentLevel) const {
    *always = false;
    *never = false;
    int mondayStart = 0, mondayEnd = 0, saturdayStart = 0, saturdayEnd = 0;
    GetDayRange(kMonday, &mondayStart, &mondayEnd);
    GetDayRange(kSaturday, &saturdayStart, &saturdayEnd);
    *contentLevel = contentLevel_;
    // Both sampled days must be empty. If only one is, its start and end come out as -1, which
    // SetRowRange turns back into an empty row.
    if (mondayStart < 0 && saturdayStart < 0) {
        *never = true;
        return;
    }
    if (mondayStart == 0 && mondayEnd == kScheduleColumns && saturdayStart == 0 && saturdayEnd == kScheduleColumns) {
        *always = true;
        return;
    }
    *weekdayEnd = mondayEnd;
    *weekdayStart = mondayStart;
    *weekendEnd = saturdayEnd;
    *weekendStart = saturdayStart;
}

// The end column is not included, and bounds outside the row do no harm because only real columns
// are visited. A range does not wrap past midnight: 44 to 4 clears the row.
void DevicePolicy::SetRowRange(int day, int start, int end) {
    if (!validDay(day))
        return;
    for (int i = 0; i < kScheduleColumns; ++i)
        schedule_[day][i] = start <= i && i < end ? 1 : 0;
}

// Text beyond the row's length is ignored. A shorter text changes only the columns it covers and
// leaves the rest as they were.
void DevicePolicy::ParseRow(int day, const wchar_t* text) {
    if (!validDay(day) || !text)
        return;
    const std::size_t count = std::min<std::size_t>(std::wcslen(text), kScheduleColumns);
    for (std::size_t i = 0; i < count; ++i)
        schedule_[day][i] = text[i] == L'1' ? 1 : 0;
}

// Writes the form ParseRow reads. An invalid day leaves the text empty, not filled with zeros.
void DevicePolicy::FormatRow(int day, std::wstring* out) const {
    if (!out)
        return;
    out->clear();
    if (!validDay(day))
        return;
    for (std::uint8_t column : schedule_[day])
        out->push_back(column == 1 ? L'1' : L'0');
}

// Appends to the report, keeping what it already holds, and returns that same string.
std::wstring& DevicePolicy::LogSettings(std::wstring* report) const {
    std::wstring& r = *report;
    const std::wstring indent18(18, L' '), indent22(22, L' ');
    r += L"ParentalControl::DevicePolicy::LogSettings() : The policy settings for " + name_ + L" (" + macAddress_ +
         L"):" + kLineEnd;
    r += indent18 + L"[Time policy]" + kLineEnd;
    // Two places less than the rows' indent of 32, because the heading begins with "| ". Each hour
    // is five characters wide in both, "|  7 " above and "11 | " below, so the columns line up.
    r += std::wstring(30, L' ');
    for (int hour = 0; hour < 24; ++hour) {
        wchar_t cell[8];
        std::swprintf(cell, std::size(cell), L"| %2d ", hour);
        r += cell;
    }
    r += std::wstring(L"|") + kLineEnd;
    for (const ScheduleRow& row : schedule_) {
        r += std::wstring(32, L' ');
        for (int i = 0; i < kScheduleColumns; ++i) {
            r += row[i] == 1 ? L'1' : L'0';
            if (i % 2 == 1)
                r += L" | ";
        }
        r += kLineEnd;
    }
    r += indent18 + L"[URL policy]" + kLineEnd;
    for (const std::wstring& url : blockedUrls_)
        r += indent22 + url + kLineEnd;
    r += indent18 + L"[Content policy]" + kLineEnd;
    r += indent22 + levelName(contentLevel_) + L"}" + kLineEnd;
    return r;
}

// The values are half-hour columns: 14 is 7:00, 42 is 21:00 and 48 is the end of the day.
void GetDefaultTimes(int* weekdayEnd, int* weekdayStart, int* weekendEnd, int* weekendStart) {
    *weekdayEnd = 42;
    *weekdayStart = 14;
    *weekendEnd = 48;
    *weekendStart = 14;
}

bool IsValidPolicyText(const wchar_t* text) {
    // Letters (ASCII, and alphabetic beyond ASCII) and the digits 0-9: the alphanumeric rule, whose
    // digit class holds only 0-9.
    return IsValidAlphanumericText(text);
}

// Only A to Z change, independent of the locale. The input is copied first, so both arguments may
// be the same string.
void ToLowerAscii(const std::wstring& in, std::wstring* out) {
    *out = in;
    for (wchar_t& c : *out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
}

void NormalizeUrl(const wchar_t* in, std::wstring* out, int maxLength) {
    if (!in || !out)
        return;
    std::wstring url(in);
    const std::size_t first = url.find_first_not_of(L'.');
    if (first == std::wstring::npos)
        url.clear();
    else
        url = url.substr(first, url.find_last_not_of(L'.') - first + 1);
    while (startsWith(url, L"www.") && url != L"www.com")
        url.erase(0, 4);
    if (!url.empty()) {
        if (url.find(L'.') == std::wstring::npos)
            url += L".com";
        // The cut keeps a ".com" ending: with a limit of 10, "verylongname.org" becomes
        // "verylo.com". The signed comparison lets a negative limit count as too small, which
        // leaves an empty text.
        if (static_cast<long long>(url.size()) > maxLength) {
            // A limit too small for ".com" keeps what fits and nothing more.
            if (maxLength >= 4)
                url = url.substr(0, static_cast<std::size_t>(maxLength - 4)) + L".com";
            else
                url.resize(static_cast<std::size_t>(std::max(0, maxLength)));
        }
    }
    *out = std::move(url);
}

void NormalizeUrlList(const std::vector<std::wstring>* in, std::vector<std::wstring>* out, int maxLength) {
    if (!in || !out)
        return;
    for (const std::wstring& address : *in) {
        std::wstring lower, clean;
        ToLowerAscii(address, &lower);
        NormalizeUrl(lower.c_str(), &clean, maxLength);
        if (!clean.empty() && std::find(out->begin(), out->end(), clean) == out->end())
            out->push_back(std::move(clean));
    }
}

// A shared name counts only when at least one of the two devices has no policy. Unnamed devices
// share the same display text and so can conflict as well.
bool HasNameConflict(const DevicePolicyMap& policies) {
    for (auto a = policies.begin(); a != policies.end(); ++a) {
        const std::wstring name = a->second.GetDisplayName();
        for (auto b = std::next(a); b != policies.end(); ++b)
            if ((!a->second.HasPolicy() || !b->second.HasPolicy()) && b->second.GetDisplayName() == name)
                return true;
    }
    return false;
}

bool IsListedModel(const wchar_t* model) {
    // The leading :: is needed: without it the call would find this function and recurse without
    // end.
    return ::IsListedModel(model);
}

// Devices without a policy are skipped. Always and never exclude each other, so always, never and
// limited add up to withPolicy. All seven values are written even when zero, replacing the ones
// from an earlier run.
void RecordPolicyMetrics(const DevicePolicyMap& policies) {
    std::int32_t withPolicy = 0, child = 0, teen = 0, never = 0, always = 0, limited = 0, urls = 0;
    for (const auto& [address, policy] : policies) {
        if (!policy.HasPolicy())
            continue;
        ++withPolicy;
        bool isAlways = false, isNever = false;
        int weekdayEnd = 0, weekdayStart = 0, weekendEnd = 0, weekendStart = 0, level = 0;
        policy.GetSimplePolicy(&isAlways, &isNever, &weekdayEnd, &weekdayStart, &weekendEnd, &weekendStart, &level);
        child += level == kContentLevelChild;
        teen += level == kContentLevelTeen;
        never += isNever;
        always += isAlways;
        limited += !isAlways && !isNever;
        urls += static_cast<std::int32_t>(policy.GetBlockedUrlCount());
    }
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc1, withPolicy);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc2, child);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc3, teen);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc4, never);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc5, always);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc6, limited);
    SetMetricInt(kMetricsAppLantrove, kMetricKeyPc7, urls);
}

} // namespace ParentalControl
