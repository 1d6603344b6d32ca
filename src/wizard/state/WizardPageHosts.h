#pragma once
// What a page asks of the objects around it, as interfaces, so that pages run headless under test and
// the wizard window host and the wizard controller implement them: the window that shows the page's pane
// and the controller that knows how the Next and Back buttons are bound.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZinqElement;
class ZinqHost;

namespace wizard {

// The wizard window (the host of the wizard's element tree).
class WizardPageWindow {
public:
    virtual ~WizardPageWindow() = default;

    // A full layout and view update of the tree soon (not while updates are deferred).
    virtual void scheduleUpdate() = 0;
    // An update soon after binding values changed: a full layout only when a changed value may change a size.
    virtual void scheduleBindingsUpdate() { scheduleUpdate(); }
    // The element found by each Id in turn, starting from the tree's root; none for a miss.
    virtual std::shared_ptr<ZinqElement> findElementWithPath(const std::vector<std::string>& idPath) = 0;
    // The field being edited ends editing and delivers its text.
    virtual void commitInputControls() = 0;
    // Holds layout passes back while true.
    virtual void setDeferUpdate(bool defer) = 0;
    // Shows the pane with that Id and collapses every other pane (all of them for none).
    virtual void showPaneWithId(const std::optional<std::string>& paneId) = 0;
    // The host of the tree, for the parsers of pages that build elements.
    virtual std::shared_ptr<ZinqHost> zinqHost() = 0;
};

// The wizard controller's answers about the buttons' bindings.
class WizardPageController {
public:
    virtual ~WizardPageController() = default;

    // True: pages write the buttons' enabled bindings; false: their disabled bindings.
    virtual bool buttonsUseEnabledBinding() = 0;
    virtual std::string bindingForNextButtonEnabled() = 0;
    virtual std::string bindingForNextButtonDisabled() = 0;
    virtual std::string bindingForBackButtonEnabled() = 0;
    virtual std::string bindingForBackButtonDisabled() = 0;
};

} // namespace wizard
