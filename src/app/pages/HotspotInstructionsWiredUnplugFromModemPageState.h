#pragma once
// The cable sequence: unplug the modem's cable. Next: the power-up page; Back: the unplug-the-Mac page when
// the instructions page found the Mac wired (its session value), else the instructions page.

#include "app/pages/CableInstructionPageBase.h"

class HotspotInstructionsWiredUnplugFromModemPageState : public CableInstructionPageBase {
public:
    HotspotInstructionsWiredUnplugFromModemPageState(std::string identifier, std::string pane);
    std::optional<std::string> backStateIdentifier() override;
    bool wiredLAN() const { return wiredLAN_; }

protected:
    void enterWithSessionData(wizard::WizardSessionData& session) override;

private:
    bool wiredLAN_ = false;
};
