#include "hnap/core/ZekExpatParsers.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

// The finaliser of splitmix64: every bit of the input moves every bit of the output.
uint64_t mix(uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebull;
    value ^= value >> 31;
    return value;
}

uint64_t drawSeed() {
    uint64_t seed = 0;
    for (int tries = 0; tries < 8; ++tries)
        if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed))
            return seed;
    // No kernel randomness: the clock and the thread's address still differ from run to run.
    return mix(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<uintptr_t>(&seed));
}

std::atomic<uint64_t> gSaltCounter{0};

// The thread's kept parser and its separator; freed when the thread ends.
struct KeptParser {
    XML_Parser parser = nullptr;
    XML_Char separator = 0;
    ~KeptParser() {
        if (parser)
            XML_ParserFree(parser);
    }
};

thread_local KeptParser tKept;

} // namespace

unsigned long Zek_NextExpatHashSalt() {
    static const uint64_t seed = drawSeed();
    for (;;) {
        auto salt = static_cast<unsigned long>(mix(seed + gSaltCounter.fetch_add(1, std::memory_order_relaxed)));
        if (salt != 0)
            return salt;
    }
}

XML_Parser Zek_AcquireExpatParser(XML_Char namespaceSeparator) {
    XML_Parser parser = nullptr;
    if (tKept.parser && tKept.separator != namespaceSeparator) {
        XML_ParserFree(tKept.parser);
        tKept.parser = nullptr;
    }
    if (tKept.parser) {
        parser = tKept.parser;
        tKept.parser = nullptr;
        if (!XML_ParserReset(parser, nullptr)) {
            XML_ParserFree(parser);
            parser = nullptr;
        }
    }
    if (!parser)
        parser = XML_ParserCreateNS(nullptr, namespaceSeparator);
    if (parser && !XML_SetHashSalt(parser, Zek_NextExpatHashSalt())) {
        XML_ParserFree(parser);
        return nullptr;
    }
    return parser;
}

void Zek_ReleaseExpatParser(XML_Parser parser, XML_Char namespaceSeparator) {
    if (!parser)
        return;
    if (tKept.parser) {
        XML_ParserFree(parser);
        return;
    }
    tKept.parser = parser;
    tKept.separator = namespaceSeparator;
}
