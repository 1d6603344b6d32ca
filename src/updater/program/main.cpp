// The Updater program, started from the update the set-up application downloaded and unpacked into the
// product's Update folder: it installs the bundle it runs from as the product, launches the installed
// management tool and ends (status 1 when the installation failed). On the X display DISPLAY names its
// wizard is shown: the licence prompt (passed over when the agreement was accepted before), then the
// installation's progress. Without a display it installs only an agreement accepted before. "--help" prints
// its usage; a simulated Mac it picks by itself (no RS_PLATFORM_ROOT) that is not the user's alone is refused
// (status 2), both before anything of the Mac is used.

#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "updater/UpdaterBuild.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/shell/UpdaterAppDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (UpdaterHelpAsked(arguments)) {
        std::printf("%s\n", kUpdaterUsage);
        return 0;
    }
    if (const char* root = std::getenv("RS_PLATFORM_ROOT"); !root || !*root) {
        if (const auto why = UpdaterRootRefusal(mac::PlatformRoot::path())) {
            std::fprintf(stderr,
                         "Updater: %s.\nNothing was installed; name a folder of your own in RS_PLATFORM_ROOT.\n",
                         why->c_str());
            return kUpdaterRefusedExitStatus;
        }
    }
    ApplyUpdaterBuild();
    mac::MainLoop::setMainThread();
    macgtk::GtkDisplaySession display;
    if (!display.attached())
        return UpdaterApplicationMain(arguments, HSMakeShellWizardController, false);
    macgtk::GtkWindowShelf shelf;
    HSSetWindowPresenter([&shelf](const std::shared_ptr<mac::Window>& window) { shelf.present(window); });
    const int status = UpdaterApplicationMain(arguments, HSMakeShellWizardController, true);
    HSSetWindowPresenter(nullptr);
    return status;
}
