#include "app/pages/HotspotInstructionsPowerupPageState.h"

#include "app/pages/SetupPageIdentifiers.h"

#include "app/bindings/SetupBindings.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"

HotspotInstructionsPowerupPageState::HotspotInstructionsPowerupPageState(std::string identifier, std::string pane)
    : CableInstructionPageBase(std::move(identifier), std::move(pane),
                               kHotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier,
                               kHotspotInstructionsWiredUnplugFromModemPageStateIdentifier) {}

void HotspotInstructionsPowerupPageState::enterWithSessionData(wizard::WizardSessionData&) {
    auto settings = HSSettings::siblingSettings();
    const std::string model = settings ? settings->modelName().value_or(std::string()) : std::string();
    SetModelBindings(this, model, SetupRouterModelTables());
}
