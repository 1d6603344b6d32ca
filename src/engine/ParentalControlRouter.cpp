/*
 * Translates between the router's policy records and a DevicePolicyMap, in both directions.
 * ReadPolicies and ReadPoliciesFromList fill map entries through FromAccessPolicy.
 * BuildPolicyRequests goes the other way: it writes entries out through ToAccessPolicy, then uses
 * the Equal functions to compare the result with what the router reported, so the caller learns
 * which requests carry a change. List comparisons share one order-blind matcher, sameItems. The
 * day table kDays ties grid rows to schedule members and must stay in ScheduleDay order, because
 * both directions index it by row.
 */
#include "engine/ParentalControlRouter.h"

#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <algorithm>
#include <vector>

namespace Vadrel = Zek::Zorva_Vadrel;
namespace HotSpot = Zek::Zorva_HotSpot;

namespace ParentalControl {

namespace {

// The security service's own policies, carried over on a router that takes content categories.
constexpr std::int32_t kSecurityServicePolicies = 4;
constexpr std::int32_t kDefaultSecurityPolicy = 4;

// Router days in grid order: row 0 Monday ... row 6 Sunday.
struct DayMember {
    // The getter and setter of one day are kept as a pair, so reading and writing a grid row
    // cannot end up on different days.
    std::wstring (Vadrel::AccessSchedule::*get)() const;
    void (Vadrel::AccessSchedule::*set)(const wchar_t*);
};
constexpr DayMember kDays[kScheduleDays] = {
    {&Vadrel::AccessSchedule::GetMondayW, &Vadrel::AccessSchedule::SetMondayW},
    {&Vadrel::AccessSchedule::GetTuesdayW, &Vadrel::AccessSchedule::SetTuesdayW},
    {&Vadrel::AccessSchedule::GetWednesdayW, &Vadrel::AccessSchedule::SetWednesdayW},
    {&Vadrel::AccessSchedule::GetThursdayW, &Vadrel::AccessSchedule::SetThursdayW},
    {&Vadrel::AccessSchedule::GetFridayW, &Vadrel::AccessSchedule::SetFridayW},
    {&Vadrel::AccessSchedule::GetSaturdayW, &Vadrel::AccessSchedule::SetSaturdayW},
    {&Vadrel::AccessSchedule::GetSundayW, &Vadrel::AccessSchedule::SetSundayW},
};

// Keeps the order and any repeats of the router's list; an empty array gives an empty vector.
std::vector<std::wstring> wideStrings(const Vadrel::StringArray& array) {
    std::vector<std::wstring> out;
    for (auto it = array.Begin(); it != array.End(); ++it)
        out.push_back(it.ValueW());
    return out;
}

// Every item of a matched with a distinct equal item of b; the sizes must agree.
template <typename Array, typename Equal> bool sameItems(const Array& a, const Array& b, Equal equal) {
    if (a.Size() != b.Size())
        return false;
    // Marks the items of b already used up, so that repeats count. With a = {1, 1, 2} and b = {1,
    // 2, 2} the first 1 takes index 0, the second 1 finds no free partner, and the lists differ
    // although their sizes agree and each value occurs in both.
    std::vector<bool> taken(static_cast<std::size_t>(b.Size()), false);
    for (auto x = a.Begin(); x != a.End(); ++x) {
        bool matched = false;
        std::size_t index = 0;
        for (auto y = b.Begin(); y != b.End(); ++y, ++index) {
            // Taking the first free match is enough as long as equal is a true equivalence, since
            // equal items are then interchangeable. A looser test, such as a tolerance, could need
            // backtracking.
            if (!taken[index] && equal(*x, *y)) {
                taken[index] = matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

// A null text counts as empty, so an unset field and an empty one do not register as a change. The
// substitution is also required because a string_view must not be built from a null pointer.
bool sameText(const char* a, const char* b) {
    return std::string_view(a ? a : "") == std::string_view(b ? b : "");
}

// Both ends of the number range count, hence the + 1: first 5 and max 10 give 6 slots. With first
// 5 and max 3 the difference is negative and is raised to 0.
std::int32_t policySlotsOf(const Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities) {
    const std::int64_t max = capabilities.GetMaxPolicyNumber();
    if (max <= 0)
        return 0;
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, max - capabilities.GetFirstAccessPolicyNumber() + 1));
}

// A router call has two outcomes to check, the status returned by the call and the Result value in
// the answer. The answer's fields are used only when both are good.
bool succeededOK(std::int32_t status, std::int32_t result) {
    return status == 0 && result == Zek_Result_OK;
}

} // namespace

// ---- one policy

DevicePolicy& DevicePolicy::FromAccessPolicy(const Vadrel::AccessPolicy& policy) {
    hasPolicy_ = true;
    policyNumber_ = static_cast<std::uint32_t>(policy.GetAccessPolicyNumber());
    name_ = policy.GetPolicyNameW();
    enabled_ = policy.GetStatus() == Zek_Vadrel_PolicyStatus_Enabled;
    const Vadrel::AccessSchedule schedule = policy.GetAccessSchedule();
    // ParseRow leaves columns beyond the end of a short text alone, so such a day keeps what the
    // entry held before: open on a new entry, or the earlier policy's columns when a device is
    // filled twice.
    for (int day = 0; day < kScheduleDays; ++day)
        ParseRow(day, (schedule.*kDays[day].get)().c_str());
    blockedUrls_ = wideStrings(policy.GetBlockedURL());
    blockedKeywords_ = wideStrings(policy.GetBlockedKeyword());
    // The loop below appends, and the same entry can be filled more than once when several
    // policies name its device; without the clear the categories would pile up.
    blockedCategories_.clear();
    const Vadrel::IntArray categories = policy.GetBlockedCategory();
    for (auto it = categories.Begin(); it != categories.End(); ++it)
        blockedCategories_.push_back(*it);
    contentLevel_ = kContentLevelOpen;
    for (std::int32_t level : {kContentLevelChild, kContentLevelTeen}) {
        // The comparison is by position, so the same numbers in another order leave the level at
        // open. The categories read are kept as they are either way, and ToAccessPolicy writes
        // that list back, not the level's.
        if (std::ranges::equal(blockedCategories_, CategoriesForLevel(level))) {
            contentLevel_ = level;
            break;
        }
    }
    return *this;
}

bool DevicePolicy::ToAccessPolicy(Vadrel::AccessPolicy* policy, int maxNameLength, bool includeCategories) const {
    // The address is parsed before anything is written, which is what keeps the record untouched
    // when false is returned.
    Zek::MACAddress address;
    if (!address.ParseW(macAddress_.c_str()))
        return false;
    std::wstring name = name_;
    if (maxNameLength > 0 && name.size() > static_cast<std::size_t>(maxNameLength))
        name.resize(static_cast<std::size_t>(maxNameLength));
    policy->SetPolicyNameW(name.c_str());
    policy->SetStatus(enabled_ ? Zek_Vadrel_PolicyStatus_Enabled : Zek_Vadrel_PolicyStatus_Disabled);
    // The device, addresses, keywords and categories are appended, not replaced, so the caller
    // should pass a freshly appended policy; one already filled would gain a second device and
    // repeated items.
    Vadrel::Device device = policy->GetAppliedDeviceList().Append();
    device.SetMacAddress(address);
    // The device is identified by its MAC address alone. EqualDeviceLists ignores the IP fields
    // too, so blanking them does not by itself mark the policies as changed.
    device.SetIPAddress(Zek::IPv4Address::Blank());
    device.SetIPStart(Zek::IPv4Address::Blank());
    device.SetIPEnd(Zek::IPv4Address::Blank());
    Vadrel::AccessSchedule schedule = policy->GetAccessSchedule();
    for (int day = 0; day < kScheduleDays; ++day) {
        std::wstring row;
        FormatRow(day, &row);
        (schedule.*kDays[day].set)(row.c_str());
    }
    Vadrel::StringArray urls = policy->GetBlockedURL();
    for (const std::wstring& url : blockedUrls_)
        urls.AppendW(url.c_str());
    Vadrel::StringArray keywords = policy->GetBlockedKeyword();
    for (const std::wstring& keyword : blockedKeywords_)
        keywords.AppendW(keyword.c_str());
    Vadrel::IntArray categories = policy->GetBlockedCategory();
    if (includeCategories)
        for (std::int32_t category : blockedCategories_)
            categories.Append(category);
    return true;
}

// ---- reading the router

void ReadPoliciesFromList(const Vadrel::AccessPolicyArray& list, DevicePolicyMap* policies) {
    policies->clear();
    for (auto p = list.Begin(); p != list.End(); ++p) {
        const Vadrel::AccessPolicy policy = *p;
        const Vadrel::DeviceArray devices = policy.GetAppliedDeviceList();
        for (auto d = devices.Begin(); d != devices.End(); ++d) {
            const std::wstring key = (*d).GetMacAddress().ToStringW();
            // Adds the entry only if the key is new, with an empty given name; an existing one is
            // reused and overwritten by the line below. The empty given name makes
            // BuildPolicyRequests fall back to the policy's name.
            auto [entry, added] = policies->try_emplace(key, std::wstring(), key);
            entry->second.FromAccessPolicy(policy);
        }
    }
}

void ReadPolicies(const HotSpot::GetDeviceInfoResponse& devices,
                  const Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                  const Vadrel::GetPolicySettingsResponse& policies, int* policySlots, DevicePolicyMap* map) {
    map->clear();
    const std::int32_t slots = policySlotsOf(capabilities);
    *policySlots = slots;
    const HotSpot::DeviceInfoArray infos = devices.GetDeviceInfos();
    for (auto it = infos.Begin(); it != infos.End(); ++it) {
        const HotSpot::DeviceInfo info = *it;
        const std::wstring key = info.GetMACAddress().ToStringW();
        // If the router lists an address twice, the later record replaces the earlier one.
        map->insert_or_assign(key, DevicePolicy(info.GetFriendlyNameW(), key));
    }
    std::int32_t taken = 0;
    const Vadrel::AccessPolicyArray list = policies.GetAccessPolicyList();
    // A slot is used up per filled device, not per policy: with 3 slots, a policy naming two known
    // devices leaves one. Both loops test the limit, so reading can stop in the middle of a
    // policy. With 0 slots no policy is read and the entries stay as the device list made them.
    for (auto p = list.Begin(); p != list.End() && taken < slots; ++p) {
        const Vadrel::AccessPolicy policy = *p;
        const Vadrel::DeviceArray applied = policy.GetAppliedDeviceList();
        for (auto d = applied.Begin(); d != applied.End() && taken < slots; ++d) {
            auto entry = map->find((*d).GetMacAddress().ToStringW());
            // Devices absent from the device list get no entry and use no slot.
            if (entry == map->end())
                continue;
            entry->second.FromAccessPolicy(policy);
            ++taken;
        }
    }
}

void RecordRouterPolicyMetrics(const HotSpot::GetDeviceInfoResponse& devices,
                               const Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                               const Vadrel::GetPolicySettingsResponse& policies) {
    // The map and the slot count live only for this call; the slot count is needed by ReadPolicies
    // but not by the metrics.
    DevicePolicyMap map;
    int slots = 0;
    ReadPolicies(devices, capabilities, policies, &slots, &map);
    RecordPolicyMetrics(map);
}

// ---- writing the router

void BuildPolicyRequests(const DevicePolicyMap& map, const Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                         const HotSpot::GetDeviceInfoResponse& devices, bool* deviceInfoChanged,
                         HotSpot::SetDeviceInfo* setDeviceInfo, const Vadrel::GetPolicySettingsResponse& routerPolicies,
                         bool* policiesChanged, Vadrel::SetPolicySettings* setPolicies,
                         const Vadrel::GetDefaultPolicySettingResponse& defaultPolicy, bool* defaultPolicyChanged,
                         const Vadrel::GetTMSSSSettingsResponse& security, bool* securitySettingsChanged,
                         Vadrel::SetTMSSSSettings* setSecurity) {
    HotSpot::DeviceInfoArray infos = setDeviceInfo->GetDeviceInfos();
    for (const auto& [key, entry] : map) {
        HotSpot::DeviceInfo info = infos.Append();
        Zek::MACAddress address;
        address.ParseW(entry.GetMacAddress().c_str());
        info.SetMACAddress(address);
        // The device keeps its own name; a policy read from the router does not rename it.
        const std::wstring name = entry.GetGivenName().empty() ? entry.GetName() : entry.GetGivenName();
        info.SetFriendlyNameW(name.c_str());
    }
    *deviceInfoChanged = !EqualDeviceInfoLists(infos, devices.GetDeviceInfos());

    const bool categories = CapabilitiesAllowCategories(capabilities);
    const Vadrel::AccessPolicyArray existing = routerPolicies.GetAccessPolicyList();
    Vadrel::AccessPolicyArray list = setPolicies->GetAccessPolicyList();
    // Numbers run on without gaps over the entries that get a policy. With entries A and C having
    // one and B none, a category router gets 5 and 6, any other 1 and 2.
    std::int32_t next = 1;
    if (categories) {
        // Looping over the numbers outside and the list inside puts the copies in number order,
        // whatever order the router used. A number the router lacks is skipped, yet device
        // policies still start at 5.
        for (std::int32_t number = 1; number <= kSecurityServicePolicies; ++number)
            for (auto p = existing.Begin(); p != existing.End(); ++p)
                if ((*p).GetAccessPolicyNumber() == number)
                    list.AppendCopy(*p);
        next = kSecurityServicePolicies + 1;
    }
    // Numbers follow the map's key order. A new device that sorts early therefore shifts the
    // numbers after it, and since EqualPolicies compares numbers, the shifted policies count as
    // changed.
    for (const auto& [key, entry] : map) {
        if (!entry.HasPolicy())
            continue;
        Zek::MACAddress address;
        // Checked before Append, so that an unusable address leaves no half-filled policy in the
        // list and uses no number. ToAccessPolicy parses the same text, which is why its result
        // need not be tested below.
        if (!address.ParseW(entry.GetMacAddress().c_str()))
            continue; // never a policy for a device the router could not tell
        Vadrel::AccessPolicy policy = list.Append();
        policy.SetAccessPolicyNumber(next++);
        entry.ToAccessPolicy(&policy, capabilities.GetMaxPolicyName(), categories);
    }
    *policiesChanged = !EqualPolicyLists(list, existing);
    *defaultPolicyChanged = categories && defaultPolicy.GetAccessPolicyNumber() != kDefaultSecurityPolicy;
    // The two WTP values are copied from the router's answer so that the request switches parental
    // control on without altering them.
    if (*policiesChanged || *defaultPolicyChanged) {
        setSecurity->SetWTPEnabled(security.GetWTPEnabled());
        setSecurity->SetWTPThreshold(security.GetWTPThreshold());
        setSecurity->SetPCEnabled(true);
        *securitySettingsChanged = !security.GetPCEnabled();
    }
}

// ---- comparisons

bool EqualCategoryLists(const Vadrel::IntArray& a, const Vadrel::IntArray& b) {
    return sameItems(a, b, [](std::int32_t x, std::int32_t y) { return x == y; });
}

bool EqualStringLists(const Vadrel::StringArray& a, const Vadrel::StringArray& b) {
    return sameItems(a, b, [](const char* x, const char* y) { return sameText(x, y); });
}

bool EqualDeviceLists(const Vadrel::DeviceArray& a, const Vadrel::DeviceArray& b) {
    return sameItems(a, b, [](const Vadrel::Device& x, const Vadrel::Device& y) {
        return SameMacAddress(x.GetMacAddress(), y.GetMacAddress());
    });
}

bool EqualDeviceInfoLists(const HotSpot::DeviceInfoArray& a, const HotSpot::DeviceInfoArray& b) {
    return sameItems(a, b, [](const HotSpot::DeviceInfo& x, const HotSpot::DeviceInfo& y) {
        return sameText(x.GetFriendlyName(), y.GetFriendlyName()) &&
               SameMacAddress(x.GetMACAddress(), y.GetMACAddress());
    });
}

bool EqualPolicyLists(const Vadrel::AccessPolicyArray& a, const Vadrel::AccessPolicyArray& b) {
    return sameItems(a, b,
                     [](const Vadrel::AccessPolicy& x, const Vadrel::AccessPolicy& y) { return EqualPolicies(x, y); });
}

// Compares the texts, not the access they stand for: "0" and "x" both parse as closed but differ
// here.
bool EqualSchedules(const Vadrel::AccessSchedule& a, const Vadrel::AccessSchedule& b) {
    return sameText(a.GetSunday(), b.GetSunday()) && sameText(a.GetMonday(), b.GetMonday()) &&
           sameText(a.GetTuesday(), b.GetTuesday()) && sameText(a.GetWednesday(), b.GetWednesday()) &&
           sameText(a.GetThursday(), b.GetThursday()) && sameText(a.GetFriday(), b.GetFriday()) &&
           sameText(a.GetSaturday(), b.GetSaturday());
}

// The policy number takes part, so a policy that is merely renumbered is unequal. The cheap scalar
// tests come first and spare the list matching when one already fails.
bool EqualPolicies(const Vadrel::AccessPolicy& a, const Vadrel::AccessPolicy& b) {
    return a.GetAccessPolicyNumber() == b.GetAccessPolicyNumber() && sameText(a.GetPolicyName(), b.GetPolicyName()) &&
           a.GetStatus() == b.GetStatus() && EqualDeviceLists(a.GetAppliedDeviceList(), b.GetAppliedDeviceList()) &&
           EqualSchedules(a.GetAccessSchedule(), b.GetAccessSchedule()) &&
           EqualStringLists(a.GetBlockedURL(), b.GetBlockedURL()) &&
           EqualStringLists(a.GetBlockedKeyword(), b.GetBlockedKeyword()) &&
           EqualCategoryLists(a.GetBlockedCategory(), b.GetBlockedCategory());
}

bool SameMacAddress(const Zek::MACAddress& a, const Zek::MACAddress& b) {
    return a == b;
}

// This one test also decides, in BuildPolicyRequests, whether policies 1 to 4 are carried over,
// whether categories are written and whether the default policy is looked at.
bool CapabilitiesAllowCategories(const Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities) {
    return capabilities.GetMaxBlockedCategoryArray() > 0;
}

// ---- router calls

bool RouterSupportsContentFiltering(Zek::Device& device) {
    Vadrel::GetPolicySettingsCapabilitiesResponse capabilities;
    std::int32_t result = 0;
    const std::int32_t status = device.GetPolicySettingsCapabilities(&capabilities, &result, kRouterCallTimeoutSeconds);
    return succeededOK(status, result) && CapabilitiesAllowCategories(capabilities);
}

int CountDevicesWithPolicies(Zek::Device& device) {
    Vadrel::GetTMSSSSettingsResponse security;
    std::int32_t result = 0;
    // Asked first, because with parental control off the answer is 0 and the other two calls are
    // spared.
    std::int32_t status = device.GetTMSSSSettings(&security, &result, kRouterCallTimeoutSeconds);
    if (!succeededOK(status, result) || !security.GetPCEnabled())
        return 0;
    HotSpot::GetDeviceInfoResponse devices;
    status = device.GetDeviceInfo(&devices, &result, kRouterCallTimeoutSeconds);
    if (!succeededOK(status, result))
        return 0;
    Vadrel::GetPolicySettingsResponse policies;
    status = device.GetPolicySettings(&policies, &result, kRouterCallTimeoutSeconds);
    if (!succeededOK(status, result))
        return 0;
    const HotSpot::DeviceInfoArray known = devices.GetDeviceInfos();
    const Vadrel::AccessPolicyArray list = policies.GetAccessPolicyList();
    int count = 0;
    for (auto p = list.Begin(); p != list.End(); ++p) {
        const Vadrel::DeviceArray applied = (*p).GetAppliedDeviceList();
        for (auto d = applied.Begin(); d != applied.End(); ++d) {
            const Zek::MACAddress address = (*d).GetMacAddress();
            for (auto k = known.Begin(); k != known.End(); ++k) {
                // Counts pairs, not devices: if A is known and two policies name A, the result is
                // 2. The break keeps a device listed twice by the router from counting twice for
                // one pair.
                if (SameMacAddress(address, (*k).GetMACAddress())) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// The whole LCID is compared, not just its primary language, so Austrian German (3079) gets
// English.
int LocaleForLcid(unsigned lcid) {
    switch (lcid) {
    case 1031:
        return Zek_Vadrel_Locale_de_DE;
    case 1034:
        return Zek_Vadrel_Locale_es_ES;
    case 1036:
        return Zek_Vadrel_Locale_fr_FR;
    case 1040:
        return Zek_Vadrel_Locale_it_IT;
    default:
        return Zek_Vadrel_Locale_en_US;
    }
}

} // namespace ParentalControl
