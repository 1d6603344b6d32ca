#pragma once
// The cable sequence's first page when the instructions page found the Mac wired to the router: unplug the
// Mac's cable. Next: the unplug-the-modem page; Back: the instructions page.

#include "app/pages/CableInstructionPageBase.h"

class HotspotInstructionsWiredUnplugFromPCPageState : public CableInstructionPageBase {
public:
    HotspotInstructionsWiredUnplugFromPCPageState(std::string identifier, std::string pane);
};
