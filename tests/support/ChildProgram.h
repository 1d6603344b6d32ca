#pragma once
// A simulator program (router-sim, maker-sim) run as a child process for a test: its standard
// output is read line by line with a generous deadline, and it is stopped with SIGTERM as ./run
// stops it. The destructor kills a child that is still running.

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The open descriptors a child may have, set on it before it starts (0: as the test's own).
struct DescriptorLimit {
    unsigned long soft = 0;
    unsigned long hard = 0;
};

class ChildProgram {
public:
    // withErrors: the program's standard error comes through the same lines as its output.
    ChildProgram(const std::string& program, const std::vector<std::string>& args, bool withErrors = false,
                 DescriptorLimit descriptors = {});
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return pid_; }
    // The next line the program prints, or what there is after 20 s or at its end.
    std::string readLine();
    // SIGTERM, then waits; the exit status, or -1 when it did not exit normally.
    int terminate();
    // Waits up to 20 s for the program to end by itself; its exit status, or -1 when it did not exit
    // normally or in time (it is then killed).
    int wait();

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

} // namespace testsupport
