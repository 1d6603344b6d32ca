/*
 * Sets the page's buttons when the wizard prepares it and turns a hit on Next or Cancel into a
 * route. Next first stores the choice in the global binding RouterType, then moves on; hits on
 * other elements go to SetupWizardState.
 */
#include "app/pages/ModemRouterChoicePageState.h"

#include "app/pages/DslPageSupport.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "zinq/element/ZinqElement.h"

using namespace dslpages;

void ModemRouterChoicePageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void ModemRouterChoicePageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackButtonEnabled", BindingSwitch(false)},
                               {"NextButtonEnabled", BindingSwitch(true)},
                               {"CancelButtonEnabled", BindingSwitch(true)},
                               {"BackNextButtonsVisible", BindingSwitch(true)}});
}

bool ModemRouterChoicePageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string button = knownButtonOf(element);
    if (button == "Next") {
        // Only the router element is read: when it is missing or not selected, the choice falls to
        // DSLRouterRJ11.
        const std::shared_ptr<ZinqElement> router = findStateElementWithId("ModemRouterChoiceRouter");
        const bool behindModem = router && router->boolValueForProperty("Selected");
        // Stored globally because later pages read it: the PPPoE page's Back compares it with
        // DSLRouterRJ11.
        setGlobalBinding(std::string(behindModem ? "DSLRouterRJ45" : "DSLRouterRJ11"), "RouterType");
        autoAdvanceToState(std::string(kHotspotInstructionsPageStateIdentifier));
        return true;
    }
    if (button == "Cancel") {
        autoAdvanceToState(std::nullopt);
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
