#pragma once
// The base of every wizard page ("state"). A page is known by its state identifier; it owns one pane of
// the wizard window (the pane whose Id is its zinqViewID), its own bindings (whose parent is the wizard's
// global table) and the hooks through which the state navigator prepares, shows, runs, commits and
// leaves it. Subclasses override the hooks; the base gives empty defaults and utilities for the Next and
// Back buttons, the page's elements and asking the wizard to move.
//
// Pages are made once, before the controller, and reused on every visit: a page keeps its fields between
// visits, and reset is where it clears them on a forward entry. Main thread only.

#include "wizard/bindings/Bindings.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/session/WizardSessionData.h"
#include "wizard/state/WizardPageHosts.h"
#include "zinq/properties/ZinqPropertyValue.h"

#include <memory>
#include <optional>
#include <string>

class ZinqElement;
class ZinqParser;

namespace wizard {

class WizardState : public std::enable_shared_from_this<WizardState> {
public:
    explicit WizardState(std::string stateIdentifier) : stateIdentifier_(std::move(stateIdentifier)) {}
    virtual ~WizardState() = default;
    WizardState(const WizardState&) = delete;
    WizardState& operator=(const WizardState&) = delete;

    // A new page of the class T (the state directories make their pages this way).
    template <typename T = WizardState> static std::shared_ptr<T> stateWithStateIdentifier(std::string identifier) {
        return std::make_shared<T>(std::move(identifier));
    }

    const std::string& stateIdentifier() const { return stateIdentifier_; }
    // The window and the controller are not kept alive by the page.
    std::shared_ptr<WizardPageWindow> teskWizard() const { return teskWizard_.lock(); }
    void setTeskWizard(const std::shared_ptr<WizardPageWindow>& window) { teskWizard_ = window; }
    std::shared_ptr<WizardPageController> wizardController() const { return wizardController_.lock(); }
    void setWizardController(const std::shared_ptr<WizardPageController>& controller) {
        wizardController_ = controller;
    }
    const std::shared_ptr<Bindings>& bindings() const { return bindings_; }
    // Another table: every name may answer otherwise (ZinqBindingChanges).
    void setBindings(std::shared_ptr<Bindings> bindings);
    const std::shared_ptr<ResourceLoader>& resourceLoader() const { return resourceLoader_; }
    void setResourceLoader(std::shared_ptr<ResourceLoader> loader) { resourceLoader_ = std::move(loader); }

    // Hooks, in the order of a visit (see the state navigator).
    // The Id of the page's pane; none shows no pane.
    virtual std::optional<std::string> zinqViewID() { return std::nullopt; }
    // Once, after every page has its bindings, loader and controller.
    virtual void configure() {}
    // Before each forward entry.
    virtual void reset() {}
    // On every entry (forward or back), just after the page became current.
    virtual void prepareWithSessionData(WizardSessionData& /*session*/) {}
    // After each entry; true passes over the page without showing it.
    virtual bool shouldAdvanceImmediately() { return false; }
    // After the pane is shown, on the next pass of the main loop.
    virtual void run() {}
    // Before each forward move away from the page.
    virtual void commitToSessionData(WizardSessionData& /*session*/) {}
    // When another page becomes current.
    virtual void exit() {}
    // Whether the application may quit (or the window close) now.
    virtual bool applicationShouldTerminate() { return true; }
    // Where Back leads; none: the page recorded at the last advance by the user.
    virtual std::optional<std::string> backStateIdentifier() { return std::nullopt; }
    // Where Next leads; none, or a page not registered, ends the wizard.
    virtual std::optional<std::string> nextStateIdentifier() { return std::nullopt; }
    // Control routing: true ends it here.
    virtual bool handleControlHit(const std::shared_ptr<ZinqElement>& /*element*/) { return false; }
    virtual bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& /*element*/) { return false; }
    virtual bool handleKeystroke(const std::string& /*keystroke*/, const std::shared_ptr<ZinqElement>& /*element*/) {
        return false;
    }
    // False rejects an edit field's text change.
    virtual bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& /*element*/, const std::string& /*text*/) {
        return true;
    }

    // Utilities.
    void enableActionButton() { setButtonBinding(true, true); }
    void disableActionButton() { setButtonBinding(true, false); }
    void enableBackButton() { setButtonBinding(false, true); }
    void disableBackButton() { setButtonBinding(false, false); }
    // Sets the value in the page's own bindings (none removes it) and asks the window for an update.
    void setValueForBinding(const std::optional<std::string>& value, const std::string& name);
    // The element at [zinqViewID, id] in the window's tree; none for a miss.
    std::shared_ptr<ZinqElement> findStateElementWithId(const std::string& elementId);
    void setStateElementPropertyValue(const std::optional<std::string>& value, const std::string& property,
                                      const std::string& elementId);
    // The element's resolved property value; none when there is no such element.
    std::optional<ZinqPropertyValue> stateElementPropertyValueForName(const std::string& property,
                                                                      const std::string& elementId);
    void collapseStateElementWithId(const std::string& elementId);
    void expandStateElementWithId(const std::string& elementId);
    void hideStateElementWithId(const std::string& elementId);
    void showStateElementWithId(const std::string& elementId);
    void commitInputControls();
    void deferZinqUpdates();
    void showZinqView();
    // A new markup parser whose host is the window's (none without a window or host).
    std::shared_ptr<ZinqParser> zinqParser();
    // Posts the wizard's advance notification: automatic (the Back target stays), or as the user's.
    void autoAdvanceState();
    void manualAdvanceState();
    // Posts the wizard's roll-back notification: the same as pressing Back.
    void rollBackState();

private:
    void setButtonBinding(bool nextButton, bool enable);

    std::string stateIdentifier_;
    std::weak_ptr<WizardPageWindow> teskWizard_;
    std::weak_ptr<WizardPageController> wizardController_;
    std::shared_ptr<Bindings> bindings_;
    std::shared_ptr<ResourceLoader> resourceLoader_;
};

} // namespace wizard
