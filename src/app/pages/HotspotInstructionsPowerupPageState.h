#pragma once
// The cable sequence: power up the router, shown for the set-up key's router model (its model bindings: name,
// power switch, antennas). Next: plugging the supplied cable into the router; Back: the unplug-the-modem page.

#include "app/pages/CableInstructionPageBase.h"

class HotspotInstructionsPowerupPageState : public CableInstructionPageBase {
public:
    HotspotInstructionsPowerupPageState(std::string identifier, std::string pane);

protected:
    // The model bindings of the set-up key's router model.
    void enterWithSessionData(wizard::WizardSessionData& session) override;
};
