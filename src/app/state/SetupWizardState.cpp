#include "app/state/SetupWizardState.h"

#include "wizard/bindings/Bindings.h"

void SetupWizardState::configure() {
    setNextStateIdentifier(std::nullopt);
    initializeUI();
}

void SetupWizardState::prepareWithSessionData(wizard::WizardSessionData& /*session*/) {
    promptForBack_ = true;
}

void SetupWizardState::initializeUI() {
    setValueForBinding(std::string("true"), "CancelButtonEnabled");
    if (bindings() && bindings()->parent())
        bindings()->parent()->setValueForBinding(std::string("false"), "Working");
}
