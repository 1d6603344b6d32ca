#pragma once
// The cable sequence: plug the supplied cable into the router. Next: plugging it into the modem; Back: the
// power-up page.

#include "app/pages/CableInstructionPageBase.h"
#include "app/pages/SetupPageIdentifiers.h"

class HotspotInstructionsPlugIncludedIntoHotspotPageState : public CableInstructionPageBase {
public:
    static constexpr const char* kIdentifier = kPlugIntoHotspotPageIdentifier;
    explicit HotspotInstructionsPlugIncludedIntoHotspotPageState(std::string identifier = kIdentifier);
};
