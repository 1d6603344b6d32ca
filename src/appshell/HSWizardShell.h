#pragma once
// The set-up wizard on the framework: the wizard controller made with the set-up delegate (through an
// adapter that answers the framework's questions from it), the pages given this shell as their host,
// the hyperlink dialogs on the framework's dialog cache, every new wizard window handed to the display,
// and the application asked to quit when the pages run out. It is what the application delegate drives
// (HSShellWizardController) and what the pages ask of the wizard (HSWizardHost). Main thread only.

#include "appshell/HSAppDelegateBase.h"
#include "appshell/HSWizardState.h"
#include "wizard/controller/WizardController.h"

#include <memory>

class HSWizardDelegateAdapter;
class HSTeskDialogCache;

class HSWizardShell : public HSShellWizardController,
                      public HSWizardHost,
                      public std::enable_shared_from_this<HSWizardShell> {
public:
    // The controller and its pages; none when the delegate cannot make a wizard (no session model or
    // pages), which the framework has logged.
    static std::shared_ptr<HSWizardShell> create(const std::shared_ptr<HSWizardControllerDelegateBase>& delegate);
    ~HSWizardShell() override;

    const std::shared_ptr<wizard::WizardController>& controller() const { return controller_; }

    // HSShellWizardController.
    void loadMainWizardUI() override;
    void loadLocalizedResources() override;
    mac::TerminateReply applicationShouldTerminate() override;
    std::shared_ptr<wizard::Bindings> globalBindings() override;
    std::shared_ptr<wizard::WizardController> frameworkController() override { return controller_; }

    // HSWizardHost.
    wizard::WizardSessionData* sessionData() override;
    bool actionButtonProperty(const std::string& name) override;
    std::shared_ptr<wizard::EasyTeskSheet>
    runEasyTeskSheet(const std::string& markupFile, HSWizardState& page,
                     std::function<void(const std::shared_ptr<ZinqElement>&)> callback) override;
    std::shared_ptr<wizard::TeskSheet> makeAdvancedSettingsWarningSheet() override;
    bool runConfirmationAlert(const std::string& title, const std::string& message, const std::string& firstButton,
                              const std::string& secondButton) override;

private:
    HSWizardShell() = default;

    std::shared_ptr<HSWizardControllerDelegateBase> delegate_;
    std::shared_ptr<HSWizardDelegateAdapter> adapter_;
    std::shared_ptr<HSTeskDialogCache> dialogCache_;
    std::shared_ptr<wizard::WizardController> controller_;
};

// The factory the entry gives the application delegate.
std::shared_ptr<HSShellWizardController>
HSMakeShellWizardController(const std::shared_ptr<HSWizardControllerDelegateBase>& delegate);
