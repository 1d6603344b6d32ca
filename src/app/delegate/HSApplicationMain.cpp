/*
 * Takes the set-up application from its command line to a launched delegate or an exit status.
 * HSApplicationLaunch passes through a chain of gates, each of which can end the start with a
 * status and no delegate, and HSApplicationMain gives the result to HSRunLaunched. Once the HNAP
 * kit has been started, a path that launches nothing has to end it itself.
 */
#include "app/delegate/HSApplicationMain.h"

#include "hnap/object/ZekCallLock.h"
#include "mac/MainLoop.h"
#include "mac/UserDefaults.h"
#include "platform/log/TeskLog.h"
#include "services/ApplicationLaunch.h"
#include "services/InstallCleanup.h"

#include <cstdio>

namespace {

// Directories are cut before the extension, so a dot in a folder name does not count:
// "/Tools.app/Setup.bin" gives "Setup". A leading dot stays part of the name, and an empty
// argument list gives an empty name.
std::string programName(const std::vector<std::string>& arguments) {
    std::string name = arguments.empty() ? std::string() : arguments.front();
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

HSLaunch HSApplicationLaunch(std::vector<std::string> arguments, HSAppDelegate::ControllerFactory controllerFactory,
                             HSAppDelegate::LicenceWindowFactory licenceWindowFactory) {
    // Asked before the refusal checks, so the hand-over takes place even where those would refuse.
    if (IsRunningInstalledApplication() && programName(arguments) == "Setup")
        return {LaunchInstalledTool() ? 1 : 0, nullptr};
    if (!HSAppDelegate::passesStartupChecks(*HSResourceLoader::resourceLoader()))
        return {0, nullptr};
    HSAppDelegate::rewriteArguments(arguments);
    // Has to precede the making of the delegate, because SetupWizardControllerDelegate reads the
    // "xml" default in its constructor.
    mac::UserDefaults::standard().setArguments(arguments);
    if (!Zek::Initialize())
        return {-1, nullptr};
    if (!controllerFactory) {
        std::fprintf(stderr, "Setup: there is no display to show the wizard on; run Setup --headless for a set-up\n");
        // No application will run whose end would stop the kit, so it is stopped here.
        Zek::Terminate();
        return {kNoWizardWindowStatus, nullptr};
    }
    return HSLaunchWithDelegate(
        std::make_shared<HSAppDelegate>(std::move(controllerFactory), std::move(licenceWindowFactory)));
}

int HSApplicationMain(std::vector<std::string> arguments, HSAppDelegate::ControllerFactory controllerFactory,
                      HSAppDelegate::LicenceWindowFactory licenceWindowFactory) {
    const HSLaunch launch =
        HSApplicationLaunch(std::move(arguments), std::move(controllerFactory), std::move(licenceWindowFactory));
    return HSRunLaunched(launch);
}
