#include "app/pages/HotspotInstructionsPlugIncludedIntoHotspotPageState.h"

#include "app/pages/SetupPageIdentifiers.h"

HotspotInstructionsPlugIncludedIntoHotspotPageState::HotspotInstructionsPlugIncludedIntoHotspotPageState(
    std::string identifier, std::string pane)
    : CableInstructionPageBase(std::move(identifier), std::move(pane),
                               kHotspotInstructionsPlugIncludedIntoModemPageStateIdentifier,
                               kHotspotInstructionsPowerupPageStateIdentifier) {}
