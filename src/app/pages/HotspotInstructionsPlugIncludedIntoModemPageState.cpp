#include "app/pages/HotspotInstructionsPlugIncludedIntoModemPageState.h"

HotspotInstructionsPlugIncludedIntoModemPageState::HotspotInstructionsPlugIncludedIntoModemPageState(
    std::string identifier)
    : CableInstructionPageBase(std::move(identifier), "HotspotInstructionsPlugIncludedIntoModemPage",
                               kDidezezingPageIdentifier, kPlugIntoHotspotPageIdentifier) {}
