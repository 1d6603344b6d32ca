#pragma once
// The identifiers of the set-up pages that other pages name as their Next or Back target (the page
// directory's rows; the success, failure and cancelling pages are the page base's, in SetupWizardState.h),
// and the first instruction page of a set-up.

#include <string>

inline constexpr const char* kModemRouterChoicePageIdentifier = "ModemRouterChoicePageStateIdentifier";
inline constexpr const char* kHotspotInstructionsPageIdentifier = "HotspotInstructionsPageStateIdentifier";
inline constexpr const char* kDidezezingPageIdentifier = "DidezezingPageStateIdentifier";

// The cable instruction sequence between the instructions and the connecting page.
inline constexpr const char* kUnplugFromPCPageIdentifier = "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier";
inline constexpr const char* kUnplugFromModemPageIdentifier =
    "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier";
inline constexpr const char* kPowerupPageIdentifier = "HotspotInstructionsPowerupPageStateIdentifier";
inline constexpr const char* kPlugIntoHotspotPageIdentifier =
    "HotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier";
inline constexpr const char* kPlugIntoModemPageIdentifier =
    "HotspotInstructionsPlugIncludedIntoModemPageStateIdentifier";

// The set-up's first instruction page for the set-up key's router model: the modem-router choice for the DSL
// family, else the instructions page.
std::string FirstInstructionPageIdentifier();
