#pragma once
// The router's side of the parental controls: what the router client needs before it switches the
// security service on.

#include <cstdint>

namespace Zek {
class Device;
}

namespace ParentalControl {

// True when GetPolicySettingsCapabilities succeeds with the Result OK and the router takes content
// categories (MaxBlockedCategoryArray above 0); false on any failure.
bool RouterSupportsContentFiltering(Zek::Device& device);

// The ActivateTMSSS Locale value for a UI language: German, Spanish, French and Italian by their exact
// LCIDs, English for everything else.
int LocaleForLcid(unsigned lcid);

} // namespace ParentalControl
