#pragma once
// The cable sequence's last page: plug the supplied cable into the modem. Next: the connecting page, which
// starts the worker; Back: plugging the cable into the router.

#include "app/pages/CableInstructionPageBase.h"

class HotspotInstructionsPlugIncludedIntoModemPageState : public CableInstructionPageBase {
public:
    HotspotInstructionsPlugIncludedIntoModemPageState(std::string identifier, std::string pane);
};
