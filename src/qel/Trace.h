#pragma once
// The process-wide trace through which every module of the library reports: a level (0 Error,
// 1 Warning, 2 Info, 3 Verbose) and an ASCII format with the placeholders %1..%9, delivered under one
// recursive trace mutex to every listener in the order they were added. A listener may trace or add
// listeners from inside OnTrace on the same thread.

#include "qel/ByteArray.h"
#include "qel/String.h"

#include <cstdint>
#include <type_traits>

namespace Qel {

class Guid;
class Time;
class Version;
namespace Io {
class Log;
}

enum TraceLevel : std::int32_t {
    TraceLevelError = 0,
    TraceLevelWarning = 1,
    TraceLevelInfo = 2,
    TraceLevelVerbose = 3,
};

// A trace listener. The library never destroys one; it is told when it is taken off the list.
class ITraceCallback {
public:
    virtual ~ITraceCallback() = default;
    virtual void OnTraceRemoved() = 0;
    virtual void OnTrace(std::int32_t level, const String& message) = 0;
};

// One argument of a trace or log line: read-only UTF-8 bytes. Copies share them.
class TraceArgument {
public:
    TraceArgument(const String& text);
    // A 0-terminated byte string, taken unchanged.
    TraceArgument(const char* text);
    TraceArgument(std::int32_t value);
    TraceArgument(const Version& version);
    // The identifier's text with braces.
    TraceArgument(const Guid& guid);
    // 'YYYY-MM-DD HH:MM:SS.mmm' in UTC, without a zone designator.
    TraceArgument(const Time& time);
    // Binary data: hex bytes separated by spaces.
    TraceArgument(const ByteArray& data);

    const ByteArray& GetBytes() const noexcept { return bytes_; }

private:
    ByteArray bytes_;
};

namespace Internal {
void TraceWithArguments(std::int32_t level, const char* format, const TraceArgument* arguments, std::int32_t count);
// Takes every listener off the list, from the front, calling OnTraceRemoved on each first (the
// library's stop does this).
void RemoveAllTraceCallbacks();
} // namespace Internal

// The message is the text read as ASCII, unformatted.
void Trace(std::int32_t level, const char* text);

template <typename... Args>
requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 9 &&
         (std::is_constructible_v<TraceArgument, const Args&> &&
          ...)) void Trace(std::int32_t level, const char* format, const Args&... arguments) {
    const TraceArgument list[] = {TraceArgument(arguments)...};
    Internal::TraceWithArguments(level, format, list, sizeof...(Args));
}

// Appends a listener unless it is already on the list; null is ignored.
void AddTraceCallback(ITraceCallback* callback);

// Every trace message is first written to this log (subject to its level) as the line '%1'; a null
// Log detaches it.
void SetTraceLog(const Io::Log& log);

} // namespace Qel
