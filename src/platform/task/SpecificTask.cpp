/*
 * Launches a tool, collects both of its streams, waits for it to exit and returns its status.
 * Arguments, folder and environment go straight to the owned task, so set them before
 * runAndPumpOutput.
 */
#include "platform/task/SpecificTask.h"

#include "mac/Exception.h"

namespace {
std::optional<std::string> asciiText(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (c > 127)
            return std::nullopt;
    return bytes;
}
} // namespace

std::shared_ptr<SpecificTask> SpecificTask::taskAtPath(const std::string& path) {
    return std::make_shared<SpecificTask>(path);
}

SpecificTask::SpecificTask(const std::string& path) : task_(std::make_unique<mac::Task>()) {
    task_->setLaunchPath(path);
}

int SpecificTask::runAndPumpOutput(std::optional<std::string>* output, std::optional<std::string>* error) {
    try {
        task_->launch();
        std::string out, err;
        // Read before waiting: a tool blocked on a full pipe would never exit.
        task_->readToEnd(&out, &err);
        if (output)
            *output = asciiText(out);
        if (error)
            *error = asciiText(err);
        task_->waitUntilExit();
        return task_->terminationStatus();
    } catch (const mac::Exception& e) {
        // Here output keeps its earlier value.
        if (error)
            *error = e.description();
        return -1;
    }
}
