#pragma once
// The application's base of wizard pages: explicit page-to-page jumps, binding and setting shortcuts,
// the user guide, copying the administrator password, and the quit check through canQuitGracefully.
// What a page needs of the wizard controller beyond the framework's page interfaces (the session, the
// action button's state, markup sheets over the page) it asks through HSWizardHost, which the wizard
// controller implements. Main thread only.

#include "mac/NotificationCenter.h"
#include "wizard/session/WizardSessionData.h"
#include "wizard/state/WizardState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class BackgroundThread;
class HSSettings;
class HSWizardState;

// The element's KnownButton ("Next", "Cancel"...), empty for none.
std::string knownButtonOf(const std::shared_ptr<ZinqElement>& element);

namespace wizard {
class EasyTeskSheet;
class TeskSheet;
} // namespace wizard

class HSWizardHost {
public:
    virtual ~HSWizardHost() = default;
    // The wizard's session; none before it exists.
    virtual wizard::WizardSessionData* sessionData() = 0;
    // A property of the wizard's action (Next) button: "Visible", "Disabled".
    virtual bool actionButtonProperty(const std::string& name) = 0;
    // A one-shot markup sheet over the page; the callback hears the control that closed it. The sheet, or none
    // when its file is not found.
    virtual std::shared_ptr<wizard::EasyTeskSheet>
    runEasyTeskSheet(const std::string& markupFile, HSWizardState& page,
                     std::function<void(const std::shared_ptr<ZinqElement>&)> callback) = 0;
    // The warning shown before the router's administration page opens: a sheet over the wizard window
    // ("AdvancedSettingsWarning.zinq" with the dialog frame's style and the popup background), not yet
    // shown; none when it cannot be made.
    virtual std::shared_ptr<wizard::TeskSheet> makeAdvancedSettingsWarningSheet() = 0;
    // A modal alert with a title, a message and two buttons; true for the first.
    virtual bool runConfirmationAlert(const std::string& title, const std::string& message,
                                      const std::string& firstButton, const std::string& secondButton) = 0;
};

class HSWizardState : public wizard::WizardState {
public:
    explicit HSWizardState(std::string stateIdentifier, std::optional<std::string> viewIdentifier = std::nullopt)
        : WizardState(std::move(stateIdentifier)), viewIdentifier_(std::move(viewIdentifier)) {}

    std::optional<std::string> zinqViewID() override { return viewIdentifier_; }

    void setHost(const std::shared_ptr<HSWizardHost>& host) { host_ = host; }
    std::shared_ptr<HSWizardHost> host() const { return host_.lock(); }

    // True when the page may quit at once; otherwise the user confirms.
    bool applicationShouldTerminate() override;
    virtual bool canQuitGracefully() { return true; }
    // Title and message of the quit confirmation; none quits without asking.
    virtual std::optional<std::pair<std::string, std::string>> cancelConfirmationTitleAndMessage() {
        return std::nullopt;
    }

    void setBindingsWithDictionary(const std::map<std::string, std::string>& values);
    void scheduleUpdate();
    std::optional<std::string> valueForSetting(const std::string& name);
    // Moves on as if Next were pressed, only while the Next button is visible and enabled.
    void manualAdvanceState();
    // Commits this page and moves to the page given (none: the page's own next page decides).
    void autoAdvanceToState(const std::optional<std::string>& identifier);
    void setNextStateIdentifier(const std::optional<std::string>& identifier) { nextStateId_ = identifier; }
    std::optional<std::string> nextStateIdentifier() override;
    std::optional<std::string> valueForBinding(const std::string& name) const;
    wizard::WizardSessionData* sessionData();

    using SheetCallback = std::function<void(const std::shared_ptr<ZinqElement>& closedBy)>;
    // A one-shot markup sheet over this page; the callback (when given) hears the control that closed it.
    std::shared_ptr<wizard::EasyTeskSheet> runEasyTeskSheet(const std::string& markupFile, SheetCallback callback);
    // The customer-support sheet: the page's CustomerSupportUrl for the settings' model, then
    // "CustomerSupport.zinq".
    std::shared_ptr<wizard::EasyTeskSheet> showCustomerSupportSheet(const HSSettings& settings, SheetCallback callback);

    // This page's binding of that name, else the wizard's; nothing happens when neither has one.
    void copyBindingToPasteBoard(const std::string& name);
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlHitWithId(const std::string& elementId);
    // "User Guide.pdf" in the "Documentation" folder beside the running bundle.
    bool userGuideExists();
    bool openUserGuide();

    // The advanced-settings warning sheet while it is open.
    const std::shared_ptr<wizard::TeskSheet>& advancedSettingsWarningSheet() const { return warningSheet_; }
    // The warning sheet closed: the page stops observing it and lets it go.
    void advancedSettingsWarningPopupFinished();

private:
    std::string userGuidePath();
    void advancedSettingsWarningPopup();
    bool advancedSettingsWarningPopupHandleControlHit(const std::string& elementId);
    void launchHotspotAdminPageFinished(BackgroundThread* thread);

    std::optional<std::string> viewIdentifier_;
    std::optional<std::string> nextStateId_;
    std::weak_ptr<HSWizardHost> host_;
    std::shared_ptr<wizard::TeskSheet> warningSheet_;
    std::shared_ptr<BackgroundThread> adminPageThread_;
    mac::ObserverToken warningObserver_ = 0;
};
