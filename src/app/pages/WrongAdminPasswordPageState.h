#pragma once
// The worker's question for the router's administrator password (the one it knows did not work). Next,
// enabled only for a password the router's rule accepts, answers the waiting worker with the typed password
// trimmed once and resumes it; the page stays until the worker's next notification moves the wizard on.
// Back is open unless the set-up key says the router is already set up.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <string>

class WrongAdminPasswordPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Next is enabled only for a password the router's rule accepts; text is the edit's as typed (trimmed here).
    bool validateAdminPassword(const std::string& text);
};
