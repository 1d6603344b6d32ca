#pragma once
// The cable sequence: plug the supplied cable into the router. Next: plugging it into the modem; Back: the
// power-up page.

#include "app/pages/CableInstructionPageBase.h"

class HotspotInstructionsPlugIncludedIntoHotspotPageState : public CableInstructionPageBase {
public:
    HotspotInstructionsPlugIncludedIntoHotspotPageState(std::string identifier, std::string pane);
};
