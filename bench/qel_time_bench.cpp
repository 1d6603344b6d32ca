// Cost of a time's ISO 8601 text both ways: writing a Qel::Time as '2011-05-01T10:30:05.250Z' and
// reading it back, next to ICU's date formatter formatting and parsing the same text with the same
// pattern in UTC. Each iteration is one write-and-read cycle on a different millisecond.

#include "qel/Time.h"

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// 2011-05-01T10:30:05.250Z as absolute time, and as ICU's Unix milliseconds.
constexpr double kStartAbsolute = 325945805.25;
constexpr double kStartUnixMs = (kStartAbsolute + 978307200.0) * 1000.0;
// A step of a little over a day and a bit, so every field changes.
constexpr double kStepSeconds = 90061.001;

void BM_QelIso8601WriteAndRead(benchmark::State& state) {
    double at = kStartAbsolute;
    for (auto _ : state) {
        const Qel::Time time(at);
        const Qel::String text = time.ToIso8601String(0);
        const Qel::Time back = Qel::Time::FromIso8601String(text);
        benchmark::DoNotOptimize(back);
        at += kStepSeconds;
        if (back.IsNull())
            state.SkipWithError("the written text did not read back");
    }
}
BENCHMARK(BM_QelIso8601WriteAndRead)->Iterations(1000000);

void BM_IcuDateFormatWriteAndRead(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd'T'HH:mm:ss.SSSXXX"), icu::Locale::getRoot(), status);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU's formatter could not be made");
        return;
    }
    double at = kStartUnixMs;
    icu::UnicodeString text;
    for (auto _ : state) {
        text.remove();
        format.format(at, text);
        status = U_ZERO_ERROR;
        const UDate back = format.parse(text, status);
        benchmark::DoNotOptimize(back);
        at += kStepSeconds * 1000.0;
        if (U_FAILURE(status))
            state.SkipWithError("ICU did not read its own text back");
    }
}
BENCHMARK(BM_IcuDateFormatWriteAndRead)->Iterations(1000000);

} // namespace

BENCHMARK_MAIN();
