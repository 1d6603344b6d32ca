#pragma once
// Qel::Io::Task: starts a program, or the executable of an application bundle, with an argument list.
// Launch starts it and returns at once; Execute runs it to its end and keeps its standard output,
// standard error and exit status. While one thread executes a task, another may wait for it, terminate
// it or read its state through the same object. Copies share the data until one of them runs: a run
// gives its object fresh data, so copies made before it keep the earlier results.

#include "qel/Mutex.h"
#include "qel/RefCounted.h"
#include "qel/String.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace mac {
class Task;
}

namespace Qel::Io {

class Task {
public:
    struct TaskData {
        String path;
        std::vector<String> arguments;
        bool running = false;
        bool terminating = false;
        std::int32_t exitStatus = 0;
        String output;
        String errorOutput;
        std::int32_t processId = 0;
        // Set only while the run holds its process: from the launch until the process has ended, before
        // it is reaped, so a termination never reaches a process id that was given to another.
        mac::Task* platformTask = nullptr;
        // Guards every field above between the running thread and the others.
        mutable std::mutex lock;
    };

    Task();
    Task(const String& path, const std::vector<String>& arguments);
    virtual ~Task();
    Task(const Task& other);
    Task& operator=(const Task& other);

    // Starts the process and returns its id, or 0.
    std::int32_t Launch();
    // Runs the process to its end, keeping its output, error output and exit status; its id, or 0.
    std::int32_t Execute();
    // True at once when no run is in progress; else waits for the running process when it is still
    // the program of this task.
    bool WaitForExit();
    // When a run is in progress and termination was not yet asked: sends the process the termination
    // signal.
    void Terminate();

    String GetPath() const;
    String GetOutput() const;
    String GetErrorOutput() const;
    std::int32_t GetProcessId() const;
    std::int32_t GetExitStatus() const;
    bool IsRunning() const;
    bool IsTerminating() const;

    // The full path of the application the workspace finds for the name; empty when none.
    static String FindApplication(const String& name);

private:
    std::int32_t InternalRun(bool wait);
    RefCounted<TaskData> Data() const;

    RefCounted<TaskData> data_;
    // Guards the handle itself, which a run replaces while other threads read through it.
    mutable std::mutex handleLock_;
};

} // namespace Qel::Io

namespace Qel::MacOsX {
// The strings, in order, as the platform's strings; a null vector leaves the array empty.
void LoadFromStringVector(std::vector<std::string>& array, const std::vector<String>* strings);
} // namespace Qel::MacOsX
