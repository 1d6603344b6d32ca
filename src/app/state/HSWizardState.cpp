/*
 * Gives the wizard's pages their common services: the quit confirmation, access to bindings,
 * settings and session data, moving on to a named page, and the links that any page may show. Much
 * of it goes through the host, the bindings or the resource loader, any of which may be absent;
 * the calls then do nothing or return an empty result. A control hit is tried by element id first
 * and goes to the framework's WizardState only if no id handled it.
 */
#include "app/state/HSWizardState.h"

#include "app/resources/HSResourceLoader.h"
#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Workspace.h"
#include "services/ProductIdentity.h"
#include "wizard/bindings/Bindings.h"
#include "zinq/element/ZinqElement.h"

namespace {

constexpr unsigned kOkButtonString = 1;
constexpr unsigned kCancelButtonString = 2;

// Cuts the last path component: "/Volumes/Disc/Setup.app" gives "/Volumes/Disc". Both "/Setup.app"
// and a path without a slash give "/".
std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool HSWizardState::applicationShouldTerminate() {
    if (canQuitGracefully())
        return true;
    const auto texts = cancelConfirmationTitleAndMessage();
    auto wizardHost = host();
    // With no texts to show or no host to show them, the user cannot be asked, so quitting is
    // allowed.
    if (!texts || !wizardHost)
        return true;
    auto loader = resourceLoader();
    auto text = [&](unsigned id) {
        // A missing loader or string gives an empty button title; the alert is still shown.
        return loader ? loader->localizedStringForID(id).value_or(std::string()) : std::string();
    };
    return wizardHost->runConfirmationAlert(texts->first, texts->second, text(kOkButtonString),
                                            text(kCancelButtonString));
}

void HSWizardState::setBindingsWithDictionary(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
        setValueForBinding(value, name);
}

void HSWizardState::scheduleUpdate() {
    if (auto window = teskWizard())
        window->scheduleUpdate();
}

std::optional<std::string> HSWizardState::valueForSetting(const std::string& name) {
    // Settings come only from an HSResourceLoader; with another kind of loader, or none, there is
    // no value.
    auto loader = std::dynamic_pointer_cast<HSResourceLoader>(resourceLoader());
    return loader ? loader->valueForSetting(name) : std::nullopt;
}

void HSWizardState::manualAdvanceState() {
    auto wizardHost = host();
    // Passed on only while the host reports its action button as visible and not disabled, so the
    // page cannot be left by hand at a moment when the button would not allow it.
    if (wizardHost && wizardHost->actionButtonProperty("Visible") && !wizardHost->actionButtonProperty("Disabled"))
        WizardState::manualAdvanceState();
}

void HSWizardState::autoAdvanceToState(const std::optional<std::string>& identifier) {
    // Stored first, because autoAdvanceState() takes no target of its own.
    setNextStateIdentifier(identifier);
    autoAdvanceState();
}

std::optional<std::string> HSWizardState::nextStateIdentifier() {
    // A target set on the page wins over the framework's choice, until it is cleared with nullopt.
    return nextStateId_ ? nextStateId_ : WizardState::nextStateIdentifier();
}

std::optional<std::string> HSWizardState::valueForBinding(const std::string& name) const {
    return bindings() ? bindings()->valueForBinding(name) : std::nullopt;
}

wizard::WizardSessionData* HSWizardState::sessionData() {
    auto wizardHost = host();
    return wizardHost ? wizardHost->sessionData() : nullptr;
}

void HSWizardState::copyBindingToPasteBoard(const std::string& name) {
    // The page's table falls back to the wizard's global one through its parent.
    if (const auto value = valueForBinding(name))
        CopyStringToPasteboard(*value);
}

bool HSWizardState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (element && handleControlHitWithId(element->elementId()))
        return true;
    return WizardState::handleControlHit(element);
}

bool HSWizardState::handleControlHitWithId(const std::string& elementId) {
    if (elementId == "ChangeAdvancedSettings") {
        if (auto wizardHost = host())
            wizardHost->showAdvancedSettingsWarning(*this);
        // Counts as handled even without a host, so the hit is not passed on to WizardState.
        return true;
    }
    if (elementId == "OpenUserGuide")
        return openUserGuide();
    if (elementId == "CopyPassword") {
        copyBindingToPasteBoard("AdminPassword");
        return true;
    }
    return false;
}

std::string HSWizardState::userGuidePath() {
    const auto bundle = mac::Bundle::main();
    const std::string beside = parentFolder(bundle ? bundle->bundlePath() : std::string("/"));
    // The guide lies in a folder beside the application. For a parent of "/" the prefix is
    // emptied, which gives "/Documentation/User Guide.pdf" and not a path with two leading
    // slashes.
    return (beside == "/" ? std::string() : beside) + "/Documentation/User Guide.pdf";
}

bool HSWizardState::userGuideExists() {
    return mac::FileManager::fileExistsAtPath(userGuidePath());
}

bool HSWizardState::openUserGuide() {
    // When the guide is missing, nothing is opened and false is returned, so handleControlHit()
    // offers the hit to WizardState.
    return userGuideExists() && mac::Workspace::openFile(userGuidePath());
}
