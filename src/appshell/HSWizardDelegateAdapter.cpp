/*
 * Passes the framework's questions on to the application's delegate, mostly unchanged. Plain
 * answers are wrapped in an optional that then holds a value, so the framework sees them as given.
 * Handing over the pages does more, as it also connects them to their host. The dialog cache at
 * the end passes the loader and bindings to the framework's cache and puts the dialogs it opens on
 * the display. The delegate is used without a null check, so the adapter must be made with one.
 */
#include "appshell/HSWizardDelegateAdapter.h"

#include "appshell/HSWindowPresenter.h"

// The host is held weakly because the shell that serves as host owns this adapter; a strong
// pointer would form a cycle and neither would be destroyed.
HSWizardDelegateAdapter::HSWizardDelegateAdapter(std::shared_ptr<HSWizardControllerDelegateBase> delegate,
                                                 std::weak_ptr<HSWizardHost> pageHost)
    : delegate_(std::move(delegate)), pageHost_(std::move(pageHost)) {}

std::shared_ptr<wizard::ResourceLoader> HSWizardDelegateAdapter::resourceLoader() {
    return delegate_->resourceLoader();
}

std::shared_ptr<wizard::Bindings> HSWizardDelegateAdapter::bindings() {
    return delegate_->bindings();
}

std::optional<std::string> HSWizardDelegateAdapter::zinqFrameFile() {
    return delegate_->zinqFrameFile();
}

std::optional<std::string> HSWizardDelegateAdapter::zinqContentFile() {
    return delegate_->zinqContentFile();
}

std::optional<std::vector<std::string>> HSWizardDelegateAdapter::zinqAdditionalContentURLs() {
    return delegate_->zinqAdditionalContentURLs();
}

// The optional holds a list even when there is no loader or no such resource; the list is then
// empty.
std::optional<std::vector<std::string>> HSWizardDelegateAdapter::zinqResourcesURLs() {
    return delegate_->zinqResourcesURLs();
}

std::optional<bool> HSWizardDelegateAdapter::shouldInstallButtonBindings() {
    return delegate_->shouldInstallButtonBindings();
}

std::optional<std::string> HSWizardDelegateAdapter::bindingPrefixForNextButton() {
    return delegate_->bindingPrefixForNextButton();
}

std::optional<std::string> HSWizardDelegateAdapter::bindingPrefixForBackButton() {
    return delegate_->bindingPrefixForBackButton();
}

std::optional<std::string> HSWizardDelegateAdapter::bindingSuffixForEnabled() {
    return delegate_->bindingSuffixForEnabled();
}

std::optional<std::string> HSWizardDelegateAdapter::bindingSuffixForVisible() {
    return delegate_->bindingSuffixForVisible();
}

std::optional<bool> HSWizardDelegateAdapter::buttonsUseEnabledBinding() {
    return delegate_->buttonsUseEnabledBinding();
}

std::optional<mac::ObjectModel> HSWizardDelegateAdapter::reversibleObjectModel() {
    return delegate_->reversibleObjectModel();
}

std::optional<mac::ObjectModel> HSWizardDelegateAdapter::persistentObjectModel() {
    return delegate_->persistentObjectModel();
}

std::optional<std::string> HSWizardDelegateAdapter::reversibleObjectEntityName() {
    return delegate_->reversibleObjectEntityName();
}

std::optional<std::string> HSWizardDelegateAdapter::persistentObjectEntityName() {
    return delegate_->persistentObjectEntityName();
}

std::optional<wizard::WizardDelegate::StateMap> HSWizardDelegateAdapter::registeredStates() {
    StateMap states = delegate_->registeredStates();
    // The map holds shared pointers, so setting the host here changes the very pages that are
    // returned. If the host is already gone, the pages are returned without one.
    if (const auto host = pageHost_.lock())
        for (const auto& [identifier, state] : states)
            if (const auto page = std::dynamic_pointer_cast<HSWizardState>(state))
                page->setHost(host);
    return states;
}

std::optional<std::string> HSWizardDelegateAdapter::initialStateIdentifier() {
    return delegate_->initialStateIdentifier();
}

void HSWizardDelegateAdapter::wizardWillBecomeVisible() {
    delegate_->wizardWillBecomeVisible();
}

// Ends in the delegate's resetBindings(), which writes the titles and screen measures into the
// table again.
void HSWizardDelegateAdapter::loadLocalizedResources() {
    delegate_->loadLocalizedResources();
}

bool HSWizardDelegateAdapter::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    return delegate_->handleControlHit(element);
}

void HSTeskDialogCache::setResourceLoader(std::shared_ptr<HSResourceLoader> loader,
                                          std::vector<std::string> resourceURLs) {
    // One call of the application's interface becomes two on the framework's cache, so the loader
    // and its resource files change together.
    cache_->setResourceLoader(std::move(loader));
    cache_->setZinqResourceURLs(std::move(resourceURLs));
}

void HSTeskDialogCache::setBindings(std::shared_ptr<HSBindings> bindings) {
    cache_->setBindings(std::move(bindings));
}

void HSTeskDialogCache::showTeskDialogNamed(const std::string& name) {
    // When the cache returns no dialog, nothing is presented and the caller is not told.
    if (const auto dialog = cache_->showTeskDialogNamed(name))
        HSPresentWindow(dialog->window());
}
