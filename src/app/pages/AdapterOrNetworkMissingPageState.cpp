/*
 * Prepares the buttons of a waiting page and lets the worker go on when Next is clicked. Preparing
 * runs the base first, then sets the bindings. Each run adds one to the count that
 * shouldEnterState checks, so after two runs the page is refused.
 */
#include "app/pages/AdapterOrNetworkMissingPageState.h"

#include "platform/setup/HSSettings.h"
#include "zinq/element/ZinqElement.h"

void AdapterOrNetworkMissingPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void AdapterOrNetworkMissingPageState::initializeUI() {
    SetupWizardState::initializeUI();
    std::shared_ptr<HSSettings> sibling = HSSettings::siblingSettings();
    setValueForBinding(BindingSwitch(true), "BackNextButtonsVisible");
    // Back is disabled only when sibling settings exist and report a finished set-up; with no
    // sibling it stays enabled.
    setValueForBinding(BindingSwitch(!(sibling && sibling->isAlreadySetUp())), "BackButtonEnabled");
    setValueForBinding(BindingSwitch(true), "NextButtonEnabled");
}

void AdapterOrNetworkMissingPageState::run() {
    SetupWizardState::run();
    ++countPageViews_;
}

bool AdapterOrNetworkMissingPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // The worker looks again.
    if (knownButtonOf(element) == "Next" && resumeWorkerAfterNext())
        return true;
    // A Next that could not resume the worker also ends up here.
    return SetupWizardState::handleControlHit(element);
}
