#pragma once
// The set-up pages' base: what a page that answers the worker's questions needs of it. (Stand-in until
// the full base with the notification routing arrives.)

#include "app/state/HSWizardState.h"

#include <memory>
#include <optional>
#include <string>

class SetupWizardState : public HSWizardState {
public:
    using HSWizardState::HSWizardState;

    void configure() override;
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    // Page binding "CancelButtonEnabled" "true", global binding "Working" "false".
    virtual void initializeUI();
    // Whether a repeated question may show the page again.
    virtual bool shouldEnterState() { return true; }

    bool promptForBack() const { return promptForBack_; }
    void setPromptForBack(bool prompt) { promptForBack_ = prompt; }

private:
    bool promptForBack_ = false;
};
