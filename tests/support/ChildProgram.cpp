/*
 * Starts a program with fork and execv and hands its output back through a pipe, one line at a
 * time. The parent keeps the child's pid and the read end. wait() and terminate() both reap the
 * child and set pid_ to -1, so the destructor has nothing left to kill; a test calls one of them,
 * once.
 */
#include "support/ChildProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args, bool withErrors,
                           DescriptorLimit descriptors) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer into words, which must not change until execv has used them.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        if (withErrors)
            ::dup2(out[1], 2);
        ::close(out[0]);
        if (descriptors.hard > 0) {
            const rlimit limit{descriptors.soft, descriptors.hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
}

ChildProgram::~ChildProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
}

std::string ChildProgram::readLine() {
    std::string line;
    char c;
    while (true) {
        // The 20 s deadline starts anew for each byte, not for the line. An empty result can be a
        // blank line, the deadline or the end.
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0 || ::read(out_, &c, 1) != 1)
            return line;
        if (c == '\n')
            return line;
        line += c;
    }
}

int ChildProgram::wait() {
    // A process descriptor turns readable when the child ends.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd p{pidFd, POLLIN, 0};
    const bool ended = pidFd >= 0 && ::poll(&p, 1, 20000) == 1;
    if (pidFd >= 0)
        ::close(pidFd);
    // After a kill the waitpid below returns soon, and the result is -1.
    if (!ended)
        ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProgram::terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
