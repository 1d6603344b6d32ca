#include "app/pages/HotspotInstructionsPlugIncludedIntoModemPageState.h"

#include "app/pages/SetupPageIdentifiers.h"

HotspotInstructionsPlugIncludedIntoModemPageState::HotspotInstructionsPlugIncludedIntoModemPageState(
    std::string identifier, std::string pane)
    : CableInstructionPageBase(std::move(identifier), std::move(pane), kDidezezingPageStateIdentifier,
                               kHotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier) {}
