#pragma once
// How a set-up run ended, as both of Setup's front ends (the headless terminal and the wizard's program)
// tell the terminal: the outcome's lines and the program's exit status.

#include "setup/worker/RouterRestore.h"

#include <string>
#include <vector>

namespace setuprun {

// How a run ended.
struct RunOutcome {
    enum class Kind { Succeeded, Failed, Cancelled, CancelFailed, Quit, Unfinished, RootGone };
    Kind kind = Kind::Unfinished;
    int code = 0;             // the worker's error code (Failed, CancelFailed)
    std::string errorText;    // the code's text from the error table (or the localized one)
    std::string networkName;  // Succeeded
    std::string settingsPath; // where the set-up key's settings were saved (host path)
    std::string logPath;      // the application log (host path)
    std::string detail;       // what the failing step found (Failed), or the platform root (RootGone)
    // Cancelled: what the Mac keeps of the run (a saved network, a settings file), one line each.
    std::vector<std::string> kept;
    // Succeeded, and only when asked to show it (--show-password): the new network's password.
    std::string password;
    // Failed, Cancelled, CancelFailed, Quit: what the run left of the router (nothing is said when unknown).
    RouterRestore router = RouterRestore::Unknown;
};
std::vector<std::string> renderOutcome(const RunOutcome& outcome);
// The line that says what the run left of the router; empty when that is not known.
std::string routerLine(RouterRestore router);
// The line said when a run is being cancelled (resetAhead: the worker's routerResetAhead()), and again
// when a second signal finds it still cancelling.
std::string cancellingLine(bool resetAhead);
std::string stillCancellingLine(bool resetAhead);
// The program's exit status: 0 set up, 1 failed (or the restore failed, or the platform root was
// removed), 130 cancelled and restored or quit, 3 the run did not end. Cancelled or quit on a signal (the
// first one that reached the run, 0 for none): the shell's status for that signal, 128 + its number
// (130 SIGINT, 143 SIGTERM, 129 SIGHUP).
int exitStatus(const RunOutcome& outcome, int signal = 0);

} // namespace setuprun
