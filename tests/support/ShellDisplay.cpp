/*
 * Connects the shell's window presenter to a GTK shelf, and sets up and ends a program run in this
 * process. The presenter reaches the shelf through this object, so it is removed before the shelf
 * goes, and the shelf goes before the session. The front-window lookups build on one another, from
 * root element to window to peer to canvas, and give null as soon as a link is missing.
 */
#include "support/ShellDisplay.h"

#include "appshell/HSEULAWizard.h"
#include "appshell/HSResourceLoader.h"
#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

namespace testsupport {

ShellDisplay::ShellDisplay() = default;

ShellDisplay::~ShellDisplay() {
    // The observer captures this, so it must not outlive the object.
    stopWatchingSheets();
}

// On failure the session object stays in display_ with no shelf or presenter set; detachDisplay()
// copes with that state.
bool ShellDisplay::attachDisplay() {
    display_ = std::make_unique<macgtk::GtkDisplaySession>();
    if (!display_->attached())
        return false;
    shelf_ = std::make_unique<macgtk::GtkWindowShelf>();
    HSSetWindowPresenter([this](const std::shared_ptr<mac::Window>& window) { shelf_->present(window); });
    return true;
}

void ShellDisplay::detachDisplay() {
    HSSetWindowPresenter(nullptr);
    shelf_.reset();
    display_.reset();
}

void ShellDisplay::watchSheets() {
    sheetShown_ = mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidFinishShowingNotification, [this](const mac::Notification& n) {
            // The pointer form of any_cast gives null for another type, so a notification whose
            // object is no TeskSheet is ignored.
            if (const auto* sheet = std::any_cast<wizard::TeskSheet*>(&n.object))
                sheetRoot_ = (*sheet)->rootElement();
        });
}

void ShellDisplay::stopWatchingSheets() {
    // A zero token means not watching, which makes a second call harmless, such as the
    // destructor's.
    if (sheetShown_)
        mac::NotificationCenter::defaultCenter().removeObserver(sheetShown_);
    sheetShown_ = 0;
    sheetRoot_.reset();
}

bool ApplicationOnDisplay::beginOnDisplay() {
    mac::MainLoop::setMainThread();
    mac::MainLoop::main().reset();
    mac::Application::shared().reset();
    HSResourceLoader::resetSharedLoader();
    return attachDisplay();
}

void ApplicationOnDisplay::endOnDisplay() {
    auto& application = mac::Application::shared();
    // A program the test has already terminated is not terminated again, but HSApplicationEnd()
    // still runs for it.
    if (launch_.delegate && !application.hasTerminated()) {
        application.terminate();
        robot.waitFor([&] { return application.hasTerminated(); });
    }
    if (launch_.delegate)
        HSApplicationEnd();
    HSSetWindowPresenter(nullptr);
    // The launch is let go while the shelf and the session still exist.
    launch_ = {};
    shelf_.reset();
    application.reset();
    display_.reset();
    HSResourceLoader::resetSharedLoader();
    mac::MainLoop::main().reset();
}

std::shared_ptr<wizard::WizardController> ApplicationOnDisplay::wizardController() const {
    const auto shell =
        launch_.delegate ? std::dynamic_pointer_cast<HSWizardShell>(launch_.delegate->wizardController()) : nullptr;
    return shell ? shell->controller() : nullptr;
}

std::shared_ptr<ZinqElement> ApplicationOnDisplay::frontRoot() const {
    // An open licence window wins over the wizard; without a launch both lookups give null.
    if (const auto licence =
            launch_.delegate ? std::dynamic_pointer_cast<HSEULAWizard>(launch_.delegate->eulaWizard()) : nullptr)
        return licence->teskWizard()->rootElement();
    const auto controller = wizardController();
    return controller && controller->teskWizard() ? controller->teskWizard()->rootElement() : nullptr;
}

macgtk::GtkWindowPeer* ApplicationOnDisplay::frontPeer() const {
    const auto root = frontRoot();
    const auto window = root ? root->window() : nullptr;
    return window && shelf_ ? shelf_->peerFor(window.get()) : nullptr;
}

GtkWidget* ApplicationOnDisplay::frontCanvas() const {
    macgtk::GtkWindowPeer* peer = frontPeer();
    return peer ? peer->canvas() : nullptr;
}

GtkWidget* ApplicationOnDisplay::sheetCanvas() const {
    macgtk::GtkWindowPeer* peer = frontPeer();
    return peer && peer->sheet() ? peer->sheet()->canvas() : nullptr;
}

bool ApplicationOnDisplay::waitForPainted() {
    // The peer is looked up afresh on each check, so the wait follows a change of front window.
    // Mapped alone is not enough: at least one frame must have been counted.
    return robot.waitFor([&] {
        macgtk::GtkWindowPeer* peer = frontPeer();
        return peer && gtk_widget_get_mapped(peer->canvas()) && peer->frames() > 0;
    });
}

} // namespace testsupport
