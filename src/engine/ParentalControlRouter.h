#pragma once
// The router's side of the parental controls. The router keeps its access policies, their capabilities,
// the default policy and the security service's settings in the parental-control namespace, and its list
// of known client devices in the hotspot namespace. These operations read those answers into a policy
// map, build the map back into requests with flags that say which requests differ from what the router
// has, compare router records, and tell the router client what it needs before it switches the security
// service on. Only RouterSupportsContentFiltering and CountDevicesWithPolicies call the router.
//
// On a router that takes content categories (MaxBlockedCategoryArray above 0) the security service's
// policies 1 to 4 are carried over unchanged and the device policies are numbered from 5; on any other
// router they are numbered from 1.

#include "engine/ParentalControlPolicy.h"

#include <cstdint>

namespace Zek {
class Device;
class MACAddress;
namespace Zorva_Vadrel {
class AccessPolicyArray;
class AccessSchedule;
class DeviceArray;
class GetDefaultPolicySettingResponse;
class GetPolicySettingsCapabilitiesResponse;
class GetPolicySettingsResponse;
class GetTMSSSSettingsResponse;
class IntArray;
class SetPolicySettings;
class SetTMSSSSettings;
class StringArray;
} // namespace Zorva_Vadrel
namespace Zorva_HotSpot {
class DeviceInfoArray;
class GetDeviceInfoResponse;
class SetDeviceInfo;
} // namespace Zorva_HotSpot
} // namespace Zek

namespace ParentalControl {

// True when GetPolicySettingsCapabilities succeeds with the Result OK and the router takes content
// categories (MaxBlockedCategoryArray above 0); false on any failure.
bool RouterSupportsContentFiltering(Zek::Device& device);

// The ActivateTMSSS Locale value for a UI language: German, Spanish, French and Italian by their exact
// LCIDs, English for everything else.
int LocaleForLcid(unsigned lcid);

// The map cleared, then one entry per device named in the policies (keyed and addressed by the device's
// MAC text), filled from its policy; a device named twice ends with the later policy.
void ReadPoliciesFromList(const Zek::Zorva_Vadrel::AccessPolicyArray& list, DevicePolicyMap* policies);

// The map cleared, then one entry without a policy per device the router knows (its friendly name, the
// simple form "always", level open); then, device by device through the router's policies, the entries of
// known devices filled from their policies until the policy slots are taken. *policySlots: the
// router's MaxPolicyNumber - FirstAccessPolicyNumber + 1, never below 0, and 0 when the router reports no
// MaxPolicyNumber.
void ReadPolicies(const Zek::Zorva_HotSpot::GetDeviceInfoResponse& devices,
                  const Zek::Zorva_Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                  const Zek::Zorva_Vadrel::GetPolicySettingsResponse& policies, int* policySlots, DevicePolicyMap* map);

// RecordPolicyMetrics over the policies read from the three answers.
void RecordRouterPolicyMetrics(const Zek::Zorva_HotSpot::GetDeviceInfoResponse& devices,
                               const Zek::Zorva_Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                               const Zek::Zorva_Vadrel::GetPolicySettingsResponse& policies);

// Fills the caller's requests from the map and says which of them differ from the router's answers:
// - setDeviceInfo: every entry's device (its own name, else the policy name); deviceInfoChanged when the
//   list differs from the router's;
// - setPolicies: the security service's policies 1 to 4 copied (category routers), then one policy per
//   entry with a policy and a usable MAC address, numbered on; policiesChanged when the list differs;
// - defaultPolicyChanged: a category router whose default policy is not 4 (the caller sets 4);
// - setSecurity and securitySettingsChanged: when policies or the default changed, the router's WTP
//   settings with parental control on, changed when the router had it off; otherwise both untouched.
void BuildPolicyRequests(const DevicePolicyMap& map,
                         const Zek::Zorva_Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities,
                         const Zek::Zorva_HotSpot::GetDeviceInfoResponse& devices, bool* deviceInfoChanged,
                         Zek::Zorva_HotSpot::SetDeviceInfo* setDeviceInfo,
                         const Zek::Zorva_Vadrel::GetPolicySettingsResponse& routerPolicies, bool* policiesChanged,
                         Zek::Zorva_Vadrel::SetPolicySettings* setPolicies,
                         const Zek::Zorva_Vadrel::GetDefaultPolicySettingResponse& defaultPolicy,
                         bool* defaultPolicyChanged, const Zek::Zorva_Vadrel::GetTMSSSSettingsResponse& security,
                         bool* securitySettingsChanged, Zek::Zorva_Vadrel::SetTMSSSSettings* setSecurity);

// Comparisons of router records: equal sizes and every item of the first matched with a distinct equal
// item of the second (order never matters, repeats do).
bool EqualPolicyLists(const Zek::Zorva_Vadrel::AccessPolicyArray& a, const Zek::Zorva_Vadrel::AccessPolicyArray& b);
bool EqualDeviceLists(const Zek::Zorva_Vadrel::DeviceArray& a, const Zek::Zorva_Vadrel::DeviceArray& b);
bool EqualDeviceInfoLists(const Zek::Zorva_HotSpot::DeviceInfoArray& a, const Zek::Zorva_HotSpot::DeviceInfoArray& b);
bool EqualStringLists(const Zek::Zorva_Vadrel::StringArray& a, const Zek::Zorva_Vadrel::StringArray& b);
bool EqualCategoryLists(const Zek::Zorva_Vadrel::IntArray& a, const Zek::Zorva_Vadrel::IntArray& b);
// Number, name, status, devices, schedule, blocked addresses, keywords and categories, in that order.
bool EqualPolicies(const Zek::Zorva_Vadrel::AccessPolicy& a, const Zek::Zorva_Vadrel::AccessPolicy& b);
// The seven day strings.
bool EqualSchedules(const Zek::Zorva_Vadrel::AccessSchedule& a, const Zek::Zorva_Vadrel::AccessSchedule& b);
// The six address bytes (two blank values are equal).
bool SameMacAddress(const Zek::MACAddress& a, const Zek::MACAddress& b);

// MaxBlockedCategoryArray above 0.
bool CapabilitiesAllowCategories(const Zek::Zorva_Vadrel::GetPolicySettingsCapabilitiesResponse& capabilities);

// With the security service's parental control on: the (policy, device) pairs whose device the router
// knows. 0 when any of the three reads fails or does not answer OK.
int CountDevicesWithPolicies(Zek::Device& device);

} // namespace ParentalControl
