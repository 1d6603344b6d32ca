// The Setup program. With --headless it runs a whole set-up on the terminal (progress, questions
// answered from an answers file or typed, the outcome); without it the application starts (its
// refusal checks, the licence window, the wizard), on the X display DISPLAY names when there is one.

#include "app/delegate/HSApplicationMain.h"
#include "app/delegate/HSRunReport.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "mac/UserDefaults.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibSCSession.h"
#include "setup/headless/HeadlessRun.h"
#include "setup/run/RunOutcome.h"
#include "setup/run/TerminalText.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int runHeadless(const headless::AnswersScript& script, const headless::HeadlessOptions& options,
                const std::string& logPath) {
    if (!Zek::Initialize()) {
        std::fprintf(stderr, "Setup: the HNAP kit could not start\n");
        return 1;
    }
    TeskLibInitialize();
    headless::HeadlessEnvironment environment(std::cout);
    environment.interactive = ::isatty(STDOUT_FILENO) != 0;
    if (::isatty(STDIN_FILENO)) {
        environment.in = &std::cin;
        environment.inFd = STDIN_FILENO;
    }
    environment.logPath = logPath;
    environment.showPassword = options.showPassword;
    const setuprun::RunOutcome outcome = headless::runHeadlessSetup(script, environment);
    Zek::Terminate();
    return setuprun::exitStatus(outcome, environment.interruptedBy);
}

// The application log (both modes write the same file), as the terminal names it.
std::string logPath() {
    const std::string logFolder = TeskLogDirectory("Tarvolk", "Tarvolk Rurarud");
    return mac::PlatformRoot::map(logFolder).string() + "/tarvolk.tarvolkrurarud.setup.log";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // The console's lines stay in the root's system.log, in the wizard as in the headless mode: the
    // terminal is the set-up's.
    mac::SystemLog::setEchoToStderr(false);
    headless::HeadlessOptions options;
    if (auto error = headless::parseHeadlessOptions(args, options)) {
        std::fprintf(stderr, "Setup: %s\n%s\n", setuprun::terminalText(*error).c_str(), headless::kHeadlessUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", headless::kHeadlessUsage);
        return 0;
    }
    // Before any thread exists: the whole run keeps one pace.
    if (options.timeScale != 1.0)
        mac::Clock::setMode(mac::ClockMode::Scaled, options.timeScale);
    // Without --headless the application starts, with its own options ("-xml FILE", "/xml FILE",
    // "/mode VALUE").
    if (!options.headless) {
        // On a display the alerts, the menu bar and the wizard's windows are shown; without one the
        // alerts are only journalled and there is no wizard to show.
        macgtk::GtkDisplaySession display;
        if (!display.attached())
            return HSApplicationMain(options.applicationArguments, nullptr, nullptr);
        macgtk::GtkWindowShelf shelf;
        HSSetWindowPresenter([&shelf](const std::shared_ptr<mac::Window>& window) { shelf.present(window); });
        // The terminal hears how the wizard's run ended, as the headless run tells it.
        HSRunReport report(std::cout, logPath());
        const HSLaunch launch =
            HSApplicationLaunch(options.applicationArguments, HSMakeShellWizardController, HSMakeLicenceWindow);
        if (!launch.status)
            report.watchInterrupts();
        int status = HSRunLaunched(launch);
        if (!launch.status)
            status = report.finish(status);
        HSSetWindowPresenter(nullptr);
        return status;
    }
    // The answers file is read whole before the run uses anything of the platform root (--check ends here).
    headless::AnswersScript script;
    if (!options.answersFile.empty()) {
        script = headless::readAnswersFile(options.answersFile);
        if (!script.ok()) {
            // The file's name and words are the user's: shown as text, never as terminal commands.
            std::fprintf(stderr, "Setup: %s\n", setuprun::terminalText(script.error).c_str());
            return 2;
        }
    }
    if (options.checkAnswers)
        return 0;
    mac::UserDefaults::standard().setArguments(args);

    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(kTeskLogInfo);
    TeskLog(kTeskLogInfo, "Running as %@ (uid %d) on OS %@", mac::Host::userName(), mac::Host::userID(),
            mac::Host::systemVersion());

    return runHeadless(script, options, logPath());
}
