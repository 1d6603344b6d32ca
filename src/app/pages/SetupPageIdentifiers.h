#pragma once
// The identifiers of the set-up pages that other pages name as their Next or Back target (the page
// directory's rows; the success, failure and cancelling pages are the page base's, in SetupWizardState.h).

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
