// The world tool laying out the demo world again over the last run's, as every ./run does before the simulators
// and Setup start (target: under 0.2 s, so that Setup starts within half a second of the command on a built
// tree). SimWorldLayout reports the program's whole time; flushes counts the fsync and fdatasync calls of one
// layout run under strace (target: none, a world is made afresh each time; -1 when strace is not installed).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with the arguments and waits; its exit status, or -1.
int runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> layoutCommand(const fs::path& root) {
    const fs::path source = RS_SOURCE_DIR;
    return {SIM_WORLD_PROGRAM, "layout",
            "--world",         (source / "sim/worlds/default.plist").string(),
            "--scenario",      (source / "sim/worlds/scenarios/factory-fresh.plist").string(),
            "--root",          root.string(),
            "--source",        source.string(),
            "--programs",      RS_BINARY_DIR};
}

// The flushes of one layout run under strace; -1 without strace or when the run failed.
long flushes(const fs::path& root) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        return -1;
    const fs::path trace = root.parent_path() / "strace.out";
    std::vector<std::string> command{"/usr/bin/strace",       "-f", "-qq",         "-e",
                                     "trace=fsync,fdatasync", "-o", trace.string()};
    for (const std::string& arg : layoutCommand(root))
        command.push_back(arg);
    if (runProgram(command) != 0)
        return -1;
    std::ifstream in(trace);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find("sync(") != std::string::npos;
    return count;
}

void BM_SimWorldLayout(benchmark::State& state) {
    char pattern[] = "/tmp/rs-bench-world-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("cannot make a folder");
        return;
    }
    const fs::path root = fs::path(pattern) / "world";
    // The last run's world, which each layout replaces.
    if (runProgram(layoutCommand(root)) != 0) {
        state.SkipWithError("sim-world failed");
        return;
    }
    for (auto _ : state)
        if (runProgram(layoutCommand(root)) != 0)
            state.SkipWithError("sim-world failed");
    state.counters["flushes"] = static_cast<double>(flushes(root));
    std::error_code ec;
    fs::remove_all(pattern, ec);
}
BENCHMARK(BM_SimWorldLayout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
