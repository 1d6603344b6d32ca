#pragma once
// The platform task class (NSTask stand-in). The launch path is a Mac path resolved through the
// platform root; the program is started with posix_spawn and an argument vector, never a shell.
// The child gets RS_PLATFORM_ROOT so stand-in tools act inside the same root.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mac {

// This process's environment for a child, with RS_PLATFORM_ROOT naming the current root, so stand-in
// programs act inside the same root. The strings stay owned by the returned object.
class ChildEnvironment {
public:
    ChildEnvironment();
    explicit ChildEnvironment(const std::map<std::string, std::string>& replacement);
    // envp() points into the entries, so the object is never copied or moved.
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;
    char** envp() { return pointers_.data(); }

private:
    void finish();
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

class Task {
public:
    Task() = default;
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void setLaunchPath(const std::string& macPath) { launchPath_ = macPath; }
    const std::string& launchPath() const { return launchPath_; }
    void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setCurrentDirectoryPath(const std::string& macPath) { currentDirectory_ = macPath; }
    const std::string& currentDirectoryPath() const { return currentDirectory_; }
    // Replaces the environment; without it the child inherits this process's environment.
    void setEnvironment(std::map<std::string, std::string> env) { environment_ = std::move(env); }
    const std::optional<std::map<std::string, std::string>>& environment() const { return environment_; }

    // Capture standard output / error through pipes (else they are inherited).
    void setCaptureOutput(bool capture) { captureOut_ = capture; }
    void setCaptureError(bool capture) { captureErr_ = capture; }

    // Throws mac::Exception when the program cannot be started.
    void launch();
    // Reads both pipes side by side until the child closes them, so it never blocks on a full pipe.
    void readToEnd(std::string* out, std::string* err);
    void waitUntilExit();
    bool isRunning();
    int terminationStatus() const { return status_; }
    pid_t processIdentifier() const { return pid_; }
    void terminate();

private:
    std::string launchPath_;
    std::vector<std::string> arguments_;
    std::string currentDirectory_;
    std::optional<std::map<std::string, std::string>> environment_;
    bool captureOut_ = true;
    bool captureErr_ = true;
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

} // namespace mac
