#pragma once
// The cable sequence: power up the router, shown for the set-up key's router model (its model bindings: name,
// power switch, antennas). Next: plugging the supplied cable into the router; Back: the unplug-the-modem page.

#include "app/pages/CableInstructionPageBase.h"
#include "app/pages/SetupPageIdentifiers.h"

class HotspotInstructionsPowerupPageState : public CableInstructionPageBase {
public:
    static constexpr const char* kIdentifier = kPowerupPageIdentifier;
    explicit HotspotInstructionsPowerupPageState(std::string identifier = kIdentifier);

protected:
    // The model bindings of the set-up key's router model.
    void enterWithSessionData(wizard::WizardSessionData& session) override;
};
