#pragma once
// Setup's headless mode as a whole: its command-line options and one run of the real worker with the
// application's steps, the bundle's strings, the answers file, the terminal and Ctrl-C.
//
//   Setup --headless [--answers FILE [--check]] [--time real|N] [--show-password]
//   Setup [--time real|N] [the application's own arguments]     the wizard
//
// --time: the clock seam at the true pace ("real") or N times faster (default kDefaultTimeScale headless,
// the true pace for the wizard), the same choice the simulators' --time gives them, so reboots and waits
// keep pace on both sides. --check: the answers file is only read (status 0, or 2 with its line and reason),
// before anything of the platform root is used.
// --show-password: the outcome of a set-up shows the new network's password (else where it was saved).

#include "setup/headless/AnswersScript.h"
#include "setup/headless/TerminalView.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace headless {

inline constexpr double kDefaultTimeScale = 10.0;

struct HeadlessOptions {
    bool headless = false;
    bool help = false;
    std::string answersFile;
    bool checkAnswers = false;
    double timeScale = kDefaultTimeScale; // 1 is real time
    bool showPassword = false;
    // Without --headless: the wizard's command line, the program's name first and the options above
    // taken out.
    std::vector<std::string> applicationArguments;
};

// The options among the arguments (the program's name first); an error text for an unknown option or
// a missing or bad value. Arguments that do not begin with "--" are the wizard's.
std::optional<std::string> parseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options);
extern const char* const kHeadlessUsage;

struct HeadlessEnvironment {
    explicit HeadlessEnvironment(std::ostream& output) : out(output) {}
    std::ostream& out;
    bool interactive = false;   // out is a terminal: the bar is drawn in place
    std::istream* in = nullptr; // a terminal to ask unanswered questions on, or none (they are cancelled)
    int inFd = -1;
    std::string logPath; // shown with the outcome
    bool showPassword = false;
    int lcid = 1033;
    // Called after each worker notification has been handled (for callers that follow the run).
    std::function<void(const std::string&)> observer;
    // Set by the run: the first signal that interrupted it (0 when none did), for the exit status.
    int interruptedBy = 0;
};

// Main thread, with the log open, the kit initialized and the clock in the caller's mode: runs the
// set-up to its end, Ctrl-C (SIGINT, SIGTERM, SIGHUP) cancelling it, and shows the outcome. Strings come from
// the main bundle; the helper is blessed and reached first (a failure is reported as a failed run).
setuprun::RunOutcome runHeadlessSetup(const AnswersScript& script, HeadlessEnvironment& environment);

} // namespace headless
