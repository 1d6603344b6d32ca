/*
 * Builds the wizard around a delegate and then stands between the application, the pages and the
 * framework's controller. Creation connects the dialog cache, the adapter and the controller in
 * that order, then installs the handlers for windows and quitting. After that, calls from the
 * application go to the controller, while requests from pages are answered from the controller,
 * its current window or the delegate's loader.
 */
#include "appshell/HSWizardShell.h"

#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardDelegateAdapter.h"
#include "mac/appkit/Application.h"
#include "services/AlertPanels.h"
#include "services/ProductIdentity.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/element/ZinqElement.h"

// The delegate should already have its resource loader: the loader is read here for the shared
// sheets, and one set later does not reach them through this code.
std::shared_ptr<HSWizardShell> HSWizardShell::create(const std::shared_ptr<HSWizardControllerDelegateBase>& delegate) {
    if (!delegate)
        return nullptr;
    // The constructor is private, so std::make_shared cannot be used. The shell must already be
    // owned by a shared pointer when the adapter is made, because the adapter takes a weak pointer
    // to it.
    std::shared_ptr<HSWizardShell> shell(new HSWizardShell());
    shell->delegate_ = delegate;
    shell->dialogCache_ = std::make_shared<HSTeskDialogCache>();
    delegate->setDialogCache(shell->dialogCache_);
    // Sheets over the pages take the application's template and background.
    wizard::EasyTeskSheet::setSharedResourceLoader(delegate->resourceLoader());
    shell->adapter_ = std::make_shared<HSWizardDelegateAdapter>(delegate, shell);
    shell->controller_ = wizard::WizardController::createWithDelegate(shell->adapter_);
    // Returning here destroys the half-built shell, which is why the destructor checks for a
    // controller. The delegate keeps the dialog cache it was given above.
    if (!shell->controller_ || !shell->controller_->isUsable())
        return nullptr;
    // On a display every page shows in a window of one size, the largest page's in the language shown (each language
    // builds its own window), measured before the first page starts; headless windows are not measured.
    shell->controller_->setWindowBuiltObserver([](wizard::TeskWizard& built) {
        if (HSHasWindowPresenter())
            built.fitContentToLargestPane();
    });
    // This handler and the two around it capture nothing, so the controller does not keep the
    // shell alive through them.
    shell->controller_->setWindowShownObserver([](wizard::TeskWizard& shown) { HSPresentWindow(shown.window()); });
    shell->controller_->setTerminateHandler([] { mac::Application::shared().terminate(); });
    return shell;
}

// The controller is handed out as a shared pointer and may outlive the shell, so the window is
// invalidated here and not left to the last owner.
HSWizardShell::~HSWizardShell() {
    if (controller_)
        if (const auto& window = controller_->teskWizard())
            window->invalidate();
}

// The controller is used unchecked here and below: create() returns a shell only with a usable
// one.
void HSWizardShell::loadMainWizardUI() {
    controller_->loadMainWizardUI();
}

void HSWizardShell::loadLocalizedResources() {
    controller_->loadLocalizedResources();
}

mac::TerminateReply HSWizardShell::applicationShouldTerminate() {
    // Any reply other than Now becomes Cancel.
    return controller_->applicationShouldTerminate() == wizard::TerminateReply::Now ? mac::TerminateReply::Now
                                                                                    : mac::TerminateReply::Cancel;
}

std::shared_ptr<wizard::Bindings> HSWizardShell::globalBindings() {
    return controller_->globalBindings();
}

// The pointer is borrowed and must not be deleted or kept beyond the session data's own life.
wizard::WizardSessionData* HSWizardShell::sessionData() {
    return controller_->sessionData().get();
}

bool HSWizardShell::actionButtonProperty(const std::string& name) {
    const auto& window = controller_->teskWizard();
    const auto button = window ? window->actionButton() : nullptr;
    // A missing window or button reads as false for every property, so a caller that needs a
    // usable button must ask for "Visible" as well as for the absence of "Disabled".
    return button && button->boolPropertyWithName(name);
}

std::shared_ptr<wizard::EasyTeskSheet>
HSWizardShell::runEasyTeskSheet(const std::string& markupFile, HSWizardState& page,
                                std::function<void(const std::shared_ptr<ZinqElement>&)> callback) {
    return wizard::EasyTeskSheet::runEasyTeskSheet(markupFile, page, std::move(callback));
}

std::shared_ptr<wizard::TeskSheet> HSWizardShell::makeAdvancedSettingsWarningSheet() {
    const auto& loader = delegate_->resourceLoader();
    const auto& window = controller_->teskWizard();
    const auto content = loader ? loader->urlForResource("AdvancedSettingsWarning", "zinq") : std::nullopt;
    // The markup and a window are required; the frame and the picture are passed on even when they
    // were not found. The sheet is returned unshown, so the page can prepare it first.
    if (!content || !window)
        return nullptr;
    return wizard::TeskSheet::sheetWithContent(*content, loader->urlForResource("TeskDialogFrame", "zinq"),
                                               loader->urlForResource("popup_mac", "png"), controller_,
                                               window->rootElement());
}

bool HSWizardShell::runConfirmationAlert(const std::string& title, const std::string& message,
                                         const std::string& firstButton, const std::string& secondButton) {
    mac::AlertContent alert;
    alert.windowTitle = GetProductDisplayName(true);
    alert.title = title;
    alert.message = message;
    alert.buttons = {firstButton, secondButton};
    const auto& loader = delegate_->resourceLoader();
    alert.rightToLeft = loader && LocaleIsRightToLeft(loader->locale());
    // True only for the first button, so the caller must pass the confirming choice first.
    return mac::Application::shared().runModalAlert(alert) == mac::kAlertFirstButton;
}

std::shared_ptr<HSShellWizardController>
HSMakeShellWizardController(const std::shared_ptr<HSWizardControllerDelegateBase>& delegate) {
    return HSWizardShell::create(delegate);
}
