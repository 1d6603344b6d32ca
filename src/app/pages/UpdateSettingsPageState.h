#pragma once
// The worker's question before it changes the router: the changes to come (the administrator password
// becoming the wireless password, the radio turned on, the name announced). Next lets the waiting worker
// go on; the page stays until its next notification.

#include "app/state/SetupWizardState.h"

#include <memory>

class UpdateSettingsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};
