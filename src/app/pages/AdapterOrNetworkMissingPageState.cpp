#include "app/pages/AdapterOrNetworkMissingPageState.h"

#include "platform/setup/HSSettings.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

void AdapterOrNetworkMissingPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void AdapterOrNetworkMissingPageState::initializeUI() {
    SetupWizardState::initializeUI();
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    setValueForBinding(std::string("true"), "BackNextButtonsVisible");
    setValueForBinding(BindingSwitch(!(sibling && sibling->isAlreadySetUp())), "BackButtonEnabled");
    setValueForBinding(std::string("true"), "NextButtonEnabled");
}

void AdapterOrNetworkMissingPageState::run() {
    SetupWizardState::run();
    ++countPageViews_;
}

bool AdapterOrNetworkMissingPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (element && element->stringPropertyWithName("KnownButton") == "Next" && worker()->threadRunning()) {
        setGlobalBinding(std::string("true"), "Working");
        setValueForBinding(std::string("false"), "NextButtonEnabled");
        worker()->resumeThreadAfterUserInput();
        scheduleUpdate();
        return true;
    }
    if (element && element->elementId() == "ShowCustomerSupport") {
        showCustomerSupportSheet(HSSettings::siblingSettings());
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
