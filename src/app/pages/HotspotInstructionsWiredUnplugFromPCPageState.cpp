#include "app/pages/HotspotInstructionsWiredUnplugFromPCPageState.h"

HotspotInstructionsWiredUnplugFromPCPageState::HotspotInstructionsWiredUnplugFromPCPageState(std::string identifier)
    : CableInstructionPageBase(std::move(identifier), "HotspotInstructionsWiredUnplugFromPCPage",
                               kUnplugFromModemPageIdentifier, kHotspotInstructionsPageIdentifier) {}
