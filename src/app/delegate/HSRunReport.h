#pragma once
// What Setup's wizard tells the terminal it was started from once it ends: the outcome as the headless
// run prints it (set up: the network's name and where its settings were saved; failed: the error's code,
// its text and the log; cancelled: what was put back and what the Mac keeps), and the exit status the
// headless run ends with (0 set up, 1 failed, 130 cancelled or quit). Made before the application
// launches (it hears the worker's runs from their start); main thread only.

#include "setup/headless/RunRecorder.h"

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

private:
    std::ostream& out_;
    std::string logPath_;
    headless::RunRecorder recorder_;
};
