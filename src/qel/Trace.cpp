/*
 * Turns each trace call into one message and hands it to an optional log, then to the listeners.
 * Tracing, listener changes and log changes all get the shared state from State(), do nothing once
 * it is gone, and hold its mutex until they return, so work from different threads does not
 * interleave. Arguments become UTF-8 bytes before the mutex is taken and Strings again under it.
 */
#include "qel/Trace.h"

#include "qel/Guid.h"
#include "qel/Log.h"
#include "qel/Mutex.h"
#include "qel/Time.h"
#include "qel/Version.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace Qel {

namespace {

// Constant-initialized and trivially destroyed, so it can be read before the state is built and
// after it is destroyed.
constinit std::atomic<bool> traceStateGone{false};

// Built on first use and released at exit; a trace made after that (from another static's
// destructor) goes nowhere.
struct TraceState {
    Mutex mutex;
    Io::Log log;
    std::vector<ITraceCallback*> listeners;

    // A destructor's body runs before the members are destroyed, so the flag is set while they
    // still exist.
    ~TraceState() { traceStateGone.store(true, std::memory_order_release); }
};

TraceState* State() {
    if (traceStateGone.load(std::memory_order_acquire))
        return nullptr;
    static TraceState state;
    return &state;
}

ByteArray ReadOnly(ByteArray bytes) {
    bytes.MakeReadOnly();
    return bytes;
}

// The caller holds the state's mutex. The message is passed as the argument of "%1" so that a
// percent sign in it is not read as a placeholder.
void Deliver(TraceState& state, std::int32_t level, const String& message) {
    if (!state.log.IsNull())
        state.log.WriteLine(level, "%1", message);
    // Listeners added while this message is delivered get the next one.
    const std::size_t count = state.listeners.size();
    // Indexing survives a reallocation when OnTrace adds a listener; the second bound ends the
    // loop if the list shrinks meanwhile.
    for (std::size_t i = 0; i < count && i < state.listeners.size(); ++i)
        state.listeners[i]->OnTrace(level, message);
}

} // namespace

TraceArgument::TraceArgument(const String& text) : bytes_(ReadOnly(text.ToUtf8(String::kNoTerminator))) {}

// Null text becomes an empty argument.
TraceArgument::TraceArgument(const char* text)
    : bytes_(ReadOnly(text ? ByteArray::FromData(text, static_cast<std::int32_t>(std::strlen(text))) : ByteArray())) {}

TraceArgument::TraceArgument(std::int32_t value) : TraceArgument(String::FromInteger(value, 1)) {}

TraceArgument::TraceArgument(const Version& version) : TraceArgument(version.ToString()) {}

TraceArgument::TraceArgument(const Guid& guid) : TraceArgument(guid.ToGuidString(Guid::kWithBraces)) {}

TraceArgument::TraceArgument(const Time& time)
    : TraceArgument(time.ToIso8601String(Time::kIso8601NoZone | Time::kIso8601SpaceSeparator)) {}

TraceArgument::TraceArgument(const ByteArray& data) : TraceArgument(data.ToHexString(u' ')) {}

void Internal::TraceWithArguments(std::int32_t level, const char* format, const TraceArgument* arguments,
                                  std::int32_t count) {
    TraceState* state = State();
    if (!state)
        return;
    MutexLocker lock(state->mutex);
    std::vector<String> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const ByteArray& bytes = arguments[i].GetBytes();
        texts.push_back(String::FromUtf8(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()));
    }
    Deliver(*state, level, String::Format(String::FromAscii(format), texts.data(), count));
}

void Trace(std::int32_t level, const char* text) {
    TraceState* state = State();
    if (!state)
        return;
    MutexLocker lock(state->mutex);
    Deliver(*state, level, String::FromAscii(text));
}

void AddTraceCallback(ITraceCallback* callback) {
    TraceState* state = State();
    if (!callback || !state)
        return;
    MutexLocker lock(state->mutex);
    if (std::find(state->listeners.begin(), state->listeners.end(), callback) == state->listeners.end())
        state->listeners.push_back(callback);
}

void SetTraceLog(const Io::Log& log) {
    TraceState* state = State();
    if (!state)
        return;
    MutexLocker lock(state->mutex);
    state->log = log;
}

void Internal::RemoveAllTraceCallbacks() {
    TraceState* state = State();
    if (!state)
        return;
    MutexLocker lock(state->mutex);
    // The list is read afresh each round, so a listener added from OnTraceRemoved is taken off
    // too. The one being told is still listed, so adding itself again there changes nothing.
    while (!state->listeners.empty()) {
        state->listeners.front()->OnTraceRemoved();
        state->listeners.erase(state->listeners.begin());
    }
}

} // namespace Qel
