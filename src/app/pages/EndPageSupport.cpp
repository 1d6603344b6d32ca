#include "app/pages/EndPageSupport.h"

#include "app/state/SetupWizardState.h"

namespace endpages {

void showOnlyCloseButton(wizard::WizardState& page, bool closeEnabled) {
    auto loader = page.resourceLoader();
    page.setValueForBinding(std::string("false"), "BackNextButtonsVisible");
    page.setValueForBinding(BindingSwitch(closeEnabled), "CancelButtonEnabled");
    page.setValueForBinding(loader ? loader->controlTitleStringForID(kCloseButtonString).value_or(std::string())
                                   : std::string(),
                            "CancelButtonText");
}

} // namespace endpages
