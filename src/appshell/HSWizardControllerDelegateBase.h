#pragma once
// What the wizard controller asks of the application: its markup files, the session's model, the
// bindings, the pages, the first page and what to do with control hits no page handled. The base holds
// what the set-up application and the updater share; each program's delegate adds its bindings, pages and
// first page (SetupWizardControllerDelegate, UpdateWizardControllerDelegate).
//
// The named-dialog cache of hyperlinks belongs to the wizard's hosts; the delegate reaches it through
// HSDialogCache, which those hosts implement. Main thread only.

#include "appshell/HSBindings.h"
#include "appshell/HSResourceLoader.h"
#include "mac/ObjectStore.h"
#include "wizard/state/WizardState.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConfigFile;
class ZinqElement;

// The named dialogs that hyperlinks open (kept by the wizard's dialog host).
class HSDialogCache {
public:
    virtual ~HSDialogCache() = default;
    virtual void setResourceLoader(std::shared_ptr<HSResourceLoader> loader, std::vector<std::string> resourceURLs) = 0;
    virtual void setBindings(std::shared_ptr<HSBindings> bindings) = 0;
    virtual void showTeskDialogNamed(const std::string& name) = 0;
};

class HSWizardControllerDelegateBase {
public:
    // The program's bindings and the session model of the main bundle.
    explicit HSWizardControllerDelegateBase(std::shared_ptr<HSBindings> bindings);
    virtual ~HSWizardControllerDelegateBase() = default;

    void setConfigFile(std::shared_ptr<ConfigFile> configFile) { configFile_ = std::move(configFile); }
    const std::shared_ptr<ConfigFile>& configFile() const { return configFile_; }
    void setResourceLoader(std::shared_ptr<HSResourceLoader> loader);
    const std::shared_ptr<HSResourceLoader>& resourceLoader() const { return resourceLoader_; }
    void setBindings(std::shared_ptr<HSBindings> bindings);
    const std::shared_ptr<HSBindings>& bindings() const { return bindings_; }
    void setDialogCache(std::shared_ptr<HSDialogCache> cache);

    // The wizard loads its localized resources: the bindings are written again.
    void loadLocalizedResources() { resetBindings(); }
    void resetBindings();

    std::optional<std::string> zinqFrameFile();
    virtual std::optional<std::string> zinqContentFile() { return std::nullopt; }
    virtual std::optional<std::vector<std::string>> zinqAdditionalContentURLs() { return std::nullopt; }
    std::vector<std::string> zinqResourcesURLs();

    const std::optional<mac::ObjectModel>& reversibleObjectModel() const { return objectModel_; }
    const std::optional<mac::ObjectModel>& persistentObjectModel() const { return objectModel_; }
    std::string reversibleObjectEntityName() const { return "Reversible"; }
    std::string persistentObjectEntityName() const { return "Persistent"; }
    // The pages by identifier (a new state directory's).
    virtual std::map<std::string, std::shared_ptr<wizard::WizardState>> registeredStates() = 0;
    virtual std::optional<std::string> initialStateIdentifier() { return std::nullopt; }
    void wizardWillBecomeVisible() {}
    bool shouldInstallButtonBindings() const { return false; }
    std::string bindingPrefixForNextButton() const { return "NextButton"; }
    std::string bindingPrefixForBackButton() const { return "BackButton"; }
    bool buttonsUseEnabledBinding() const { return true; }
    std::string bindingSuffixForVisible() const { return "Visible"; }
    std::string bindingSuffixForEnabled() const { return "Enabled"; }

    // A control hit no page handled; true when handled.
    virtual bool handleControlHit(const std::shared_ptr<ZinqElement>& element);
    bool handleControlHitWithId(const std::string& elementId, const std::string& elementName);
    bool handleHyperlink(const std::string& elementId);
    virtual std::optional<std::string> dialogNameForHyperlinkId(const std::string& /*hyperlinkId*/) {
        return std::nullopt;
    }
    // Copies the FAQ page (and its pictures and style) into a fresh temporary folder and opens it in the
    // browser, at the anchor when one is given; whether it was opened.
    bool launchHotspotFAQwithAnchor(const std::optional<std::string>& anchor);
    // Copies the resource name.type into the folder; a missing resource is logged and counts as done.
    bool copyResource(const std::string& name, const std::string& type, const std::string& directory);

    // Where the FAQ page is copied to.
    static constexpr const char* kFaqFolder =
        "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/TarvolkDidezezFAQ";
    // The maker's privacy-policy page.
    static constexpr const char* kPrivacyPolicyURL = "http://www.tarvolk.com/US/en/privacypolicy";

private:
    std::shared_ptr<ConfigFile> configFile_;
    std::shared_ptr<HSResourceLoader> resourceLoader_;
    std::shared_ptr<HSBindings> bindings_;
    std::shared_ptr<HSDialogCache> dialogCache_;
    std::optional<mac::ObjectModel> objectModel_;
};
