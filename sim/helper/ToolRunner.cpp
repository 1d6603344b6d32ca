/*
 * Runs one program to its end through mac::Task and folds launch failure, timeout and exit status
 * into a ToolRun.
 */
#include "ToolRunner.h"

#include "mac/Clock.h"
#include "mac/Exception.h"
#include "mac/Task.h"

namespace helper {

namespace {

constexpr std::size_t kOutputLimit = 16u << 20;

} // namespace

ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::optional<std::filesystem::path>& workingFolder, const std::string& standardInput,
                std::uint64_t timeLimitMs) {
    ToolRun run;
    mac::Task task;
    task.setHostLaunchPath(program);
    task.setArguments(arguments);
    if (workingFolder)
        task.setHostCurrentDirectory(*workingFolder);
    task.setStandardInput(standardInput);
    task.setOutputLimit(kOutputLimit);
    try {
        task.launch();
    } catch (const mac::Exception&) {
        // The untouched defaults tell the caller: started is false and exitStatus is -1.
        return run;
    }
    run.started = true;
    // The limit counts from here, after the launch, as an absolute deadline.
    run.timedOut = !task.readToEnd(&run.standardOut, &run.standardError, mac::Clock::monotonicMs() + timeLimitMs);
    task.waitUntilExit();
    // A timed-out or abnormally ended program keeps exitStatus at -1.
    if (!run.timedOut && task.terminationReason() == mac::TaskTerminationReason::Exit)
        run.exitStatus = task.terminationStatus();
    return run;
}

} // namespace helper
