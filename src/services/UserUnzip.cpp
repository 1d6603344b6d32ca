/*
 * Runs unzip as a child process and polls it until it ends or the caller asks for a stop. The
 * outcome comes from how the process ended, and the default result, Failed with -1, stands for a
 * launch that failed or an end by signal.
 */
#include "services/UserUnzip.h"

#include "mac/Clock.h"
#include "mac/Exception.h"
#include "mac/Task.h"
#include "platform/log/TeskLog.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

constexpr const char* kUnzipPath = "/usr/bin/unzip";
constexpr std::uint64_t kPollMs = 100;

} // namespace

UserUnzipRun RunUserUnzip(const std::string& package, const std::string& folder, const std::string& workingFolder,
                          const std::function<bool()>& stopQuestion) {
    mac::Task unzip;
    unzip.setLaunchPath(kUnzipPath);
    unzip.setArguments({"-d", folder, package});
    unzip.setCurrentDirectoryPath(workingFolder);
    // unzip may ask before it overwrites a file. Null input gives it end of file instead of a wait
    // for someone to type.
    unzip.setStandardInputNull();
    unzip.setCaptureOutput(false);
    unzip.setCaptureError(false);
    try {
        unzip.launch();
    } catch (const mac::Exception& exception) {
        TeskLog(kTeskLogError, "%@", exception.description());
        return {};
    }
    std::condition_variable wake;
    mac::ClockAlarm hold(wake);
    hold.arm(mac::Clock::monotonicMs());
    while (unzip.isRunning()) {
        // The sleep comes before the question, so a stop is noticed about 100 ms late at the
        // earliest poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (stopQuestion && stopQuestion()) {
            unzip.terminate();
            // terminate only asks the process to end; waiting here means unzip is gone before
            // Stopped is answered.
            unzip.waitUntilExit();
            return {UserUnzipOutcome::Stopped, -1};
        }
    }
    hold.disarm();
    if (unzip.terminationReason() != mac::TaskTerminationReason::Exit)
        return {};
    const int status = unzip.terminationStatus();
    return {status == 0 ? UserUnzipOutcome::Unpacked : UserUnzipOutcome::Failed, status};
}
