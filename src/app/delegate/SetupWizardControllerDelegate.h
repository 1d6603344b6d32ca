#pragma once
// The set-up wizard's delegate: the shared delegate (HSWizardControllerDelegateBase) with the set-up
// application's bindings, content file and 31 pages, the settings file the command line names, the first
// page (the connecting page when the set-up key says the router is already set up) and the clean-up of a
// removed install. Main thread only.

#include "appshell/HSWizardControllerDelegateBase.h"

class SetupWizardControllerDelegate : public HSWizardControllerDelegateBase {
public:
    // Its bindings are a new SetupBindings; applies a settings file named by the user default "xml" and
    // fixes the first page.
    SetupWizardControllerDelegate();

    std::optional<std::string> zinqContentFile() override;
    std::optional<std::vector<std::string>> zinqAdditionalContentURLs() override { return std::vector<std::string>{}; }
    std::optional<std::string> initialStateIdentifier() override { return initialStateIdentifier_; }
    // The pages of a new SetupStateDirectory, which holds the first page and every page the page base's routes
    // name (else the start stops there).
    std::map<std::string, std::shared_ptr<wizard::WizardState>> registeredStates() override;
    // The product was removed by hand since it was installed: its leftovers go.
    void cleanupPreviousInstall();

private:
    std::string initialStateIdentifier_;
};
