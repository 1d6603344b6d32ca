#include "app/pages/HotspotInstructionsPlugIncludedIntoHotspotPageState.h"

HotspotInstructionsPlugIncludedIntoHotspotPageState::HotspotInstructionsPlugIncludedIntoHotspotPageState(
    std::string identifier)
    : CableInstructionPageBase(std::move(identifier), "HotspotInstructionsPlugIncludedIntoHotspotPage",
                               kPlugIntoModemPageIdentifier, kPowerupPageIdentifier) {}
