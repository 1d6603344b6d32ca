/*
 * Shows the licence in a wizard window and turns clicks into notifications, which
 * HSAppDelegateBase acts on. The window is host to its own wizard and passes most requests, such
 * as images, files and bindings, on to host_, the main wizard's controller. Clicks arrive in
 * controlHit, which enables Next, opens sheets or posts the user's answer. An answer can make the
 * delegate close this very window, so lifetime and the order of posts matter there.
 */
#include "appshell/HSEULAWizard.h"

#include "appshell/HSBindings.h"
#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "mac/NotificationCenter.h"
#include "mac/SystemLog.h"
#include "services/LicenceAgreement.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

std::shared_ptr<HSEULAWizard> HSEULAWizard::hseulawizardWithFrame(const std::string& frameURL,
                                                                  const std::string& contentURL,
                                                                  const std::shared_ptr<ZinqHost>& host) {
    // The object is passed to its wizard as host, so host_ is set beforehand: lookups made while
    // the markup loads are forwarded to it.
    std::shared_ptr<HSEULAWizard> made(new HSEULAWizard());
    made->host_ = host;
    made->wizard_ = wizard::TeskWizard::teskWizardWithFrame(frameURL, contentURL, {}, made);
    // A window without a root element or any content is given up, and the null result leads
    // reloadEULA to its alert and exit status 1.
    if (!made->wizard_->rootElement() || !made->wizard_->contentPanel() ||
        made->wizard_->contentPanel()->childCount() == 0)
        return nullptr;
    // Next stays disabled until the AcceptedEula box is checked; controlHit then follows the box
    // in both directions.
    made->setRootBinding("false", "NextButtonEnabled");
    // The additional licence information is offered only when there is a notice to open.
    made->setRootBinding(BindingSwitch(AdditionalLicenseExists()), "AdditionalLicenseAvailable");
    return made;
}

HSEULAWizard::~HSEULAWizard() {
    // Pending calls are filed under this address, so they must be gone before the object is.
    wizard::cancelPerformsOf(this);
}

void HSEULAWizard::setRootBinding(const std::string& value, const std::string& name) {
    if (const auto& root = wizard_ ? wizard_->rootElement() : nullptr)
        root->setValueForBinding(value, name);
}

void HSEULAWizard::initLanguageDropDownWithLcid(int lcid, bool doesLanguagePreferenceExist) {
    if (!wizard_ || !wizard_->rootElement())
        return;
    languageDropdown_.setDropdownIdentifier(kLanguageDropdownId);
    languageDropdown_.populateLanguageDropdownInZinqElement(wizard_->rootElement(), lcid);
    // Hidden when a language was already chosen or there is no real choice: with five languages
    // and no preference it shows, with one language it does not.
    languageDropdown_.hideDropdown(doesLanguagePreferenceExist || languageDropdown_.supportedLanguageCount() <= 1);
}

void HSEULAWizard::showWindowCentered() {
    if (!wizard_)
        return;
    wizard_->showWindowCentered();
    HSPresentWindow(wizard_->window());
}

void HSEULAWizard::show() {
    scheduleUpdate();
    showWindowCentered();
}

void HSEULAWizard::hide() {
    if (wizard_)
        wizard_->hideAllPanes();
}

// Afterwards the object may live on but is cut off: a pending language change is dropped, and
// without host_ the forwarding methods return their defaults.
void HSEULAWizard::invalidate() {
    wizard::cancelPerformsOf(this);
    if (wizard_)
        wizard_->invalidate();
    host_.reset();
}

void HSEULAWizard::runEasyTeskSheet(const std::string& name,
                                    std::function<void(const std::shared_ptr<ZinqElement>&)> callback) {
    if (!wizard_)
        return;
    // The sheet is attached to this window, so the window's display shows it.
    wizard::EasyTeskSheet::runEasyTeskSheet2(name, shared_from_this(), wizard_->rootElement(), std::move(callback));
}

// The three posts carry a plain bool or int, the exact types that the delegate's observers
// extract; another type would arrive there as no value.
void HSEULAWizard::notifyFinishedViewingEULA(bool accepted) {
    mac::NotificationCenter::defaultCenter().post(kEULAFinishedViewingNotification, accepted);
}

void HSEULAWizard::notifyLanguageChanged(int lcid) {
    mac::NotificationCenter::defaultCenter().post(kLanguageChangedNotification, lcid);
}

void HSEULAWizard::notifyPersistLanguage(int lcid) {
    mac::NotificationCenter::defaultCenter().post(kPersistLanguageNotification, lcid);
}

void HSEULAWizard::controlHit(const std::shared_ptr<ZinqElement>& element) {
    if (!element)
        return;
    // The answers below close this window; it stays alive to the end of the hit.
    const auto self = shared_from_this();
    const std::string knownButton = element->stringPropertyWithName("KnownButton");
    if (knownButton == "Ok") {
        // The language is kept when the user could choose it, or when there was nothing to choose.
        const int lcid = languageDropdown_.lcidForCurrentSelection();
        // With five languages and a hidden drop-down nothing is stored, so the earlier preference
        // stands; with a single language its id is stored even though the drop-down is hidden.
        if ((!languageDropdown_.isCollapsed() || languageDropdown_.supportedLanguageCount() <= 1) && lcid > 0)
            notifyPersistLanguage(lcid);
        // Must come after the language post: finishedViewingEULA removes the observers, and a
        // later post would no longer reach the delegate.
        notifyFinishedViewingEULA(true);
    } else if (knownButton == "Cancel") {
        notifyFinishedViewingEULA(false);
    }
    // Reached after Ok and Cancel as well, when the delegate may already have closed the window.
    const std::string elementId = element->elementId();
    if (elementId == kLanguageDropdownId) {
        // The window is replaced by one in the chosen language once the drop-down's own event is over.
        const int lcid = languageDropdown_.lcidForCurrentSelectionInLanguageDropdown(element);
        if (lcid > 0) {
            // The delayed call holds only a weak pointer, so it does not keep the window alive. If
            // the window is gone or invalidated by then, the change is not posted.
            std::weak_ptr<HSEULAWizard> weak = self;
            wizard::performAfterCurrentEvent(this, [weak, lcid] {
                if (const auto window = weak.lock())
                    window->notifyLanguageChanged(lcid);
            });
        }
    } else if (elementId == "AcceptedEula") {
        // The update is scheduled after the binding has changed, so that it picks up the button's
        // new state.
        setRootBinding(BindingSwitch(element->boolPropertyWithName("Checked")), "NextButtonEnabled");
        scheduleUpdate();
    } else if (elementId == "ViewEula") {
        runEasyTeskSheet("ViewEula.zinq", nullptr);
    } else if (elementId == "AdditionalLicenseInfo") {
        mac::SystemLog::log("HSEULAWizard: Launching additional license info");
        LaunchAdditionalLicense();
    }
}

void HSEULAWizard::controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (host_)
        host_->controlDoubleClicked(element);
}

std::optional<std::vector<std::string>> HSEULAWizard::resourcesURLs() {
    return host_ ? host_->resourcesURLs() : std::nullopt;
}

std::optional<std::string> HSEULAWizard::imageByName(const std::string& imageId, bool isFile) {
    return host_ ? host_->imageByName(imageId, isFile) : std::nullopt;
}

std::optional<std::string> HSEULAWizard::resourceFileWithName(const std::string& name) {
    return host_ ? host_->resourceFileWithName(name) : std::nullopt;
}

std::optional<std::string> HSEULAWizard::resolveBinding(const std::string& name) {
    return host_ ? host_->resolveBinding(name) : std::nullopt;
}

bool HSEULAWizard::handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) {
    return host_ && host_->handleKeystroke(keystroke, inElement);
}

// Without a host the change is allowed, as is closing in windowElementShouldClose, whereas
// handleKeystroke reports the key as not handled.
bool HSEULAWizard::canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) {
    return !host_ || host_->canElement(element, changeTextTo);
}

bool HSEULAWizard::windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) {
    return !host_ || host_->windowElementShouldClose(element);
}

void HSEULAWizard::scheduleUpdate() {
    if (wizard_)
        wizard_->scheduleUpdate();
}

// Works only with a controller that is also an HSWizardShell, whose inner controller becomes the
// host. A null or different controller gives no window, which reloadEULA treats as a failure.
std::shared_ptr<HSLicenceWindow> HSMakeLicenceWindow(const std::string& frameURL, const std::string& contentURL,
                                                     const std::shared_ptr<HSShellWizardController>& controller) {
    const auto shell = std::dynamic_pointer_cast<HSWizardShell>(controller);
    if (!shell)
        return nullptr;
    return HSEULAWizard::hseulawizardWithFrame(frameURL, contentURL, shell->controller());
}
