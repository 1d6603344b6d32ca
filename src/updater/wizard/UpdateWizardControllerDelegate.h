#pragma once
// The updater's answers to the wizard: its content file ("Update.zinq"), its two pages made by its own
// state directory, the licence prompt as the first page, its bindings, and the control hits no page
// handled: Cancel or Close ends the application, "AdditionalLicenseInfo" opens the installed model's
// additional licence notice, anything else goes to the shared delegate's handling. Main thread only.

#include "appshell/HSWizardControllerDelegateBase.h"

#include <map>
#include <memory>
#include <string>

// The updater's pages, in their fixed order: the licence prompt, then the progress page.
class UpdateStateDirectory {
public:
    static std::shared_ptr<UpdateStateDirectory> directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader);
    explicit UpdateStateDirectory(std::shared_ptr<HSResourceLoader> loader);

    // A copy of the pages by identifier.
    std::map<std::string, std::shared_ptr<wizard::WizardState>> statesByIdentifier() const { return states_; }
    void registerStateObject(const std::shared_ptr<wizard::WizardState>& state);

private:
    std::shared_ptr<HSResourceLoader> resourceLoader_;
    std::map<std::string, std::shared_ptr<wizard::WizardState>> states_;
};

class UpdateWizardControllerDelegate : public HSWizardControllerDelegateBase {
public:
    // Its bindings are a new UpdateBindings.
    UpdateWizardControllerDelegate();

    std::optional<std::string> zinqContentFile() override;
    std::optional<std::string> initialStateIdentifier() override;
    std::map<std::string, std::shared_ptr<wizard::WizardState>> registeredStates() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};
