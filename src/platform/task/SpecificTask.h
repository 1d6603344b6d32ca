#pragma once
// Runs one command-line tool to its end and hands back its exit status with what it wrote.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/Task.h"

class SpecificTask {
public:
    static std::shared_ptr<SpecificTask> taskAtPath(const std::string& path);
    explicit SpecificTask(const std::string& path);

    void setArguments(std::vector<std::string> args) { task_->setArguments(std::move(args)); }
    const std::vector<std::string>& arguments() const { return task_->arguments(); }
    void setCurrentDirectoryPath(const std::string& path) { task_->setCurrentDirectoryPath(path); }
    const std::string& currentDirectoryPath() const { return task_->currentDirectoryPath(); }
    void setEnvironment(std::map<std::string, std::string> env) { task_->setEnvironment(std::move(env)); }
    const std::string& launchPath() const { return task_->launchPath(); }

    // Exit status, or -1 when the tool could not be run (the reason then goes to error).
    // A stream holding a byte above 127 is not ASCII and comes back as no text (nullopt).
    int runAndPumpOutput(std::optional<std::string>* output, std::optional<std::string>* error);

private:
    std::unique_ptr<mac::Task> task_;
};
