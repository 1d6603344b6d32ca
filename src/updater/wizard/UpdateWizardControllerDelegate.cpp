/*
 * Supplies the wizard controller with the updater's pages, content file and bindings, and deals
 * with control hits that the current page left alone. The controller asks for the page map while
 * it initialises; a short-lived directory creates both pages and hands over a copy of its map,
 * whose shared pointers keep the pages alive. The prompt page's identifier is given as the
 * starting point, so it has to match a key in that map.
 */
#include "updater/wizard/UpdateWizardControllerDelegate.h"

#include "mac/appkit/Application.h"
#include "services/LicenceAgreement.h"
#include "updater/wizard/UpdateBindings.h"
#include "updater/wizard/UpdatePages.h"
#include "zinq/element/ZinqElement.h"

std::shared_ptr<UpdateStateDirectory>
UpdateStateDirectory::directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader) {
    return std::make_shared<UpdateStateDirectory>(std::move(loader));
}

UpdateStateDirectory::UpdateStateDirectory(std::shared_ptr<HSResourceLoader> loader)
    : resourceLoader_(std::move(loader)) {
    registerStateObject(wizard::WizardState::stateWithStateIdentifier<UpdatePromptState>(kUpdatePromptStateIdentifier));
    registerStateObject(
        wizard::WizardState::stateWithStateIdentifier<UpdateProgressState>(kUpdateProgressStateIdentifier));
}

void UpdateStateDirectory::registerStateObject(const std::shared_ptr<wizard::WizardState>& state) {
    // A null state is skipped, and a second state with the same identifier replaces the first.
    if (state)
        states_[state->stateIdentifier()] = state;
}

UpdateWizardControllerDelegate::UpdateWizardControllerDelegate()
    : HSWizardControllerDelegateBase(std::make_shared<UpdateBindings>()) {}

std::optional<std::string> UpdateWizardControllerDelegate::zinqContentFile() {
    return resourceLoader() ? resourceLoader()->urlForResource("Update", "zinq") : std::nullopt;
}

std::optional<std::string> UpdateWizardControllerDelegate::initialStateIdentifier() {
    return std::string(kUpdatePromptStateIdentifier);
}

std::map<std::string, std::shared_ptr<wizard::WizardState>> UpdateWizardControllerDelegate::registeredStates() {
    // Each call makes a new directory and so new page objects, with none of the state of pages
    // handed out before.
    return UpdateStateDirectory::directoryWithResourceLoader(resourceLoader())->statesByIdentifier();
}

bool UpdateWizardControllerDelegate::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return false;
    const std::string known = element->stringPropertyWithName("KnownButton");
    // Both names lead to the same end, so the progress page can reuse its Cancel button as Close
    // after a failure by changing the caption alone.
    if (known == "Cancel" || known == "Close") {
        mac::Application::shared().terminate();
        return true;
    }
    if (element->elementId() == "AdditionalLicenseInfo") {
        LaunchAdditionalLicense();
        return true;
    }
    return HSWizardControllerDelegateBase::handleControlHit(element);
}
