#pragma once
// The cable sequence's last page: plug the supplied cable into the modem. Next: the connecting page, which
// starts the worker; Back: plugging the cable into the router.

#include "app/pages/CableInstructionPageBase.h"
#include "app/pages/SetupPageIdentifiers.h"

class HotspotInstructionsPlugIncludedIntoModemPageState : public CableInstructionPageBase {
public:
    static constexpr const char* kIdentifier = kPlugIntoModemPageIdentifier;
    explicit HotspotInstructionsPlugIncludedIntoModemPageState(std::string identifier = kIdentifier);
};
