#include "app/pages/EndPageSupport.h"

#include "app/state/SetupWizardState.h"

namespace endpages {

void showOnlyCloseButton(wizard::WizardState& page, bool closeEnabled) {
    auto loader = page.resourceLoader();
    page.setValueForBinding(BindingSwitch(false), "BackNextButtonsVisible");
    page.setValueForBinding(BindingSwitch(closeEnabled), "CancelButtonEnabled");
    page.setValueForBinding(loader ? loader->controlTitleStringForID(kCloseButtonString).value_or(std::string())
                                   : std::string(),
                            "CancelButtonText");
    // Close is the only button left: Return closes the page.
    page.setValueForBinding(BindingSwitch(true), "CancelButtonIsDefault");
}

} // namespace endpages
