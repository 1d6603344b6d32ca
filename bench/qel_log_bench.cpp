// Cost of the rolling log: 100,000 lines through Qel::Io::Log (time stamp, tag, the log's own
// formatting of two arguments, buffered stdio flushed every 50 lines) next to the same lines written
// with fprintf (the time taken from the system clock and formatted by fprintf) and fflush every 50
// lines. LogVersusFprintf runs both in one run, alternating, and reports their ratio; the target is
// at most 1.5.

#include "BenchRoot.h"
#include "ThreadCpuClock.h"

#include "qel/Io.h"
#include "qel/Log.h"

#include "mac/PlatformRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int kLines = 100000;

const Qel::String kFolder = Qel::String::FromAscii("/private/tmp/bench-logs");
const Qel::String kName = Qel::String::FromAscii("router-setup");

BenchRoot& Root() {
    static BenchRoot root;
    static const bool folder = Qel::Io::CreateDirectory(kFolder);
    (void)folder;
    return root;
}

// The lines of one log file; its path, to remove it outside the measured time.
Qel::String WriteWithLog() {
    Qel::Io::Log log = Qel::Io::Log::Open(kFolder, Qel::String::FromAscii("Company"), Qel::String::FromAscii("Product"),
                                          Qel::String::FromAscii("Bench"), 3, -1, -1);
    for (int i = 0; i < kLines; ++i)
        log.WriteLine(2, "Request %1 of %2 done", i, kName);
    return log.GetPath();
}

void Remove(const Qel::String& path) {
    Qel::Io::DeleteFile(path);
}

void WriteWithFprintf() {
    const std::string path = mac::PlatformRoot::map("/private/tmp/bench-logs/fprintf.log").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::string name = kName.ToCFString();
    for (int i = 0; i < kLines; ++i) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm fields{};
        gmtime_r(&now.tv_sec, &fields);
        std::fprintf(file, "[%04d-%02d-%02dT%02d:%02d:%02d.%03ld][Info]    : Request %d of %s done\n",
                     fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                     fields.tm_sec, now.tv_nsec / 1000000, i, name.c_str());
        if ((i + 1) % 50 == 0)
            std::fflush(file);
    }
    std::fclose(file);
}

void BM_Log100kLines(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        const Qel::String path = WriteWithLog();
        state.PauseTiming();
        Remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Log100kLines)->Unit(benchmark::kMillisecond);

void BM_Fprintf100kLines(benchmark::State& state) {
    Root();
    for (auto _ : state)
        WriteWithFprintf();
}
BENCHMARK(BM_Fprintf100kLines)->Unit(benchmark::kMillisecond);

// Both in one run, alternating, so that the ratio compares like with like.
void BM_LogVersusFprintf(benchmark::State& state) {
    using Clock = ThreadCpuClock;
    Root();
    Clock::duration log{};
    Clock::duration plain{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const Qel::String path = WriteWithLog();
        const auto middle = Clock::now();
        WriteWithFprintf();
        const auto end = Clock::now();
        Remove(path);
        log += middle - start;
        plain += end - middle;
    }
    const double logNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(log).count());
    const double plainNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(plain).count());
    const double runs = static_cast<double>(state.iterations());
    state.counters["log_ms"] = logNs / runs / 1e6;
    state.counters["fprintf_ms"] = plainNs / runs / 1e6;
    state.counters["ratio"] = plainNs > 0 ? logNs / plainNs : 0;
}
BENCHMARK(BM_LogVersusFprintf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
