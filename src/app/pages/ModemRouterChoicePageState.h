#pragma once
// The first page of a router with a built-in DSL modem: how it is to be used, as a modem-router on the
// telephone line or as a router behind a modem (the global binding "RouterType"). Next: the instructions
// page; Back closed; Cancel ends the wizard without a prompt (no worker runs yet).

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class ModemRouterChoicePageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};
