/*
 * Turns a page's requests into writes to its own bindings, calls on the wizard window, or posted
 * notifications. Button changes take their binding name from the controller and then go through
 * setValueForBinding; the collapse, expand, hide and show helpers go through the element lookup to
 * a property write. The window and controller are held weakly and locked anew for each request, so
 * work that needs one is skipped while it is unset or gone. A page that calls deferZinqUpdates
 * must later reach showZinqView, which releases the hold.
 */
#include "wizard/state/WizardState.h"

#include "mac/NotificationCenter.h"
#include "wizard/navigation/WizardNotifications.h"
#include "zinq/binding/ZinqBindingChanges.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

namespace wizard {

void WizardState::setButtonBinding(bool nextButton, bool enable) {
    auto controller = wizardController();
    if (!controller)
        return;
    // The two modes write opposite values: disabling Next stores "false" under the enabled name,
    // or "true" under the disabled name.
    if (controller->buttonsUseEnabledBinding()) {
        setValueForBinding(enable ? "true" : "false", nextButton ? controller->bindingForNextButtonEnabled()
                                                                 : controller->bindingForBackButtonEnabled());
    } else {
        setValueForBinding(enable ? "false" : "true", nextButton ? controller->bindingForNextButtonDisabled()
                                                                 : controller->bindingForBackButtonDisabled());
    }
}

void WizardState::setBindings(std::shared_ptr<Bindings> bindings) {
    ZinqBindingChanges::noteAllChanged();
    bindings_ = std::move(bindings);
}

void WizardState::setValueForBinding(const std::optional<std::string>& value, const std::string& name) {
    // Without a table the value is dropped, yet the window is still asked to update.
    if (bindings_)
        bindings_->setValueForBinding(value, name);
    if (auto window = teskWizard())
        window->scheduleBindingsUpdate();
}

std::shared_ptr<ZinqElement> WizardState::findStateElementWithId(const std::string& elementId) {
    auto window = teskWizard();
    auto pane = zinqViewID();
    if (!window || !pane)
        return nullptr;
    // The pane's Id leads the path, so an element with the same Id in another page's pane is not
    // picked up.
    return window->findElementWithPath({*pane, elementId});
}

void WizardState::setStateElementPropertyValue(const std::optional<std::string>& value, const std::string& property,
                                               const std::string& elementId) {
    if (auto element = findStateElementWithId(elementId))
        element->setProperty(value, property);
}

std::optional<ZinqPropertyValue> WizardState::stateElementPropertyValueForName(const std::string& property,
                                                                               const std::string& elementId) {
    auto element = findStateElementWithId(elementId);
    if (!element)
        return std::nullopt;
    return element->propertyWithName(property);
}

void WizardState::collapseStateElementWithId(const std::string& elementId) {
    setStateElementPropertyValue("true", "Collapsed", elementId);
}

void WizardState::expandStateElementWithId(const std::string& elementId) {
    setStateElementPropertyValue("false", "Collapsed", elementId);
}

// Writes Visible and leaves Collapsed as it was, so expandStateElementWithId does not undo it;
// showStateElementWithId does.
void WizardState::hideStateElementWithId(const std::string& elementId) {
    setStateElementPropertyValue("false", "Visible", elementId);
}

void WizardState::showStateElementWithId(const std::string& elementId) {
    setStateElementPropertyValue("true", "Visible", elementId);
}

void WizardState::commitInputControls() {
    if (auto window = teskWizard())
        window->commitInputControls();
}

void WizardState::deferZinqUpdates() {
    if (auto window = teskWizard())
        window->setDeferUpdate(true);
}

void WizardState::showZinqView() {
    auto window = teskWizard();
    if (!window)
        return;
    // The pane is switched while layout may still be held back, so no pass runs on the old pane.
    // The hold must end before scheduleUpdate, which has no effect while updates are deferred.
    window->showPaneWithId(zinqViewID());
    window->setDeferUpdate(false);
    window->scheduleUpdate();
}

std::shared_ptr<ZinqParser> WizardState::zinqParser() {
    auto window = teskWizard();
    auto host = window ? window->zinqHost() : nullptr;
    if (!host)
        return nullptr;
    return ZinqParser::parserWithHost(host);
}

void WizardState::autoAdvanceState() {
    // The page must already be owned by a shared_ptr: shared_from_this throws otherwise, as it
    // would in a constructor.
    mac::NotificationCenter::defaultCenter().post(kWizardShouldAdvanceNotification, shared_from_this());
}

void WizardState::manualAdvanceState() {
    mac::NotificationCenter::defaultCenter().post(kWizardShouldAdvanceNotification, shared_from_this(),
                                                  {{kWizardAdvanceIsUserInitiated, true}});
}

void WizardState::rollBackState() {
    mac::NotificationCenter::defaultCenter().post(kWizardShouldRollBackNotification, shared_from_this());
}

} // namespace wizard
