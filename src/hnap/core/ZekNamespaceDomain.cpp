/*
 * Keeps the domain switch, the message direction and the log hook as process-wide atomics, and
 * offers the helper that exchanges one extension domain for the other inside a URI. The switch and
 * the direction use relaxed order, so reading them publishes no other data to the reading thread.
 * Zek_Log and Zek_LogPasses load the hook anew at each call, and without one they write nothing
 * and answer false.
 */
#include "hnap/core/ZekNamespaceDomain.h"

#include "hnap/core/ZekTables.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Single words without a lock of their own: the alternate flag is written between calls and the
// direction only inside an exchange, under the call lock. Atomics keep the unlocked reads defined.
std::atomic<bool> gAlternateDomain{false};
std::atomic<int32_t> gMessageDirection{Zek_MessageBuilding};

// Installed once at start-up, read by every thread that logs.
std::atomic<void (*)(int, const char*, va_list)> gLogWrite{nullptr};
std::atomic<bool (*)(int)> gLogPasses{nullptr};

} // namespace

void Zek_SetAlternateNamespaceDomain(bool alternate) {
    gAlternateDomain.store(alternate, std::memory_order_relaxed);
}

bool Zek_GetAlternateNamespaceDomain() {
    return gAlternateDomain.load(std::memory_order_relaxed);
}

void Zek_SetMessageDirection(int32_t direction) {
    gMessageDirection.store(direction, std::memory_order_relaxed);
}

int32_t Zek_GetMessageDirection() {
    return gMessageDirection.load(std::memory_order_relaxed);
}

char* Zek_SwapNamespaceDomain(const char* uri, int direction) {
    if (!uri)
        return nullptr;
    const char* from = direction == 1 ? Zek_PrimaryNamespaceDomain : Zek_AlternateNamespaceDomain;
    const char* to = direction == 1 ? Zek_AlternateNamespaceDomain : Zek_PrimaryNamespaceDomain;
    const char* at = std::strstr(uri, from);
    if (!at)
        return nullptr;
    size_t uriLength = std::strlen(uri);
    size_t fromLength = std::strlen(from);
    size_t toLength = std::strlen(to);
    size_t before = static_cast<size_t>(at - uri);
    // Room for the text around the match, the new domain and the NUL: a URI of 30 characters whose
    // domain of 10 gives way to one of 14 needs 30 - 10 + 14 + 1 = 35 bytes.
    char* copy = static_cast<char*>(std::malloc(uriLength - fromLength + toLength + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, uri, before);
    std::memcpy(copy + before, to, toLength);
    // The + 1 carries the terminating NUL over with the tail.
    std::memcpy(copy + before + toLength, at + fromLength, uriLength - before - fromLength + 1);
    return copy;
}

void Zek_SetLogHook(Zek_LogHook hook) {
    gLogPasses.store(hook.passes);
    gLogWrite.store(hook.write);
}

bool Zek_LogPasses(int level) {
    auto passes = gLogPasses.load();
    return passes != nullptr && passes(level);
}

void Zek_Log(int level, const char* format, ...) {
    auto write = gLogWrite.load();
    if (write == nullptr)
        return;
    // The unsigned cast folds both bounds into one test: -1 turns into a huge value and is caught
    // just like 4.
    if (static_cast<unsigned>(level) > static_cast<unsigned>(Zek_LogVerbose))
        level = Zek_LogVerbose;
    va_list args;
    va_start(args, format);
    write(level, format, args);
    va_end(args);
}
