#pragma once
// What the wizard controller asks of the application's wizard delegate. Every question is optional: an
// answer of none (the default of each method) means the delegate does not answer it, and the controller
// uses its fixed default. Nothing is cached: each question is asked again at every use.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/ObjectStore.h"

class ZinqElement;

namespace wizard {

class Bindings;
class ResourceLoader;
class WizardSession;
class WizardState;

class WizardDelegate {
public:
    using StateMap = std::map<std::string, std::shared_ptr<WizardState>>;

    virtual ~WizardDelegate() = default;

    virtual std::shared_ptr<ResourceLoader> resourceLoader() { return nullptr; }
    virtual std::shared_ptr<Bindings> bindings() { return nullptr; }
    // Markup files, asked at each (re)build of the window.
    virtual std::optional<std::string> zinqFrameFile() { return std::nullopt; }
    virtual std::optional<std::string> zinqContentFile() { return std::nullopt; }
    virtual std::optional<std::vector<std::string>> zinqAdditionalContentURLs() { return std::nullopt; }
    virtual std::optional<std::vector<std::string>> zinqResourcesURLs() { return std::nullopt; }
    virtual std::optional<bool> shouldInstallButtonBindings() { return std::nullopt; }
    virtual std::optional<std::string> bindingPrefixForNextButton() { return std::nullopt; }
    virtual std::optional<std::string> bindingPrefixForBackButton() { return std::nullopt; }
    virtual std::optional<std::string> bindingSuffixForDisabled() { return std::nullopt; }
    virtual std::optional<std::string> bindingSuffixForEnabled() { return std::nullopt; }
    virtual std::optional<std::string> bindingSuffixForVisible() { return std::nullopt; }
    virtual std::optional<bool> buttonsUseEnabledBinding() { return std::nullopt; }
    virtual std::optional<std::string> languageDropdownIdentifier() { return std::nullopt; }
    // The session's models and primary entities, and the pages; asked once.
    virtual std::optional<mac::ObjectModel> reversibleObjectModel() { return std::nullopt; }
    virtual std::optional<mac::ObjectModel> persistentObjectModel() { return std::nullopt; }
    virtual std::optional<std::string> reversibleObjectEntityName() { return std::nullopt; }
    virtual std::optional<std::string> persistentObjectEntityName() { return std::nullopt; }
    virtual void initializeSession(WizardSession& /*session*/) {}
    virtual std::optional<StateMap> registeredStates() { return std::nullopt; }
    virtual std::optional<std::string> initialStateIdentifier() { return std::nullopt; }
    virtual void wizardWillBecomeVisible() {}
    virtual void loadLocalizedResources() {}
    // An error's page, for callers of the controller's wrapper.
    virtual std::optional<std::string> stateIdentifierForError(const std::string& /*error*/) { return std::nullopt; }
    // The last step of routing a control hit or double click; true: handled.
    virtual bool handleControlHit(const std::shared_ptr<ZinqElement>& /*element*/) { return false; }
    virtual bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& /*element*/) { return false; }
};

} // namespace wizard
