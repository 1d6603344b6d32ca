#pragma once
// The set-up delegate as the framework's wizard delegate: each of the framework's questions answered by
// the delegate's own method (the markup files, the session model and entities, the bindings, the pages
// and the first page, the button binding names, loading the localized resources, unhandled control hits).
// The pages it hands over get the shell as their host. HSTeskDialogCache keeps the hyperlink dialogs on
// the framework's dialog cache. Main thread only.

#include "appshell/HSWizardControllerDelegateBase.h"
#include "appshell/HSWizardState.h"
#include "wizard/controller/WizardDelegate.h"
#include "wizard/hosts/TeskDialog.h"

#include <memory>

class HSWizardDelegateAdapter : public wizard::WizardDelegate {
public:
    HSWizardDelegateAdapter(std::shared_ptr<HSWizardControllerDelegateBase> delegate,
                            std::weak_ptr<HSWizardHost> pageHost);

    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override;
    std::shared_ptr<wizard::Bindings> bindings() override;
    std::optional<std::string> zinqFrameFile() override;
    std::optional<std::string> zinqContentFile() override;
    std::optional<std::vector<std::string>> zinqAdditionalContentURLs() override;
    std::optional<std::vector<std::string>> zinqResourcesURLs() override;
    std::optional<bool> shouldInstallButtonBindings() override;
    std::optional<std::string> bindingPrefixForNextButton() override;
    std::optional<std::string> bindingPrefixForBackButton() override;
    std::optional<std::string> bindingSuffixForEnabled() override;
    std::optional<std::string> bindingSuffixForVisible() override;
    std::optional<bool> buttonsUseEnabledBinding() override;
    std::optional<mac::ObjectModel> reversibleObjectModel() override;
    std::optional<mac::ObjectModel> persistentObjectModel() override;
    std::optional<std::string> reversibleObjectEntityName() override;
    std::optional<std::string> persistentObjectEntityName() override;
    // The pages; each application page is given the page host.
    std::optional<StateMap> registeredStates() override;
    std::optional<std::string> initialStateIdentifier() override;
    void wizardWillBecomeVisible() override;
    void loadLocalizedResources() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;

private:
    std::shared_ptr<HSWizardControllerDelegateBase> delegate_;
    std::weak_ptr<HSWizardHost> pageHost_;
};

class HSTeskDialogCache : public HSDialogCache {
public:
    HSTeskDialogCache() : cache_(std::make_shared<wizard::TeskDialogCache>()) {}
    void setResourceLoader(std::shared_ptr<HSResourceLoader> loader, std::vector<std::string> resourceURLs) override;
    void setBindings(std::shared_ptr<HSBindings> bindings) override;
    void showTeskDialogNamed(const std::string& name) override;
    const std::shared_ptr<wizard::TeskDialogCache>& cache() const { return cache_; }

private:
    std::shared_ptr<wizard::TeskDialogCache> cache_;
};
