// Cost of the foundation library's text value against the obvious references: a UTF-8 round trip
// (UTF-8 to String and back) next to ICU's own conversion of the same text into sized buffers, and
// copying a String next to copying a 64-character std::string and next to the bare atomic count
// changes a copy is made of.

#include "qel/String.h"

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// About 4 MiB of text: mostly ASCII markup, or a multilingual mix with two-, three- and four-byte
// characters.
std::string MakeText(bool multilingual) {
    const std::string ascii = "<Settings DefaultMode=\"Router\" ModelName=\"EA6500\" WirelessSSID=\"Home network\" "
                              "AdminPassword=\"\" IsAlreadySetUp=\"false\"/>\n";
    const std::string mixed = "Gr\xC3\xBC\xC3\x9F"
                              "e aus K\xC3\xB6ln, \xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1, "
                              "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96"
                              "\xE7\x95\x8C, \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF \xF0\x9F\x98"
                              "\x80 and plain English words in between.\n";
    const std::string& piece = multilingual ? mixed : ascii;
    std::string text;
    while (text.size() < (4u << 20))
        text += piece;
    return text;
}

void BM_QelUtf8RoundTrip(benchmark::State& state) {
    const std::string text = MakeText(state.range(0) != 0);
    for (auto _ : state) {
        const Qel::String s = Qel::String::FromUtf8(text.data(), static_cast<std::int32_t>(text.size()));
        const Qel::ByteArray back = s.ToUtf8(Qel::String::kNoTerminator);
        benchmark::DoNotOptimize(back.GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_QelUtf8RoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IcuUtf8RoundTrip(benchmark::State& state) {
    const std::string text = MakeText(state.range(0) != 0);
    for (auto _ : state) {
        // ICU at its fastest: one pass each way into buffers already large enough.
        std::unique_ptr<UChar[]> units(new UChar[text.size()]);
        UErrorCode status = U_ZERO_ERROR;
        int32_t unitCount = 0;
        u_strFromUTF8WithSub(units.get(), static_cast<int32_t>(text.size()), &unitCount, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        const std::size_t capacity = static_cast<std::size_t>(unitCount) * 3;
        std::unique_ptr<char[]> back(new char[capacity]);
        int32_t byteCount = 0;
        u_strToUTF8(back.get(), static_cast<int32_t>(capacity), &byteCount, units.get(), unitCount, &status);
        benchmark::DoNotOptimize(back.get());
        if (U_FAILURE(status))
            state.SkipWithError("ICU conversion failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IcuUtf8RoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QelStringCopy(benchmark::State& state) {
    const Qel::String original = Qel::String::FromAscii(std::string(64, 'x').c_str());
    for (auto _ : state) {
        Qel::String copy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_QelStringCopy);

void BM_StdStringCopy64(benchmark::State& state) {
    const std::string original(64, 'x');
    for (auto _ : state) {
        std::string copy(original);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StdStringCopy64);

// The floor under any String copy: the atomic increment and decrement, each with a full barrier, that
// a copy and its release make on the shared count.
void BM_AtomicCountFloor(benchmark::State& state) {
    std::atomic<std::int32_t> count{1};
    for (auto _ : state) {
        count.fetch_add(1, std::memory_order_seq_cst);
        benchmark::ClobberMemory();
        count.fetch_sub(1, std::memory_order_seq_cst);
    }
}
BENCHMARK(BM_AtomicCountFloor);

} // namespace

BENCHMARK_MAIN();
