#include "app/pages/HotspotInstructionsWiredUnplugFromPCPageState.h"

#include "app/pages/SetupPageIdentifiers.h"

HotspotInstructionsWiredUnplugFromPCPageState::HotspotInstructionsWiredUnplugFromPCPageState(std::string identifier,
                                                                                             std::string pane)
    : CableInstructionPageBase(std::move(identifier), std::move(pane),
                               kHotspotInstructionsWiredUnplugFromModemPageStateIdentifier,
                               kHotspotInstructionsPageStateIdentifier) {}
