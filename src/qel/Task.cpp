/*
 * Runs other programs, either waiting for the end and keeping their output (Execute) or leaving
 * them to themselves (Launch); both go through InternalRun. An accepted run gives the object fresh
 * TaskData, so copies of a Task share state only until one of them runs again. handleLock_ guards
 * which data the object points to and the lock in TaskData guards the fields; where both are held,
 * handleLock_ is taken first. While Execute blocks one thread, others can query or terminate the
 * run, each through its own counted reference to the data.
 */
#include "qel/Task.h"

#include "qel/Io.h"
#include "qel/System.h"
#include "qel/Trace.h"

#include "mac/Bundle.h"
#include "mac/Exception.h"
#include "mac/ProgramThreads.h"
#include "mac/Task.h"
#include "mac/Workspace.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace Qel::MacOsX {

void LoadFromStringVector(std::vector<std::string>& array, const std::vector<String>* strings) {
    array.clear();
    if (!strings)
        return;
    for (const String& text : *strings)
        array.push_back(text.ToNSString());
}

} // namespace Qel::MacOsX

namespace Qel::Io {

namespace {

// The platform's ASCII decoding: text with any byte above 127 does not decode and gives empty text.
String FromAsciiOutput(const std::string& bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 127)
            return String();
    return String::FromAscii(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

bool IsApplicationFolder(const String& path) {
    const std::string extension = GetExtension(path).ToCFString();
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so "APP" and "App" match too.
    const bool app = extension.size() == 3 && (extension[0] | 0x20) == 'a' && (extension[1] | 0x20) == 'p' &&
                     (extension[2] | 0x20) == 'p';
    return app && DirectoryExists(path);
}

// Blocks until the child has ended without reaping it, so its id stays its own meanwhile.
void WaitUntilEndedUnreaped(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child waitable. A wait broken by a signal is repeated; any other
    // error ends the loop.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

} // namespace

Task::Task() {
    data_.Create();
}

Task::Task(const String& path, const std::vector<String>& arguments) {
    TaskData& data = data_.Create();
    data.path = path;
    data.arguments = arguments;
}

Task::~Task() = default;

Task::Task(const Task& other) : data_(other.Data()) {}

Task& Task::operator=(const Task& other) {
    if (this != &other) {
        // The other object's handle is fetched before this one's lock is taken. The two handle
        // locks are never held together, so a = b and b = a on two threads cannot deadlock.
        RefCounted<TaskData> shared = other.Data();
        std::lock_guard handle(handleLock_);
        data_ = shared;
    }
    return *this;
}

RefCounted<Task::TaskData> Task::Data() const {
    std::lock_guard handle(handleLock_);
    return data_;
}

std::int32_t Task::Launch() {
    return InternalRun(false);
}

std::int32_t Task::Execute() {
    return InternalRun(true);
}

// Returns the process id, or 0 when the run is refused: one is already in progress, the path is
// empty, or nothing exists there. The checks and the claim of fresh data happen under one hold of
// handleLock_, so two threads cannot both pass them.
std::int32_t Task::InternalRun(bool wait) {
    RefCounted<TaskData> run;
    {
        std::lock_guard handle(handleLock_);
        TaskData* current = data_.Get();
        String path;
        std::vector<String> arguments;
        {
            std::lock_guard lock(current->lock);
            if (current->running || current->terminating || current->path.IsEmpty())
                return 0;
            path = current->path;
            arguments = current->arguments;
        }
        // The run claims fresh data at once, so a second run on this object finds it running.
        TaskData& fresh = run.Create();
        // No lock is needed on the fresh data: other threads cannot reach it until data_ points to
        // it.
        fresh.path = path;
        fresh.arguments = std::move(arguments);
        fresh.running = true;
        data_ = run;
    }
    TaskData& data = *run;
    // Every way out after the claim must pass here, or the object would refuse further runs. The
    // running flag spans this call, not the life of a launched process; the process id stays
    // readable afterwards.
    auto finish = [&data] {
        std::lock_guard lock(data.lock);
        data.platformTask = nullptr;
        data.running = false;
        data.terminating = false;
        return data.processId;
    };

    const bool application = IsApplicationFolder(data.path);
    if (!application && !FileExists(data.path)) {
        finish();
        return 0;
    }

    std::string launchPath = Internal::MacPathOf(data.path);
    if (application) {
        const auto bundle = mac::Bundle::atPath(launchPath);
        launchPath = bundle ? bundle->executablePath() : std::string();
    }
    std::vector<std::string> arguments;
    MacOsX::LoadFromStringVector(arguments, &data.arguments);

    mac::Task task;
    task.setLaunchPath(launchPath);
    task.setArguments(std::move(arguments));
    // Output is captured only when this call stays to drain the pipes.
    task.setCaptureOutput(wait);
    task.setCaptureError(wait);
    task.setDetached(!wait);
    try {
        task.launch();
        {
            // Terminate uses the same lock, so an awaited run gets each request once: if Terminate
            // came first, its flag is seen here; if this block came first, Terminate finds
            // platformTask and uses it.
            std::lock_guard lock(data.lock);
            data.processId = task.processIdentifier();
            data.platformTask = wait ? &task : nullptr;
            // A termination asked while the process was being started reaches it now.
            if (wait && data.terminating)
                task.terminate();
        }
        if (!wait) {
            // Nobody follows a launched process; it is reaped when it ends, so it leaves no zombie.
            const pid_t child = task.processIdentifier();
            // One of the program's threads, joined once the process has ended; one whose process outlives
            // the program is left to the program's end.
            mac::ProgramThreads::start([child] {
                int status = 0;
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            });
        }
        if (wait) {
            std::string output;
            std::string errorOutput;
            // Both pipes are drained side by side, so neither can fill up and stall the program.
            task.readToEnd(&output, &errorOutput);
            WaitUntilEndedUnreaped(task.processIdentifier());
            {
                // The pointer is cleared between the end of the process and its reaping in
                // waitUntilExit. From then on the id may be reused, and Terminate finds nothing to
                // signal.
                std::lock_guard lock(data.lock);
                data.platformTask = nullptr;
            }
            task.waitUntilExit();
            std::lock_guard lock(data.lock);
            data.output = FromAsciiOutput(output);
            data.errorOutput = FromAsciiOutput(errorOutput);
            data.exitStatus = task.terminationStatus();
        }
    } catch (const mac::Exception& exception) {
        Trace(TraceLevelError, "Qel::Task::InternalRun: Exception in launch!\n%1", exception.description().c_str());
    }
    return finish();
}

bool Task::WaitForExit() {
    const RefCounted<TaskData> shared = Data();
    std::int32_t processId = 0;
    String path;
    {
        std::lock_guard lock(shared->lock);
        if (!shared->running)
            return true;
        processId = shared->processId;
        path = shared->path;
    }
    // The lock is free during the wait, so the run can store its results. Comparing the path
    // guards against an id that has passed to another program: that counts as ended.
    if (processId != 0 && System::GetProcessPath(processId).Equals(path))
        return System::WaitForProcessExit(processId, System::kNoTimeLimit);
    return true;
}

void Task::Terminate() {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    if (!shared->running || shared->terminating)
        return;
    shared->terminating = true;
    // Only while the run holds its process: before it is reaped its id cannot belong to another.
    if (shared->platformTask)
        shared->platformTask->terminate();
}

String Task::GetPath() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->path;
}

// Filled once an awaited process has ended, together with the error output and the exit status, so
// there is no partial output to read during the run.
String Task::GetOutput() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->output;
}

String Task::GetErrorOutput() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->errorOutput;
}

std::int32_t Task::GetProcessId() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->processId;
}

std::int32_t Task::GetExitStatus() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->exitStatus;
}

bool Task::IsRunning() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->running;
}

bool Task::IsTerminating() const {
    const RefCounted<TaskData> shared = Data();
    std::lock_guard lock(shared->lock);
    return shared->terminating;
}

String Task::FindApplication(const String& name) {
    return String::FromCFString(mac::Workspace::fullPathForApplication(name.ToCFString()));
}

} // namespace Qel::Io
