// What the HNAP kit's response parser costs on top of expat itself: typical answers parsed into
// element trees, against the same bytes through expat with handlers that do nothing. The
// KitVersusExpat run reports the ratio as a counter (target: at most 2.5).

#include "hnap/core/ZekParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sample responses live beside the parser's fuzz seeds.
std::vector<std::string> loadResponses() {
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus";
    std::vector<std::string> responses;
    for (const char* name : {"GetDeviceSettings.xml", "GetWanSettings.xml", "GetWLanRadios.xml"}) {
        std::ifstream in(corpus / name, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().empty()) {
            std::fprintf(stderr, "missing sample response %s\n", (corpus / name).c_str());
            std::exit(1);
        }
        responses.push_back(all.str());
    }
    return responses;
}

const std::vector<std::string>& responses() {
    static const std::vector<std::string> loaded = loadResponses();
    return loaded;
}

int64_t totalBytes() {
    int64_t total = 0;
    for (const auto& r : responses())
        total += static_cast<int64_t>(r.size());
    return total;
}

void parseWithKit(const std::string& response) {
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_ParseContext context;
    int code = Zek_ParseBegin(nullptr, &context, &root);
    if (code == Zek_ParseOK)
        code = Zek_ParseFeed(&context, response.data(), response.size());
    if (code == Zek_ParseOK)
        code = Zek_ParseFeed(&context, nullptr, 0);
    Zek_ParseEnd(&context);
    if (code != Zek_ParseOK) {
        std::fprintf(stderr, "the kit refused a sample response: code %d\n", code);
        std::exit(1);
    }
    benchmark::DoNotOptimize(root.head);
    Zek_Struct_Clear(&root);
}

void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}

// expat in the same mode as the kit, with handlers that do nothing.
void parseWithBareExpat(const std::string& response) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '!');
    XML_SetElementHandler(parser, ignoreStart, ignoreEnd);
    XML_SetCharacterDataHandler(parser, ignoreText);
    XML_Status status = XML_Parse(parser, response.data(), static_cast<int>(response.size()), XML_TRUE);
    XML_ParserFree(parser);
    if (status != XML_STATUS_OK) {
        std::fprintf(stderr, "expat refused a sample response\n");
        std::exit(1);
    }
}

void BM_KitParse(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& response : responses())
            parseWithKit(response);
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_KitParse);

void BM_BareExpatParse(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& response : responses())
            parseWithBareExpat(response);
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_BareExpatParse);

// Both in one run, alternating, so that the ratio compares like with like.
void BM_KitVersusExpat(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration kit{};
    Clock::duration bare{};
    for (auto _ : state) {
        for (const auto& response : responses()) {
            auto start = Clock::now();
            parseWithKit(response);
            auto middle = Clock::now();
            parseWithBareExpat(response);
            auto end = Clock::now();
            kit += middle - start;
            bare += end - middle;
        }
    }
    double kitNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(kit).count());
    double bareNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(bare).count());
    double runs = static_cast<double>(state.iterations());
    state.counters["kit_ns"] = kitNs / runs;
    state.counters["expat_ns"] = bareNs / runs;
    state.counters["ratio"] = bareNs > 0 ? kitNs / bareNs : 0;
}
BENCHMARK(BM_KitVersusExpat);

} // namespace

BENCHMARK_MAIN();
