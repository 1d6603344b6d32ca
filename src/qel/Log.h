#pragma once
// Qel::Io::Log: the library's rolling log file. Lines are UTF-8 with a UTC time stamp and a level
// tag; the file rolls over to a new numbered file after a number of lines and the oldest files of the
// log's name pattern are purged beyond a number of files. Copies share one log; on a null Log every
// member does nothing and answers 0, false or an empty value.
//
// Files live in GetLogsFolder / company / product (folder names keep ASCII letters, digits, " ", "-",
// "." and "_"), named 'component.product.company.N.log' (lower-cased, only letters, digits and "_"),
// N being the whole seconds since 2001 when the file is made, raised until the name is free. Every
// file starts with the UTF-8 byte-order mark.

#include "qel/IoFile.h"
#include "qel/Mutex.h"
#include "qel/RefCounted.h"
#include "qel/String.h"
#include "qel/Trace.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace Qel::Io {

class Log {
public:
    static constexpr std::int32_t kDefaultLineLimit = 25000;
    static constexpr std::int32_t kDefaultFileLimit = 10;
    // Lines are flushed in batches of this many.
    static constexpr std::int32_t kFlushInterval = 50;

    struct InternalData {
        std::int32_t lineCount = 0;
        // Roll over when the line count exceeds it; -1 (any negative value) never.
        std::atomic<std::int32_t> lineLimit{kDefaultLineLimit};
        // Purge when more files than this match the pattern; -1 (any negative value) never.
        std::atomic<std::int32_t> fileLimit{kDefaultFileLimit};
        std::atomic<std::int32_t> level{0};
        String path;
        String namePattern;
        File file;
        Mutex lock;
    };

    Log() = default;

    // Null when a name part is empty; else Open in GetLogsFolder / company / product.
    static Log Create(const String& company, const String& product, const String& component, std::int32_t level,
                      std::int32_t lineLimit = 0, std::int32_t fileLimit = 0);
    // Null when a name part is empty, the folder cannot be made or the file cannot be opened. Limits of
    // 0 mean the defaults.
    static Log Open(const String& folder, const String& company, const String& product, const String& component,
                    std::int32_t level, std::int32_t lineLimit = 0, std::int32_t fileLimit = 0);

    bool IsNull() const { return data_.IsNull(); }

    // One line '[time][tag] message' when the level is at most the log's. The format is bytes: 1..127
    // are written as they are, others dropped; "%%" writes "%", "%1".."%9" the argument's bytes, "%"
    // and anything else nothing, and a final "%" ends the message.
    void WriteLine(std::int32_t level, const char* format) { WriteLine(level, format, nullptr, 0); }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 9 &&
             (std::is_constructible_v<TraceArgument, const Args&> &&
              ...)) void WriteLine(std::int32_t level, const char* format, const Args&... arguments) {
        const TraceArgument list[] = {TraceArgument(arguments)...};
        WriteLine(level, format, list, sizeof...(Args));
    }
    void WriteLine(std::int32_t level, const char* format, const TraceArgument* arguments, std::int32_t count);
    // The text unchanged and a line end, without time or tag, when the level is at most the log's.
    void WriteRaw(std::int32_t level, const char* text);

    void SetLevel(std::int32_t level);
    std::int32_t GetLevel() const;
    // 0 means the default.
    void SetLimits(std::int32_t lineLimit, std::int32_t fileLimit);
    void GetLimits(std::int32_t* lineLimit, std::int32_t* fileLimit) const;
    String GetPath() const;

    // Log files in ascending order: names split at "."; parts that are both decimal numbers (64 bits)
    // compare as numbers, others by UTF-16 units; fewer parts first when the shared ones are equal.
    // Equal paths are not ordered.
    static bool ComesBefore(const String& a, const String& b);
    // The folder name made of a name part, and the file name pattern with "*" where the number goes.
    static String FolderName(const String& part);
    static String NamePattern(const String& company, const String& product, const String& component);

private:
    void Maintain(bool countLine);
    RefCounted<InternalData> data_;
};

} // namespace Qel::Io

namespace Qel {
// Every log of the process flushes after each line from now on; it cannot be turned off.
void SetFlushEveryLine();
bool IsFlushEveryLine();
// The library's version, written into every log's session header.
class Version;
Version GetLibraryVersion();
} // namespace Qel
