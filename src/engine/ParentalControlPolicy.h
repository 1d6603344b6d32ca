#pragma once
// Parental controls: one policy per client device of the router. A policy says when the device may use
// the Internet (a weekly grid of half hours), which web addresses it may not open, and a content level
// (child, teen or open) that stands for a list of content categories of the router's security service.
// A set of policies is a map from the device's MAC address text to its policy. The router side (reading
// the router's answers into a map and building the requests back) is in ParentalControlRouter.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Zek::Zorva_Vadrel {
class AccessPolicy;
}

namespace ParentalControl {

// The access grid: rows are days (0 Monday ... 6 Sunday), columns half hours (column i runs from
// i x 30 minutes to (i + 1) x 30 minutes after midnight). An end column is exclusive: 48 is midnight
// at the end of the day.
inline constexpr int kScheduleDays = 7;
inline constexpr int kScheduleColumns = 48;
enum ScheduleDay : int { kMonday = 0, kTuesday, kWednesday, kThursday, kFriday, kSaturday, kSunday };

enum ContentLevel : std::int32_t { kContentLevelChild = 0, kContentLevelTeen = 1, kContentLevelOpen = 2 };

// The security service's category numbers a level stands for, in the service's order; empty for open
// and any other value.
std::span<const std::int32_t> CategoriesForLevel(std::int32_t level);

class DevicePolicy {
public:
    using ScheduleRow = std::array<std::uint8_t, kScheduleColumns>;

    // No name, no address, no policy of its own, number 0; then the simple form "always" with level open.
    DevicePolicy();
    DevicePolicy(const std::wstring& name, const std::wstring& macAddress);

    // The simple form "always" with level open on this entry; names, address, flag, number, URL and
    // keyword lists stay.
    void ResetToDefaults();

    // Sets the name written to the router and the name given to the device.
    void SetName(const std::wstring& name);
    bool HasPolicy() const { return hasPolicy_; }
    void SetHasPolicy(bool hasPolicy) { hasPolicy_ = hasPolicy; }

    std::wstring GetName() const { return name_; }
    // The name, or the localized unnamed-device text when the name is empty.
    std::wstring GetDisplayName() const;
    // The name the caller gave (construction, SetName); reading a router policy leaves it alone.
    std::wstring GetGivenName() const { return givenName_; }
    std::wstring GetMacAddress() const { return macAddress_; }
    std::uint32_t GetPolicyNumber() const { return policyNumber_; }

    void GetBlockedUrls(std::vector<std::wstring>* out) const;
    void SetBlockedUrls(const std::vector<std::wstring>& urls);
    std::size_t GetBlockedUrlCount() const { return blockedUrls_.size(); }

    // The first column of the day that allows access and the one after its last; both -1 when the day
    // allows none or is outside 0..6.
    void GetDayRange(int day, int* start, int* end) const;

    // The simple form. always: the whole week open; never: the whole week closed; otherwise each day
    // from its start to the evening limit of the next morning (Friday ends at weekendEnd, Sunday at
    // weekdayEnd). Enables the policy and sets the level's categories.
    void SetSimplePolicy(bool always, bool never, int weekdayEnd, int weekdayStart, int weekendEnd, int weekendStart,
                         int contentLevel);
    // Read from Monday and Saturday only. Times stay untouched when always or never is reported; a
    // row without access gives -1.
    void GetSimplePolicy(bool* always, bool* never, int* weekdayEnd, int* weekdayStart, int* weekendEnd,
                         int* weekendStart, int* contentLevel) const;
    int GetContentLevel() const { return contentLevel_; }

    // Appends the policy's report (time grid, blocked addresses, content level; CR LF line ends) to
    // report and returns it.
    std::wstring& LogSettings(std::wstring* report) const;

    // Row operations on one day (days outside 0..6 do nothing). SetRowRange opens exactly the columns
    // start <= i < end; ParseRow sets a column per character ("1" open, anything else closed) for the
    // text's first 48 characters, later columns unchanged (null or empty: nothing); FormatRow writes
    // the 48 columns as "1" and "0".
    void SetRowRange(int day, int start, int end);
    void ParseRow(int day, const wchar_t* text);
    void FormatRow(int day, std::wstring* out) const;

    // Fills this entry from a router policy: the policy's number, name, status, schedule and lists; the
    // address and the given name stay. The content level is the level whose list equals the categories
    // exactly, else open.
    DevicePolicy& FromAccessPolicy(const Zek::Zorva_Vadrel::AccessPolicy& policy);
    // Fills a router policy from this entry (all but its number): the name cut to maxNameLength when
    // that is above 0 (0 or less: no limit), the status, this device, the schedule, the blocked
    // addresses and keywords, and the categories when includeCategories. False, and the record left
    // untouched, when the entry's address is no MAC address.
    bool ToAccessPolicy(Zek::Zorva_Vadrel::AccessPolicy* policy, int maxNameLength, bool includeCategories) const;

private:
    void applySimpleDefaults();

    std::wstring name_;
    std::wstring macAddress_;
    bool hasPolicy_ = false;
    std::uint32_t policyNumber_ = 0;
    std::wstring givenName_;
    bool enabled_ = true;
    std::array<ScheduleRow, kScheduleDays> schedule_{};
    std::vector<std::wstring> blockedUrls_;
    std::vector<std::wstring> blockedKeywords_;
    std::vector<std::int32_t> blockedCategories_;
    std::int32_t contentLevel_ = kContentLevelOpen;
};

// Device MAC address text to its policy, in plain wide-character order of the keys.
using DevicePolicyMap = std::map<std::wstring, DevicePolicy>;

// Weekdays 07:00 to 21:00, weekends 07:00 to midnight: 42, 14, 48, 14.
void GetDefaultTimes(int* weekdayEnd, int* weekdayStart, int* weekendEnd, int* weekendStart);

// 4 to 32 characters, each a letter (ASCII, or beyond ASCII alphabetic) or a digit 0-9. Null: false.
bool IsValidPolicyText(const wchar_t* text);

// in with A-Z turned into a-z; every other character as it is.
void ToLowerAscii(const std::wstring& in, std::wstring* out);

// A blocked address cleaned up: dots trimmed at both ends, "www." prefixes removed (but "www.com" kept),
// ".com" added to a name without a dot, and a text longer than maxLength cut to its first
// maxLength - 4 characters followed by ".com" (with a maxLength below 4, to its first max(0, maxLength)
// characters). Null in: out untouched.
void NormalizeUrl(const wchar_t* in, std::wstring* out, int maxLength);
// Each address lower-cased and cleaned up, appended to out unless empty or already there. out is not
// cleared first. Null lists: nothing.
void NormalizeUrlList(const std::vector<std::wstring>* in, std::vector<std::wstring>* out, int maxLength);

// True when two entries show the same display name and at least one of them has no policy of its own.
bool HasNameConflict(const DevicePolicyMap& policies);

// The listed-model test of the model tables.
bool IsListedModel(const wchar_t* model);

// Counts over the entries with a policy, stored under the management tool's metrics: "pc1" entries,
// "pc2" child, "pc3" teen, "pc4" never, "pc5" always, "pc6" limited hours, "pc7" blocked addresses.
void RecordPolicyMetrics(const DevicePolicyMap& policies);

} // namespace ParentalControl
