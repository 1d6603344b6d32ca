#pragma once
// The platform task class (NSTask stand-in). The launch path is a Mac path resolved through the
// platform root; the program is started with posix_spawn and an argument vector, never a shell.
// The child gets RS_PLATFORM_ROOT so stand-in tools act inside the same root.
//
// Standard input is inherited, fed from a text through a pipe, or the null device; standard output
// and error are captured through pipes, inherited, or appended to one file in the root. Reading the
// output can stop at a deadline on the clock seam, which ends the child.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mac {

// This process's environment for a child, with RS_PLATFORM_ROOT naming the current root, so stand-in
// programs act inside the same root, and RS_MAC_LAUNCH_PATH naming the Mac path the child is started
// from (none for a program of the host). The strings stay owned by the returned object.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::string& macLaunchPath = {});
    explicit ChildEnvironment(const std::map<std::string, std::string>& replacement,
                              const std::string& macLaunchPath = {});
    // envp() points into the entries, so the object is never copied or moved.
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;
    char** envp() { return pointers_.data(); }

private:
    void finish(const std::string& macLaunchPath);
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

enum class TaskTerminationReason { Exit, UncaughtSignal };

// What the kernel says of a process: alive (running, sleeping or stopped), exited but not yet
// reaped, or no such process.
enum class ProcessState { None, Alive, Zombie };

class Task {
public:
    Task() = default;
    // Waits for a child that was launched and has not been waited for, unless it is detached.
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void setLaunchPath(const std::string& macPath) { launchPath_ = macPath; }
    const std::string& launchPath() const { return launchPath_; }
    // A program of the host itself instead of a Mac path (the real tools that stand-ins run on
    // paths they have mapped, or a program a stand-in has mapped already).
    void setHostLaunchPath(const std::filesystem::path& hostPath) { hostLaunchPath_ = hostPath; }
    // The program open at a descriptor (a sealed copy, say), never looked up by a path, standing for
    // the Mac path the child is told it runs as. The child keeps the descriptor open at its number, so
    // the interpreter of a script can read the script from it. The descriptor stays the caller's.
    void setLaunchDescriptor(int fd, const std::string& macPath) {
        launchDescriptor_ = fd;
        launchPath_ = macPath;
    }
    void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setCurrentDirectoryPath(const std::string& macPath) { currentDirectory_ = macPath; }
    const std::string& currentDirectoryPath() const { return currentDirectory_; }
    // A working folder given by its host path (already mapped by the caller).
    void setHostCurrentDirectory(const std::filesystem::path& hostPath) { hostCurrentDirectory_ = hostPath; }
    // Replaces the environment; without it the child inherits this process's environment.
    void setEnvironment(std::map<std::string, std::string> env) { environment_ = std::move(env); }
    const std::optional<std::map<std::string, std::string>>& environment() const { return environment_; }

    // The child reads this text on its standard input, then end of file (readToEnd feeds it).
    void setStandardInput(std::string text) {
        input_ = Input::Text;
        inputText_ = std::move(text);
    }
    // The child's standard input is the null device.
    void setStandardInputNull() { input_ = Input::Null; }
    // Capture standard output / error through pipes (else they are inherited).
    void setCaptureOutput(bool capture) { captureOut_ = capture; }
    void setCaptureError(bool capture) { captureErr_ = capture; }
    // Standard output and error both appended to this file (Mac path; created when missing) instead.
    void setOutputFile(const std::string& macPath) { outputFile_ = macPath; }
    // At most this many bytes of each captured stream are kept; the rest is read and dropped.
    void setOutputLimit(std::size_t bytes) { outputLimit_ = bytes; }
    // The child runs in a session of its own and is never waited for: it may outlive this process.
    void setDetached(bool detached) { detached_ = detached; }

    // Throws mac::Exception when the program cannot be started.
    void launch();
    // Feeds the standard input text and reads both pipes side by side until the child closes them,
    // so it never blocks on a full pipe. At the deadline (a point on the clock seam's monotonic
    // counter) the child is killed and the answer is false.
    bool readToEnd(std::string* out, std::string* err, std::uint64_t deadlineMs = kNoDeadline);
    void waitUntilExit();
    bool isRunning();
    // The exit status, or the signal that ended the child.
    int terminationStatus() const { return status_; }
    TaskTerminationReason terminationReason() const { return reason_; }
    pid_t processIdentifier() const { return pid_; }
    void terminate();

    static constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

    // ---- The processes of the simulated Mac (Process Manager, sysctl and debugger queries) ----
    // A process belongs to this Mac when it is this process, runs with this root as its
    // RS_PLATFORM_ROOT, or runs an executable inside the root. Its Mac path is the one it was launched
    // from (RS_MAC_LAUNCH_PATH), else its executable in the root; this process, launched from neither,
    // stands for the main bundle's program.
    static pid_t currentProcessIdentifier();
    static ProcessState processState(pid_t pid);
    // GetProcessBundleLocation: the application bundle whose Contents/MacOS holds the process's
    // executable, else the executable; empty for a process that is not of this Mac.
    static std::string processLocation(pid_t pid);
    // The processes of this Mac, this one included, in ascending order.
    static std::vector<pid_t> processesOfThisMac();
    // Blocks until the process is no longer alive: a wait for the process itself, which no clock
    // time-out bounds.
    static void waitForProcessToEnd(pid_t pid);
    static bool debuggerAttached();

private:
    enum class Input { Inherit, Text, Null };
    void recordStatus(int waitStatus);

    std::string launchPath_;
    std::optional<std::filesystem::path> hostLaunchPath_;
    int launchDescriptor_ = -1;
    std::vector<std::string> arguments_;
    std::string currentDirectory_;
    std::optional<std::filesystem::path> hostCurrentDirectory_;
    std::optional<std::map<std::string, std::string>> environment_;
    Input input_ = Input::Inherit;
    std::string inputText_;
    bool captureOut_ = true;
    bool captureErr_ = true;
    std::optional<std::string> outputFile_;
    std::size_t outputLimit_ = std::numeric_limits<std::size_t>::max();
    bool detached_ = false;
    pid_t pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = 0;
    TaskTerminationReason reason_ = TaskTerminationReason::Exit;
    bool exited_ = false;
};

} // namespace mac
