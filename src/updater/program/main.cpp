// The Updater program, started from the update the set-up application downloaded and unpacked into the
// product's Update folder: it installs the bundle it runs from as the product, launches the installed
// management tool and ends (status 1 when the installation failed). On the X display DISPLAY names its
// wizard is shown: the licence prompt (passed over when the agreement was accepted before), then the
// installation's progress. Without a display it installs only an agreement accepted before.

#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "mac/MainLoop.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "updater/UpdaterBuild.h"
#include "updater/shell/UpdaterAppDelegate.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    ApplyUpdaterBuild();
    mac::MainLoop::setMainThread();
    const std::vector<std::string> arguments(argv, argv + argc);
    macgtk::GtkDisplaySession display;
    if (!display.attached())
        return UpdaterApplicationMain(arguments, HSMakeShellWizardController, false);
    macgtk::GtkWindowShelf shelf;
    HSSetWindowPresenter([&shelf](const std::shared_ptr<mac::Window>& window) { shelf.present(window); });
    const int status = UpdaterApplicationMain(arguments, HSMakeShellWizardController, true);
    HSSetWindowPresenter(nullptr);
    return status;
}
