/*
 * Starts small shell scripts as child processes of a temporary root and checks their arguments,
 * streams, environment, ending and visibility in process queries. A test configures the task,
 * launches it, drains its output where that is captured and then waits, because the termination
 * status is checked after waitUntilExit. Scripts are written at Mac paths inside the root, while
 * two cases launch the host's shell directly. The deadline test moves virtual time by hand; the
 * others let their children run in real time.
 */
#include "mac/Task.h"

#include "mac/Clock.h"
#include "mac/Exception.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

namespace {

TEST(Task, RunsAMappedProgramWithArgumentsVerbatim) {
    testsupport::TempRoot root;
    // Each argument is printed in brackets on its own line, so splitting or expansion by a shell
    // would show: "a b" must stay one item and the $(...) text must come out unexpanded.
    root.writeExecutable("/usr/bin/echoargs",
                         "for a in \"$@\"; do echo \"[$a]\"; done; pwd; echo \"$RS_PLATFORM_ROOT\" >&2\n");
    mac::Task t;
    t.setLaunchPath("/usr/bin/echoargs");
    t.setArguments({"a b", "$(rm -rf /)", ";|&"});
    t.setCurrentDirectoryPath("/Library");
    t.launch();
    // Reading comes before waiting. A child that fills its pipe blocks until someone reads, so
    // waiting first could hang for good.
    std::string out, err;
    t.readToEnd(&out, &err);
    t.waitUntilExit();
    EXPECT_EQ(t.terminationStatus(), 0);
    // The child is a host process, so pwd prints the host path: /Library has become the root's own
    // Library directory.
    EXPECT_EQ(out, "[a b]\n[$(rm -rf /)]\n[;|&]\n" + (root.path() / "Library").string() + "\n");
    EXPECT_EQ(err, root.path().string() + "\n");
}

TEST(Task, RefusesPathsOutsideTheRootOrNotExecutable) {
    testsupport::TempRoot root;
    root.writeFile("/usr/bin/plain", "not executable");
    // Three different reasons to refuse: a path that climbs out with .., a file that does not
    // exist, and one that exists without being executable.
    for (const char* path : {"/../bin/sh", "/usr/bin/missing", "/usr/bin/plain"}) {
        SCOPED_TRACE(path);
        mac::Task t;
        t.setLaunchPath(path);
        EXPECT_THROW(t.launch(), mac::Exception);
    }
}

TEST(Task, FeedsStandardInputWhileReadingTheOutput) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/echo-input", "exec cat\n");
    // More than a pipe holds in either direction: feeding and reading must go side by side.
    std::string input;
    // Stops at the first line that brings the text to 1 MiB. Numbered lines make a lost, repeated
    // or swapped chunk visible in the comparison.
    for (int i = 0; input.size() < (1u << 20); ++i)
        input += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string input;
    } cases[] = {{"large", input}, {"empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Task t;
        t.setLaunchPath("/usr/bin/echo-input");
        // The empty case matters as well: cat ends at end of file, so the child's input must be
        // closed even when there is nothing to write.
        t.setStandardInput(c.input);
        t.launch();
        std::string out, err;
        EXPECT_TRUE(t.readToEnd(&out, &err, mac::Clock::monotonicMs() + 60000));
        t.waitUntilExit();
        EXPECT_EQ(out, c.input);
        EXPECT_EQ(t.terminationReason(), mac::TaskTerminationReason::Exit);
        EXPECT_EQ(t.terminationStatus(), 0);
    }
}

TEST(Task, AChildThatLeavesItsInputUnreadDoesNotStopTheCaller) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/ignore-input", "echo done; exit 3\n");
    mac::Task t;
    t.setLaunchPath("/usr/bin/ignore-input");
    // 4 MiB is more than a pipe holds, so the child exits with most of it unwritten. The broken
    // pipe must neither kill this process nor make readToEnd fail, and status 3 must still come
    // through.
    t.setStandardInput(std::string(4u << 20, 'x'));
    t.launch();
    std::string out;
    EXPECT_TRUE(t.readToEnd(&out, nullptr));
    t.waitUntilExit();
    EXPECT_EQ(out, "done\n");
    EXPECT_EQ(t.terminationStatus(), 3);
}

TEST(Task, TheDeadlineOnTheClockSeamEndsTheChild) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    testsupport::TempRoot root;
    // exec puts sleep in the shell's place, so the kill reaches the process that holds the output
    // pipe. A separate sleep would outlive the shell and keep the pipe open.
    root.writeExecutable("/usr/bin/hang", "echo started; exec sleep 1000\n");
    mac::Task t;
    t.setLaunchPath("/usr/bin/hang");
    t.setStandardInputNull();
    t.setCaptureError(false);
    t.launch();
    const std::uint64_t deadline = mac::Clock::monotonicMs() + 120000;
    std::string out;
    // readToEnd blocks, so it runs on another thread while this one moves the clock. The deadline
    // is an absolute time: if the clock advances before reading begins, it has simply passed
    // already.
    auto reading = std::async(std::launch::async, [&] { return t.readToEnd(&out, nullptr, deadline); });
    mac::Clock::advance(120000);
    // This wait is in real time and keeps a missed deadline from hanging the test.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
    t.waitUntilExit();
    EXPECT_EQ(t.terminationReason(), mac::TaskTerminationReason::UncaughtSignal);
    // For a child ended by a signal the status is the signal's number, not an exit code.
    EXPECT_EQ(t.terminationStatus(), SIGKILL);
}

TEST(Task, OutputFileLimitAndNullInput) {
    testsupport::TempRoot root;
    // With null input, read fails at once and "eof" is printed. The last output has no newline, so
    // an unfinished final line must be kept too.
    root.writeExecutable("/usr/bin/talk", "read line || echo eof; echo out; echo err >&2; printf 0123456789abcdef\n");
    {
        mac::Task t;
        t.setLaunchPath("/usr/bin/talk");
        t.setStandardInputNull();
        t.setOutputFile("/private/var/log/talk.log");
        t.launch();
        EXPECT_TRUE(t.readToEnd(nullptr, nullptr));
        t.waitUntilExit();
    }
    EXPECT_EQ(root.readFile("/private/var/log/talk.log"), "eof\nout\nerr\n0123456789abcdef");
    mac::Task t;
    t.setLaunchPath("/usr/bin/talk");
    t.setStandardInputNull();
    // "eof\nou" is exactly 6 bytes. The 4 bytes of standard error still arrive whole, so the two
    // streams do not share one limit, and the child runs on after its output has been cut.
    t.setOutputLimit(6);
    t.launch();
    std::string out, err;
    EXPECT_TRUE(t.readToEnd(&out, &err));
    t.waitUntilExit();
    EXPECT_EQ(out, "eof\nou");
    EXPECT_EQ(err, "err\n");
}

TEST(Task, ADetachedChildRunsInASessionOfItsOwn) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/daemon", "exec cat\n");
    // Declared outside the block because the child is still needed after its task has gone.
    pid_t pid = -1;
    {
        mac::Task t;
        t.setLaunchPath("/usr/bin/daemon");
        t.setStandardInput("keeps the pipe"); // closed when the task goes, which ends cat
        t.setCaptureOutput(false);
        t.setCaptureError(false);
        t.setDetached(true);
        t.launch();
        pid = t.processIdentifier();
        // A session's leader has the session id as its own process id. Asking straight after
        // launch means the session must exist by the time launch returns.
        EXPECT_EQ(::getsid(pid), pid);
        ::kill(pid, SIGKILL);
    } // does not wait for the child
    int status = 0;
    // The child must be collected here; getting its pid back proves that the task's destructor did
    // not reap it.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
}

// A child knows the Mac path it was started from, even where a wrapper hands over to a host program;
// what this process inherited of that is never passed on.
TEST(Task, ChildrenKnowTheMacPathTheyRunAs) {
    testsupport::TempRoot root;
    root.writeExecutable("/Applications/A.app/Contents/MacOS/A", "echo \"$RS_MAC_LAUNCH_PATH\"\n");
    ::setenv("RS_MAC_LAUNCH_PATH", "/inherited", 1);
    // This process carries "/inherited", so a leak would show in the output. The second case also
    // shows that .. is folded first: Contents/../Contents/MacOS/A arrives as Contents/MacOS/A.
    struct Case {
        const char* name;
        std::function<void(mac::Task&)> setUp;
        std::string expected;
    } cases[] = {
        {"mac path", [](mac::Task& t) { t.setLaunchPath("/Applications/A.app/Contents/MacOS/A"); },
         "/Applications/A.app/Contents/MacOS/A\n"},
        {"through ..", [](mac::Task& t) { t.setLaunchPath("/Applications/A.app/Contents/../Contents/MacOS/A"); },
         "/Applications/A.app/Contents/MacOS/A\n"},
        {"host program",
         [](mac::Task& t) {
             t.setHostLaunchPath("/bin/sh");
             // The shell's ${NAME-unset} form gives "unset" when the variable is absent, but not
             // when it is empty, so the variable must really be gone.
             t.setArguments({"-c", "echo \"${RS_MAC_LAUNCH_PATH-unset}\""});
         },
         "unset\n"},
        {"replaced environment",
         [](mac::Task& t) {
             t.setHostLaunchPath("/bin/sh");
             t.setArguments({"-c", "echo \"${RS_MAC_LAUNCH_PATH-unset}\""});
             // An environment supplied by the caller is filtered as well: "/forged" must not reach
             // the child.
             t.setEnvironment({{"RS_MAC_LAUNCH_PATH", "/forged"}});
         },
         "unset\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Task t;
        c.setUp(t);
        t.launch();
        std::string out;
        t.readToEnd(&out, nullptr);
        t.waitUntilExit();
        EXPECT_EQ(out, c.expected);
    }
    ::unsetenv("RS_MAC_LAUNCH_PATH");
}

TEST(Task, TheProcessesOfThisMac) {
    testsupport::TempRoot root;
    // exec keeps the process id, so the pid from launch is that of the sleeping process itself.
    root.writeExecutable("/Applications/A.app/Contents/MacOS/A", "exec sleep 600\n");
    mac::Task t;
    t.setLaunchPath("/Applications/A.app/Contents/MacOS/A");
    t.setStandardInputNull();
    t.launch();
    const pid_t child = t.processIdentifier();
    const std::vector<pid_t> processes = mac::Task::processesOfThisMac();
    EXPECT_NE(std::find(processes.begin(), processes.end(), child), processes.end());
    EXPECT_NE(std::find(processes.begin(), processes.end(), ::getpid()), processes.end());
    // Process 1 belongs to the host and not to this root, so it is not listed and has no location
    // below.
    EXPECT_EQ(std::find(processes.begin(), processes.end(), 1), processes.end());
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end()));
    // The location is that of the enclosing application bundle, not of the executable inside it.
    EXPECT_EQ(mac::Task::processLocation(child), "/Applications/A.app");
    EXPECT_EQ(mac::Task::processLocation(1), "");
    EXPECT_EQ(mac::Task::processState(child), mac::ProcessState::Alive);
    t.terminate();
    // Waits for the end without collecting the child, which therefore shows as a zombie.
    // waitUntilExit then reaps it, and after that the pid has no process; swapping the two calls
    // would skip the zombie state.
    mac::Task::waitForProcessToEnd(child);
    EXPECT_EQ(mac::Task::processState(child), mac::ProcessState::Zombie);
    t.waitUntilExit();
    EXPECT_EQ(mac::Task::processState(child), mac::ProcessState::None);
}

} // namespace
