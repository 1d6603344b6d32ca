/*
 * Gives an instruction page its fixed route: Next goes to a target given at construction, Cancel
 * ends the wizard, and other controls go to the base. Entering sets the button bindings first and
 * then calls the derived page's hook.
 */
#include "app/pages/CableInstructionPageBase.h"

#include "zinq/element/ZinqElement.h"

CableInstructionPageBase::CableInstructionPageBase(std::string identifier, std::string viewIdentifier,
                                                   std::string nextIdentifier, std::string backIdentifier)
    : SetupWizardState(std::move(identifier), std::move(viewIdentifier)), nextIdentifier_(std::move(nextIdentifier)),
      backIdentifier_(std::move(backIdentifier)) {}

void CableInstructionPageBase::prepareWithSessionData(wizard::WizardSessionData& session) {
    // The hook runs after the bindings are set, so a derived page can change a button state there
    // without having it overwritten.
    initializeUI();
    enterWithSessionData(session);
}

void CableInstructionPageBase::initializeUI() {
    SetupWizardState::initializeUI();
    for (const char* binding : {"BackNextButtonsVisible", "NextButtonEnabled", "BackButtonEnabled"})
        setValueForBinding(BindingSwitch(true), binding);
}

bool CableInstructionPageBase::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string known = knownButtonOf(element);
    if (known == "Next") {
        autoAdvanceToState(nextIdentifier_);
        return true;
    }
    if (known == "Cancel") {
        // No worker runs yet: the wizard ends and the application quits without a prompt.
        autoAdvanceToState(std::nullopt);
        return true;
    }
    // Back is not caught above; this class only supplies its target, through backStateIdentifier.
    return SetupWizardState::handleControlHit(element);
}
