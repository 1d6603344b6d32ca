#pragma once
// What Setup's wizard tells the terminal it was started from once it ends: the outcome as the headless
// run prints it (set up: the network's name and where its settings were saved; failed: the error's code,
// its text and the log; cancelled: what was put back and what the Mac keeps), and the exit status the
// headless run ends with (0 set up, 1 failed, 130 cancelled or quit). Made before the application
// launches (it hears the worker's runs from their start); main thread only.
//
// While it watches, Ctrl-C (SIGINT) and SIGTERM do what Cancel does where the user is
// (HSAppDelegate::interruptRun): the licence declined, or the running set-up cancelled and the router put
// back, or the application quit; a second signal while the router is put back lets the restore finish. A
// run cancelled or quit by a signal ends with 128 + the signal (130, 143).

#include "setup/headless/InterruptWatcher.h"
#include "setup/headless/RunRecorder.h"

#include <memory>
#include <ostream>
#include <string>

class HSRunReport {
public:
    // logPath: the application log as the terminal names it (a host path).
    HSRunReport(std::ostream& out, std::string logPath);

    // The outcome of the last worker run (quit when none ended).
    headless::RunOutcome outcome() const;
    // Once the application has ended with applicationStatus: writes the outcome and answers the
    // program's status (the application's own when it is not 0, as for a licence window never made).
    int finish(int applicationStatus);

    // From now on SIGINT and SIGTERM reach interrupt() on the main loop, until finish.
    void watchInterrupts();
    // A signal handed to the main loop: what Cancel does where the user is, said on the terminal.
    void interrupt(int signal);

private:
    std::ostream& out_;
    std::string logPath_;
    headless::RunRecorder recorder_;
    std::unique_ptr<headless::InterruptWatcher> watcher_;
    int signal_ = 0; // the first signal that reached the application
};
