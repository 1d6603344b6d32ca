// Setup's start as the program makes it: the arguments read, the application log opened in the platform root
// (its earlier copies rotated) and set to Info, the first line written, the log's folder mapped. SetupStart
// reports its time; failing_readlinks counts the readlink calls that failed while one start ran in a child
// process under strace (target: none; -1 when strace is not installed).

#include "BenchRoot.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"
#include "platform/log/TeskLog.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* kStartOnce = "--setup-start-once";

void startSetup() {
    mac::UserDefaults::standard().setArguments({"Setup"});
    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(kTeskLogInfo);
    TeskLog(kTeskLogInfo, "Running as %@ (uid %d) on OS %@", mac::Host::userName(), mac::Host::userID(),
            mac::Host::systemVersion());
    const std::string logFolder = TeskLogDirectory("Tarvolk", "Tarvolk Rurarud");
    benchmark::DoNotOptimize(mac::PlatformRoot::map(logFolder));
    if (!TeskLogIsEnabled()) {
        std::fprintf(stderr, "the application log did not open\n");
        std::exit(1);
    }
}

// Runs one start in a child under strace and counts the readlink calls that failed; -1 without strace.
long failingReadlinks(const fs::path& root) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        return -1;
    const fs::path trace = root / "strace.out";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const pid_t child = fork();
    if (child == 0) {
        ::setenv("RS_PLATFORM_ROOT", root.c_str(), 1);
        execl("/usr/bin/strace", "strace", "-f", "-qq", "-e", "trace=readlink,readlinkat", "-o", trace.c_str(),
              self.c_str(), kStartOnce, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    std::ifstream in(trace);
    long failing = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(") = -1 ") != std::string::npos)
            ++failing;
    return failing;
}

void BM_SetupStart(benchmark::State& state) {
    BenchRoot root;
    for (auto _ : state)
        startSetup();
    TeskLogSetLevel(kTeskLogError);
    state.counters["failing_readlinks"] = static_cast<double>(failingReadlinks(root.path()));
}
BENCHMARK(BM_SetupStart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kStartOnce) == 0) {
        startSetup();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
