#pragma once
// How a set-up run ended, as both of Setup's front ends (the headless terminal and the wizard's program)
// tell the terminal: the outcome's lines and the program's exit status.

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
};
std::vector<std::string> renderOutcome(const RunOutcome& outcome);
// The program's exit status: 0 set up, 1 failed (or the restore failed, or the platform root was
// removed), 130 cancelled and restored or quit, 3 the run did not end.
int exitStatus(const RunOutcome& outcome);

} // namespace setuprun
