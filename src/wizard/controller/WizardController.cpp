/*
 * Connects a delegate's pages, bindings and resources to a window and routes the window's events.
 * initialize builds the session, the navigator and a table for each page; loadMainWizardUI may run
 * again later, replacing the window and returning to the first page, which is how a language
 * change takes effect. Control hits go to the current page, then to the Next, Back and language
 * controls, then to the delegate. The delegate is held weakly, so the wrappers fall back to
 * defaults once it is gone. usable_ stays false when the delegate's answers are incomplete, and
 * then no window is loaded.
 */
#include "wizard/controller/WizardController.h"

#include <any>

#include "mac/NotificationCenter.h"
#include "platform/log/TeskLog.h"
#include "wizard/navigation/WizardNotifications.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"

namespace wizard {

std::shared_ptr<WizardController>
WizardController::createWithDelegate(const std::shared_ptr<WizardDelegate>& delegate) {
    // Made in two steps because initialize calls weak_from_this and shared_from_this, which need a
    // shared_ptr to own the object already; a constructor could not use them.
    auto controller = std::make_shared<WizardController>();
    controller->delegate_ = delegate;
    controller->initialize();
    return controller;
}

void WizardController::initialize() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    resourceLoader_ = delegate ? delegate->resourceLoader() : nullptr;
    globalBindings_ = std::make_shared<Bindings>();
    // With the page tables made below, this gives the lookup order page, wizard, application.
    globalBindings_->setParent(delegate ? delegate->bindings() : nullptr);

    session_ = std::make_shared<WizardSession>();
    const std::optional<mac::ObjectModel> reversibleModel = delegate ? delegate->reversibleObjectModel() : std::nullopt;
    const std::optional<mac::ObjectModel> persistentModel = delegate ? delegate->persistentObjectModel() : std::nullopt;
    const std::optional<std::string> reversibleEntity =
        delegate ? delegate->reversibleObjectEntityName() : std::nullopt;
    const std::optional<std::string> persistentEntity =
        delegate ? delegate->persistentObjectEntityName() : std::nullopt;
    std::optional<StateNavigator::StateMap> states;
    // The four answers can be present only if there is a delegate, so it is used without a check
    // in this block. One missing answer leaves states empty and ends the set-up below.
    if (reversibleModel && persistentModel && reversibleEntity && persistentEntity) {
        session_->initReversibleDataWithModel(*reversibleModel, *reversibleEntity);
        session_->initPersistentDataWithModel(*persistentModel, *persistentEntity);
        session_->setInitialStateIdentifier(delegate->initialStateIdentifier());
        delegate->initializeSession(*session_);
        states = delegate->registeredStates();
    }
    navigator_ = std::make_unique<StateNavigator>();
    if (!states) {
        // Without models, entities and pages there is no session to keep and no page to show.
        TeskLog(kTeskLogError, "The wizard delegate gives no session models, entity names or pages: no wizard is made");
        return;
    }
    navigator_->setStateMap(std::move(*states));
    navigator_->setWizardSession(session_);
    navigator_->setInitialStateIdentifier(delegate->initialStateIdentifier());
    // Kept as a plain pointer because the observer just compares it with the sender. The weak
    // reference keeps the observer from holding the controller alive.
    const StateNavigator* navigator = navigator_.get();
    std::weak_ptr<WizardController> weak = weak_from_this();
    mac::NotificationCenter::defaultCenter().addObserver(
        kNavigatedToNilStateNotification,
        [navigator, weak](const mac::Notification& notification) {
            // The notification centre is shared, so another wizard's navigator may be the sender.
            // An object of another type makes any_cast answer null and is ignored too.
            const auto* sender = std::any_cast<StateNavigator*>(&notification.object);
            const std::shared_ptr<WizardController> self = weak.lock();
            if (!self || !sender || *sender != navigator)
                return;
            // Leaving the last page ends the wizard through this callback; if none was set,
            // nothing happens.
            if (self->terminate_)
                self->terminate_();
        },
        this);
    const std::shared_ptr<WizardController> self = shared_from_this();
    for (const std::shared_ptr<WizardState>& state : navigator_->states()) {
        // A table of its own lets a page override a name without changing it for the other pages;
        // names it lacks come from the wizard's table.
        auto pageBindings = std::make_shared<Bindings>();
        pageBindings->setParent(globalBindings_);
        state->setBindings(std::move(pageBindings));
        state->setResourceLoader(resourceLoader_);
        // There is no window yet; adoptTeskWizard hands it to the pages once one is loaded.
        state->setTeskWizard(nullptr);
        state->setWizardController(self);
        // Comes last, so that the page already has its bindings, loader and controller when it
        // configures itself.
        state->configure();
    }
    usable_ = true;
}

WizardController::~WizardController() {
    // Pending calls and the observer are registered under this address, so both are withdrawn
    // before the object is gone.
    cancelPerformsOf(this);
    if (teskWizard_)
        teskWizard_->invalidate();
    mac::NotificationCenter::defaultCenter().removeObservers(this);
}

void WizardController::loadLocalizedResources() {
    if (const std::shared_ptr<WizardDelegate> delegate = delegate_.lock())
        delegate->loadLocalizedResources();
}

void WizardController::loadMainWizardUI() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    if (!usable_ || !delegate) {
        TeskLog(kTeskLogError, "The wizard cannot show a window: it has no session or pages");
        return;
    }
    // The strings are loaded before the window is built, so that after a language change the new
    // window is made with the new texts.
    loadLocalizedResources();
    const std::optional<std::string> frame = delegate->zinqFrameFile();
    std::shared_ptr<TeskWizard> wizard = TeskWizard::teskWizardWithFrame(
        frame.value_or(std::string()), delegate->zinqContentFile(),
        delegate->zinqAdditionalContentURLs().value_or(std::vector<std::string>{}), shared_from_this());
    // The pages must have the new window before the navigator enters the first one below.
    adoptTeskWizard(std::move(wizard));
    teskWizard_->hideAllPanes();
    delegate->wizardWillBecomeVisible();
    // A delegate that gives no answer gets the bindings installed.
    if (delegate->shouldInstallButtonBindings().value_or(true))
        installButtonBindings();
    if (windowBuilt_)
        windowBuilt_(*teskWizard_);
    // The first page is entered while the window is still hidden, so the window appears with its
    // content in place. On a reload this also takes the user back to the start.
    navigator_->setCurrentStateToInitialState();
    teskWizard_->showWindowCentered();
    if (windowShown_)
        windowShown_(*teskWizard_);
}

void WizardController::adoptTeskWizard(std::shared_ptr<TeskWizard> wizard) {
    // On a reload the old window is shut off before its pointer is dropped; on the first load
    // there is none.
    if (teskWizard_)
        teskWizard_->invalidate();
    teskWizard_ = std::move(wizard);
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    const std::optional<std::string> dropdownId = delegate ? delegate->languageDropdownIdentifier() : std::nullopt;
    if (dropdownId) {
        // The identifier is kept for controlHit, which recognises the language list by it. Without
        // an identifier from the delegate the list is left unfilled.
        languageDropdown_.setDropdownIdentifier(*dropdownId);
        languageDropdown_.populateLanguageDropdownInZinqElement(teskWizard_->rootElement(),
                                                                resourceLoader_ ? resourceLoader_->lcid() : 0);
    }
    const std::shared_ptr<WizardController> self = shared_from_this();
    // The pages still refer to the window that was just invalidated, or to none, until this loop
    // has run.
    for (const std::shared_ptr<WizardState>& state : navigator_->states()) {
        state->setTeskWizard(teskWizard_);
        state->setWizardController(self);
    }
}

// Ties the two navigation buttons to binding names instead of setting their state directly, so
// pages control them by writing values. With the default names, Next gets "~nextbutton_visible"
// for Visible and "~nextbutton_disabled" for Disabled. A window without one of the buttons is
// accepted.
void WizardController::installButtonBindings() {
    const std::shared_ptr<ZinqElement> next = teskWizard_->actionButton();
    const std::shared_ptr<ZinqElement> back = teskWizard_->backButton();
    if (next)
        next->setProperty(std::string("~").append(bindingForNextButtonVisible()), "Visible");
    if (back)
        back->setProperty(std::string("~").append(bindingForBackButtonVisible()), "Visible");
    // The element has a Disabled property and no separate enabled one here, so a binding that says
    // "enabled" is inverted with "!": "~!nextbutton_enabled" disables the button while the value
    // is false.
    if (buttonsUseEnabledBinding()) {
        if (next)
            next->setProperty(std::string("~!").append(bindingForNextButtonEnabled()), "Disabled");
        if (back)
            back->setProperty(std::string("~!").append(bindingForBackButtonEnabled()), "Disabled");
    } else {
        if (next)
            next->setProperty(std::string("~").append(bindingForNextButtonDisabled()), "Disabled");
        if (back)
            back->setProperty(std::string("~").append(bindingForBackButtonDisabled()), "Disabled");
    }
}

TerminateReply WizardController::applicationShouldTerminate() {
    const std::shared_ptr<WizardState> page = currentState();
    // With no current page nothing can object, so the answer is Now; otherwise the page decides,
    // and its refusal becomes Cancel.
    return !page || page->applicationShouldTerminate() ? TerminateReply::Now : TerminateReply::Cancel;
}

void WizardController::setResourceLoader(std::shared_ptr<ResourceLoader> loader) {
    resourceLoader_ = std::move(loader);
    // The pages were given the earlier loader in initialize, so replacing the member alone would
    // leave them with the old one.
    for (const std::shared_ptr<WizardState>& state : navigator_->states())
        state->setResourceLoader(resourceLoader_);
}

std::shared_ptr<WizardState> WizardController::currentState() const {
    return navigator_ ? navigator_->currentState() : nullptr;
}

std::shared_ptr<mac::Window> WizardController::window() const {
    return teskWizard_ ? teskWizard_->window() : nullptr;
}

std::shared_ptr<ZinqElement> WizardController::Zinq() const {
    return teskWizard_ ? teskWizard_->rootElement() : nullptr;
}

std::optional<std::string> WizardController::pathForResource(const std::string& name, const std::string& type) {
    return resourceLoader_ ? resourceLoader_->pathForResource(name, type) : std::nullopt;
}

std::optional<std::string> WizardController::urlForResource(const std::string& name, const std::string& type) {
    return resourceLoader_ ? resourceLoader_->urlForResource(name, type) : std::nullopt;
}

std::optional<std::string> WizardController::localizedStringForID(unsigned stringId) {
    return resourceLoader_ ? resourceLoader_->localizedStringForID(stringId) : std::nullopt;
}

std::optional<std::string> WizardController::controlTitleStringForID(unsigned stringId) {
    return resourceLoader_ ? resourceLoader_->controlTitleStringForID(stringId) : std::nullopt;
}

// The delegate wrappers: asked at every use, each with its fixed default.

std::string WizardController::nextPrefix() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return (delegate ? delegate->bindingPrefixForNextButton() : std::nullopt).value_or("nextbutton");
}

std::string WizardController::backPrefix() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return (delegate ? delegate->bindingPrefixForBackButton() : std::nullopt).value_or("backbutton");
}

std::string WizardController::suffixForVisible() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return (delegate ? delegate->bindingSuffixForVisible() : std::nullopt).value_or("_visible");
}

std::string WizardController::suffixForEnabled() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return (delegate ? delegate->bindingSuffixForEnabled() : std::nullopt).value_or("_enabled");
}

std::string WizardController::suffixForDisabled() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return (delegate ? delegate->bindingSuffixForDisabled() : std::nullopt).value_or("_disabled");
}

// Prefix and suffix are asked for separately, so a delegate may replace just one: a prefix of
// "next" with the default suffix gives "next_visible".
std::string WizardController::bindingForNextButtonVisible() {
    return nextPrefix() + suffixForVisible();
}

std::string WizardController::bindingForBackButtonVisible() {
    return backPrefix() + suffixForVisible();
}

std::string WizardController::bindingForNextButtonEnabled() {
    return nextPrefix() + suffixForEnabled();
}

std::string WizardController::bindingForNextButtonDisabled() {
    return nextPrefix() + suffixForDisabled();
}

std::string WizardController::bindingForBackButtonEnabled() {
    return backPrefix() + suffixForEnabled();
}

std::string WizardController::bindingForBackButtonDisabled() {
    return backPrefix() + suffixForDisabled();
}

bool WizardController::buttonsUseEnabledBinding() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    // Without an answer the buttons follow the "disabled" names.
    return (delegate ? delegate->buttonsUseEnabledBinding() : std::nullopt).value_or(false);
}

std::optional<std::string> WizardController::stateIdentifierForError(const std::string& error) {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return delegate ? delegate->stateIdentifierForError(error) : std::nullopt;
}

// Host of the window's tree.

std::optional<std::vector<std::string>> WizardController::resourcesURLs() {
    const std::shared_ptr<WizardDelegate> delegate = delegate_.lock();
    return delegate ? delegate->zinqResourcesURLs() : std::nullopt;
}

std::optional<std::string> WizardController::imageByName(const std::string& imageId, bool /*isFile*/) {
    // The loader is passed as a plain pointer, which is null when the wizard has none.
    return imageUrlForName(resourceLoader_.get(), imageId);
}

std::optional<std::string> WizardController::resourceFileWithName(const std::string& name) {
    return resourceLoader_ ? resourceLoader_->urlForResource(name) : std::nullopt;
}

// The page's lookup already climbs to the wizard's and the application's tables, so the second
// lookup supplies a value mainly when there is no current page. A name found nowhere is searched
// twice: with the three tables linked in initialize, that logs three lines and then two more.
std::optional<std::string> WizardController::resolveBinding(const std::string& name) {
    if (const std::shared_ptr<WizardState> page = currentState())
        if (page->bindings())
            if (std::optional<std::string> value = page->bindings()->valueForBinding(name))
                return value;
    return globalBindings_->valueForBinding(name);
}

// The first taker wins. A page that answers true stops the rest, which is how the updater's prompt
// page holds back Next until its box is ticked.
void WizardController::controlHit(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<WizardState> page = currentState())
        if (page->handleControlHit(element))
            return;
    // A null element skips the button and language checks, but the delegate is still told of the
    // hit.
    if (element) {
        const std::string known = element->stringPropertyWithName("KnownButton");
        if (known == "Next") {
            navigator_->advanceStateByUserAction();
            return;
        }
        if (known == "Back") {
            navigator_->rollBackStateByUserAction();
            return;
        }
        const std::string& dropdownId = languageDropdown_.dropdownIdentifier();
        // An empty identifier means there is no language list; without this test an element with
        // an empty id would match it.
        if (!dropdownId.empty() && element->elementId() == dropdownId) {
            const int lcid = languageDropdown_.lcidForCurrentSelectionInLanguageDropdown(element);
            // A selection that is no language (an empty list) changes nothing.
            if (lcid <= 0)
                return;
            // Set before the reload, which reads lcid() again to fill the new window's list.
            if (resourceLoader_)
                resourceLoader_->setLcid(lcid);
            std::weak_ptr<WizardController> weak = weak_from_this();
            // The reload invalidates the window whose element is still reporting this hit, so it
            // waits until the event is over. The weak reference covers a controller that goes away
            // in between.
            performAfterCurrentEvent(this, [weak] {
                if (const std::shared_ptr<WizardController> self = weak.lock())
                    self->loadMainWizardUI();
            });
            return;
        }
    }
    if (const std::shared_ptr<WizardDelegate> delegate = delegate_.lock())
        delegate->handleControlHit(element);
}

// Unlike a single hit, a double click has no built-in meaning here and passes straight from the
// page to the delegate.
void WizardController::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (const std::shared_ptr<WizardState> page = currentState())
        if (page->handleControlDoubleClicked(element))
            return;
    if (const std::shared_ptr<WizardDelegate> delegate = delegate_.lock())
        delegate->handleControlDoubleClicked(element);
}

bool WizardController::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    const std::shared_ptr<WizardState> page = currentState();
    // Without a page the keystroke is reported as unhandled.
    return page && page->handleKeystroke(keystroke, inElement);
}

bool WizardController::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    const std::shared_ptr<WizardState> page = currentState();
    // Without a page a change of text is refused.
    return page && page->canElementChangeTextTo(element, changeTextTo);
}

bool WizardController::windowElementShouldClose(const std::shared_ptr<ZinqElement>& /*element*/) {
    // Closing the window follows the same rule as quitting, so a page that refuses to let the
    // application end also keeps its window open.
    return applicationShouldTerminate() == TerminateReply::Now;
}

} // namespace wizard
