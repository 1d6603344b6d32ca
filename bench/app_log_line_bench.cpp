// What one application-log line costs beyond the three system calls it must make. The log opens,
// appends to and closes its file for every line; LineVersusBareAppend writes the kit's Info lines
// (the four a GetWanSettings call writes, with their printf arguments) through the kit's log hook
// and, alternating with them, the same number of bytes to a file beside it with nothing but open,
// write and close. It reports both in the thread's CPU time (a loaded machine would otherwise add
// preemption to either side at random) and the line's own share as overhead_pct.

#include "BenchRoot.h"
#include "ThreadCpuClock.h"
#include "mac/Clock.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kLogFolder = "/Users/admin/Library/Logs/Tarvolk/TarvolkRurarud";

// The kit's hook calls TeskLogV with its own argument list.
void kitLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TeskLogV(kTeskLogInfo, format, args);
    va_end(args);
}

// The four Info lines of one GetWanSettings call, as the kit writes them.
void writeCallLines(void* handle) {
    kitLine("Sending HNAP call %s\n", "GetWanSettings");
    kitLine("HTTP request %p completed with STATUS %d\n", handle, 200);
    kitLine("Request to %s with SOAP action %s completed with HTTP status %d\n", "http://127.0.0.1:41319/HNAP1/",
            "http://kelmarstrand.lan/HNAP1/GetWanSettings", 200);
    kitLine("%s completed with result %s\n", "http://kelmarstrand.lan/HNAP1/GetWanSettings", "OK");
}

// The same bytes as lines of the same lengths, each opened, appended and closed, and nothing else.
void appendBare(const std::string& path, const std::string* lines, int count) {
    for (int i = 0; i < count; ++i) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        if (::write(fd, lines[i].data(), lines[i].size()) != static_cast<ssize_t>(lines[i].size()))
            std::exit(1);
        ::close(fd);
    }
}

void BM_LineVersusBareAppend(benchmark::State& state) {
    using Clock = ThreadCpuClock;
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    BenchRoot root;
    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(kTeskLogInfo);
    if (!TeskLogIsEnabled()) {
        state.SkipWithError("the application log did not open");
        return;
    }
    const std::string bare = mac::PlatformRoot::map(std::string(kLogFolder) + "/bare.log").string();
    // Lines of the lengths the log writes for them (stamp, level, message, line end).
    const std::string lines[] = {
        std::string(64, 'x') + "\n",
        std::string(85, 'x') + "\n",
        std::string(165, 'x') + "\n",
        std::string(101, 'x') + "\n",
    };
    int handle = 0;
    Clock::duration log{};
    Clock::duration plain{};
    for (auto _ : state) {
        auto start = Clock::now();
        writeCallLines(&handle);
        auto middle = Clock::now();
        appendBare(bare, lines, 4);
        auto end = Clock::now();
        log += middle - start;
        plain += end - middle;
    }
    TeskLogSetLevel(kTeskLogError);
    double logNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(log).count());
    double plainNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(plain).count());
    double lineCount = static_cast<double>(state.iterations()) * 4;
    state.counters["log_line_ns"] = logNs / lineCount;
    state.counters["bare_append_ns"] = plainNs / lineCount;
    state.counters["overhead_pct"] = plainNs > 0 ? (logNs - plainNs) / plainNs * 100 : 0;
}
BENCHMARK(BM_LineVersusBareAppend)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
