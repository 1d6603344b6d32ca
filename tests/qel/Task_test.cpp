// Qel::Io::Task: programs and application bundles run to their end or launched, fresh data per run,
// and waiting for or terminating a run from another thread.

#include "qel/Task.h"

#include "qel/QelTestSupport.h"

#include "mac/Journal.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Qel::String;
using Qel::Io::Task;
using QelTest::S;

// Waits for a condition another thread or process brings about; the deadline is generous real time.
::testing::AssertionResult Eventually(const std::function<bool()>& condition) {
    // The condition is asked again after each pause of 2 ms, so it should be cheap and safe to
    // repeat. The result is an AssertionResult, which lets EXPECT_TRUE and ASSERT_TRUE print its
    // message on failure.
    return testsupport::waitUntil("the program's part", condition, {.pause = std::chrono::milliseconds(2)});
}

std::vector<String> Args(std::initializer_list<const char*> texts) {
    std::vector<String> out;
    for (const char* text : texts)
        out.push_back(S(text));
    return out;
}

class TaskTest : public ::testing::Test {
protected:
    testsupport::TempRoot root_;
};

TEST_F(TaskTest, ExecuteKeepsOutputErrorAndStatus) {
    // The bar between $1 and $2 shows where one argument ends: "a b" has to arrive as a single
    // argument, not split at its space.
    root_.writeExecutable("/usr/local/bin/hello", "echo hello\necho \"$1|$2\" >&2\nexit 3\n");
    // Far more on standard error than a pipe holds, while standard output stays small.
    root_.writeExecutable("/usr/local/bin/noisy", "i=0\nwhile [ $i -lt 4000 ]; do\n"
                                                  "echo 'error line of some length, written again and again' >&2\n"
                                                  "i=$((i+1))\ndone\necho done\n");
    // The octal bytes 303 251 are a correct UTF-8 "é", yet the row for this program expects empty
    // output with status 0. Output that is not plain ASCII is lost as a whole, not just at that
    // letter.
    root_.writeExecutable("/usr/local/bin/accent", "printf 'caf\\303\\251'\n");
    struct Case {
        const char* path;
        std::vector<String> arguments;
        std::string output;
        std::string errorStart;
        // The noisy line has 50 characters and a newline, so 4000 rounds give 4000 * 51 = 204000
        // bytes. If standard error were not read while the program runs, the pipe would fill, the
        // program would block and Execute would not return.
        std::size_t errorLength;
        int status;
    } cases[] = {
        {"/usr/local/bin/hello", Args({"a b", "c"}), "hello\n", "a b|c\n", 6, 3},
        {"/usr/local/bin/noisy", {}, "done\n", "error line of some length", 4000 * 51, 0},
        {"/usr/local/bin/accent", {}, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Task task(S(c.path), c.arguments);
        const std::int32_t pid = task.Execute();
        EXPECT_NE(pid, 0);
        // The id stays readable after the process has ended, as do the outputs and the status
        // below.
        EXPECT_EQ(task.GetProcessId(), pid);
        EXPECT_EQ(task.GetOutput().ToCFString(), c.output);
        const std::string error = task.GetErrorOutput().ToCFString();
        EXPECT_EQ(error.size(), c.errorLength);
        EXPECT_TRUE(error.starts_with(c.errorStart)) << error.substr(0, 40);
        EXPECT_EQ(task.GetExitStatus(), c.status);
        EXPECT_FALSE(task.IsRunning());
        EXPECT_FALSE(task.IsTerminating());
    }
}

TEST_F(TaskTest, PathsDecideBetweenProgramApplicationAndNothing) {
    // The extension is matched without regard to case, so "Tool.APP" counts as a bundle and its
    // Info.plist leads to the executable.
    root_.writeExecutable("/Applications/Tool.APP/Contents/MacOS/Tool", "echo bundle \"$1\"\n");
    root_.writeFile("/Applications/Tool.APP/Contents/Info.plist",
                    mac::serializePlist(mac::Value::dictionary({{"CFBundleExecutable", "Tool"}})));
    // This name ends in ".app" but belongs to a plain file, not a folder, so it runs as an
    // ordinary program.
    root_.writeExecutable("/usr/local/bin/tool.app", "echo program\n");
    root_.writeFile("/usr/local/bin/plain", "not executable");
    struct Case {
        const char* path;
        // Whether Execute returns a process id; 0 means that nothing was started.
        bool started;
        const char* output;
    } cases[] = {
        {"/Applications/Tool.APP", true, "bundle x\n"},
        {"/usr/local/bin/tool.app", true, "program\n"},
        {"/usr/local/bin/missing", false, ""},
        {"/usr/local/bin", false, ""},
        {"/usr/local/bin/plain", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QelTest::TraceRecorder traces;
        Task task(S(c.path), Args({"x"}));
        EXPECT_EQ(task.Execute() != 0, c.started);
        EXPECT_EQ(task.GetOutput().ToCFString(), c.output);
        // A file that cannot be run fails in the launch, which is traced.
        const std::vector<std::string> messages = traces.Take();
        // The missing path and the folder are turned down before a launch is tried, so they leave
        // no trace. The file without execute permission gets as far as the launch and fails there.
        EXPECT_EQ(!messages.empty(), std::string(c.path) == "/usr/local/bin/plain");
        if (!messages.empty()) {
            EXPECT_TRUE(messages[0].starts_with("0:Qel::Task::InternalRun: Exception in launch!\n")) << messages[0];
        }
    }
}

TEST_F(TaskTest, EachRunStartsFromFreshDataAndCopiesKeepTheOld) {
    root_.writeExecutable("/usr/local/bin/hello", "echo hello\nexit 3\n");
    Task task(S("/usr/local/bin/hello"), {});
    ASSERT_NE(task.Execute(), 0);
    // The copy holds on to the data of the finished run. The next Execute gives the task new data
    // and does not overwrite the old, so the copy still reads "hello" and 3 afterwards.
    const Task before = task;
    root_.writeExecutable("/usr/local/bin/hello", "exit 0\n");
    ASSERT_NE(task.Execute(), 0);
    EXPECT_EQ(task.GetOutput(), String());
    EXPECT_EQ(task.GetExitStatus(), 0);
    EXPECT_EQ(before.GetOutput(), S("hello\n"));
    EXPECT_EQ(before.GetExitStatus(), 3);

    // A path that names nothing loses the earlier results; an empty path keeps them.
    Task again = before;
    std::filesystem::remove(root_.host("/usr/local/bin/hello"));
    EXPECT_EQ(again.Execute(), 0);
    // The earlier status 3 is gone. A 0 here looks the same as a successful end, so the return
    // value of Execute is what tells that nothing ran.
    EXPECT_EQ(again.GetExitStatus(), 0);
    EXPECT_EQ(again.GetProcessId(), 0);
    Task empty;
    EXPECT_EQ(empty.Execute(), 0);
    EXPECT_EQ(empty.GetPath(), String());
}

TEST_F(TaskTest, LaunchReturnsAtOnceAndTheProgramRunsOn) {
    root_.writeExecutable("/usr/local/bin/marker", "echo started > \"$1\"\n");
    // The script's shell opens this file directly, so it needs the path on the host. The check
    // below reads the same file through its path in the simulated Mac.
    const std::string marker = root_.host("/private/tmp/marker").string();
    Task task(S("/usr/local/bin/marker"), {S(marker.c_str())});
    EXPECT_NE(task.Launch(), 0);
    // IsRunning follows runs made by Execute; a launched program is not tracked, even if it is
    // still working at this moment.
    EXPECT_FALSE(task.IsRunning());
    // The shell creates the file before echo writes to it, so its existence alone could be seen
    // too early and the content is compared as well.
    EXPECT_TRUE(Eventually(
        [&] { return std::filesystem::exists(marker) && root_.readFile("/private/tmp/marker") == "started\n"; }));
}

TEST_F(TaskTest, AnotherThreadWaitsForOrTerminatesARun) {
    // The marker is created after "begun" is printed, so once it exists the output is certain to
    // have been written. The exec makes the signal reach the sleep itself.
    root_.writeExecutable("/usr/local/bin/long", "echo begun\n: > \"$1\"\nexec sleep 600\n");
    const std::string marker = root_.host("/private/tmp/begun").string();
    Task task(S("/usr/local/bin/long"), {S(marker.c_str())});
    // With no run in progress the wait succeeds at once, and a Terminate has no effect that could
    // carry over to the run started below.
    EXPECT_TRUE(task.WaitForExit());
    task.Terminate();
    EXPECT_FALSE(task.IsTerminating());

    std::thread runner([&] { task.Execute(); });
    ASSERT_TRUE(Eventually([&] { return task.IsRunning() && std::filesystem::exists(marker); }));
    std::atomic<bool> waited{false};
    std::thread waiter([&] { waited = task.WaitForExit(); });
    // The refused call returns 0 and leaves the current run alone: the status and output checked
    // at the end are still those of the first.
    EXPECT_EQ(task.Execute(), 0); // a second run while one is in progress
    task.Terminate();
    // A second request during the same termination does no harm.
    task.Terminate();
    runner.join();
    waiter.join();
    EXPECT_TRUE(waited);
    // A program ended by a signal reports the signal's number as its status.
    EXPECT_EQ(task.GetExitStatus(), SIGTERM);
    EXPECT_EQ(task.GetOutput(), S("begun\n"));
    EXPECT_FALSE(task.IsRunning());
    EXPECT_FALSE(task.IsTerminating());
}

TEST_F(TaskTest, TerminatingWhileRunsComeAndGoReachesOnlyTheirOwnProcesses) {
    root_.writeExecutable("/usr/local/bin/quick", "exit 0\n");
    Task task(S("/usr/local/bin/quick"), {});
    std::atomic<bool> done{false};
    // Terminate arrives here at any point: before a run has its process, during the run, or after
    // its end. Copying the task in the same loop makes the copy overlap with Execute replacing the
    // run's data.
    std::thread terminator([&] {
        while (!done) {
            Task copy = task;
            task.Terminate();
            copy.IsTerminating();
        }
    });
    for (int i = 0; i < 40; ++i) {
        // A Terminate that falls between two runs must not stop the next one from starting.
        ASSERT_NE(task.Execute(), 0);
        const int status = task.GetExitStatus();
        // Both ends are correct: the program may finish by itself or be hit by the signal first.
        EXPECT_TRUE(status == 0 || status == SIGTERM) << status;
    }
    // The other thread loops until this is set, so the join would not return without it.
    done = true;
    terminator.join();
}

TEST_F(TaskTest, FindApplicationLooksInTheApplicationFolders) {
    std::filesystem::create_directories(root_.host("/Applications/Utilities/Terminal.app"));
    std::filesystem::create_directories(root_.host("/System/Library/CoreServices/Finder.app"));
    // The name works with or without its ".app" extension.
    EXPECT_EQ(Task::FindApplication(S("Terminal")), S("/Applications/Utilities/Terminal.app"));
    EXPECT_EQ(Task::FindApplication(S("Finder.app")), S("/System/Library/CoreServices/Finder.app"));
    EXPECT_EQ(Task::FindApplication(S("Nothing")), String());
    // Joined to the Applications folder, this path would reach the existing Terminal.app, so the
    // empty answer shows that a name containing a path is refused.
    EXPECT_EQ(Task::FindApplication(S("../Applications/Utilities/Terminal")), String());
}

} // namespace
