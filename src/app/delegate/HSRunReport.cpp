/*
 * Reports a wizard run to the terminal and turns signals into requests to cancel or quit. The
 * recorder follows the worker's runs, outcome() reads the result from it, and finish() prints that
 * result and picks the exit status. Until then the watcher hands signals to interrupt(), which
 * asks the application delegate what to do and remembers the first signal for the status.
 */
#include "app/delegate/HSRunReport.h"

#include "app/delegate/HSAppDelegate.h"
#include "appshell/HSResourceLoader.h"
#include "mac/appkit/Application.h"
#include "platform/log/TeskLog.h"
#include "setup/run/TerminalText.h"
#include "setup/worker/VazavevAduroroThreadObject.h"

#include <csignal>

HSRunReport::HSRunReport(std::ostream& out, std::string logPath) : out_(out), logPath_(std::move(logPath)) {}

setuprun::RunOutcome HSRunReport::outcome() const {
    return recorder_.outcome(logPath_, HSResourceLoader::resourceLoader().get());
}

int HSRunReport::finish(int applicationStatus) {
    // Watching ends first, so that no further signal reaches interrupt() while the outcome is
    // being written.
    watcher_.reset();
    const setuprun::RunOutcome result = outcome();
    for (const std::string& line : setuprun::renderOutcome(result))
        out_ << setuprun::terminalText(line) << "\n";
    out_.flush();
    // A nonzero application status wins over the run's own, but only after the outcome has been
    // printed.
    if (applicationStatus != 0)
        return applicationStatus;
    // Cancelled or quit by a signal: the shell's status for that signal.
    return setuprun::exitStatus(result, signal_);
}

void HSRunReport::watchInterrupts() {
    // The callback holds a bare pointer to this report, so the watcher must not outlive it; owning
    // the watcher here sees to that.
    watcher_ = std::make_unique<setuprun::InterruptWatcher>([this](int signal) { interrupt(signal); });
}

namespace {

// Whether the run's end resets the router (said only when known).
bool routerResetAhead() {
    std::shared_ptr<VazavevAduroroThreadObject> worker = VazavevAduroroThreadObject::globalObject();
    // A worker without a thread answers false before its own routerResetAhead is asked.
    return worker->threadExists() && worker->routerResetAhead();
}

} // namespace

void HSRunReport::interrupt(int signal) {
    auto& application = mac::Application::shared();
    auto delegate = std::dynamic_pointer_cast<HSAppDelegate>(application.delegate());
    // Without a Setup delegate, or once the application has terminated, the signal is dropped: it
    // is neither recorded nor mentioned on the terminal.
    if (!delegate || application.hasTerminated())
        return;
    // Later signals do not replace the first: a run cancelled by SIGINT and then sent SIGTERM
    // still ends with 130.
    if (signal_ == 0)
        signal_ = signal;
    const char* name = signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT";
    std::string said;
    switch (delegate->interruptRun()) {
    case HSAppDelegate::InterruptAnswer::Cancelling:
        said = setuprun::cancellingLine(routerResetAhead());
        break;
    case HSAppDelegate::InterruptAnswer::StillCancelling:
        said = setuprun::stillCancellingLine(routerResetAhead());
        break;
    case HSAppDelegate::InterruptAnswer::Quitting:
        said = "Quitting.";
        break;
    }
    TeskLog(kTeskLogInfo, "%@: %@", name, said);
    out_ << said << "\n" << std::flush;
}
