/*
 * Writes levelled messages to numbered files, moves to a new file when the current one has too
 * many lines, and deletes surplus old ones. Open creates the shared data, the first file and the
 * session header; WriteLine and WriteRaw then test the level, take the data's lock, write, and
 * call Maintain, which counts lines, rolls over, purges and flushes. Level and limits are atomics
 * read without the lock, while the file, path and line count of an open log change under it. The
 * purge depends on the naming: NamePattern selects the files and ComesBefore puts the lowest
 * numbers first.
 */
#include "qel/Log.h"

#include "qel/Io.h"
#include "qel/System.h"
#include "qel/Time.h"
#include "qel/Version.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace Qel {

namespace {

std::atomic<bool> flushEveryLine{false};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsAsciiAlphanumeric(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Each character of the text, a surrogate pair counting as one, kept or replaced by "_".
template <typename Keep> std::string Sanitized(const String& text, Keep keep) {
    std::string out;
    const char16_t* units = text.GetBuffer();
    const std::int32_t length = text.GetLength();
    for (std::int32_t i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += '_';
            ++i;
            continue;
        }
        // The keep tests accept ASCII only, so narrowing the unit to char loses nothing and a lone
        // surrogate becomes "_".
        out += keep(unit) ? static_cast<char>(unit) : '_';
    }
    return out;
}

std::string FilePart(const String& part) {
    // Dots become "_" so that they only separate the fields of the file name, and so does "*",
    // which leaves NamePattern a single one for the number: "My.App" gives "my_app".
    std::string out = Sanitized(part, [](char16_t c) { return IsAsciiAlphanumeric(c) || c == '_'; });
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The pattern with "*" replaced by the number.
String NumberedName(const String& pattern, std::int64_t number) {
    std::string name = pattern.ToCFString();
    const std::size_t star = name.find('*');
    if (star != std::string::npos)
        name.replace(star, 1, std::to_string(number));
    return String::FromUtf8(name.data(), static_cast<std::int32_t>(name.size()));
}

// The first free path in the folder, numbered from the whole seconds since 2001 up.
String FreePath(const String& folder, const String& pattern) {
    const double now = Time::Now().GetAbsoluteTime();
    // The range test keeps the conversion defined, since casting a double that does not fit 64
    // bits is undefined; a clock outside the range starts the numbers at 0.
    std::int64_t number = now > 0 && now < 9.0e15 ? static_cast<std::int64_t>(now) : 0;
    String path = Io::CombinePath(folder, NumberedName(pattern, number));
    while (Io::FileExists(path))
        path = Io::CombinePath(folder, NumberedName(pattern, ++number));
    return path;
}

// Null for a level outside 0 to 3, for which WriteLine spells out the number, as in "[Level 7] :
// ".
const char* Tag(std::int32_t level) {
    switch (level) {
    case 0:
        return "[Error]   : ";
    case 1:
        return "[Warning] : ";
    case 2:
        return "[Info]    : ";
    case 3:
        return "[Verbose] : ";
    default:
        return nullptr;
    }
}

// The log's own message formatting, on bytes.
void AppendMessage(std::string& out, const char* format, const TraceArgument* arguments, std::int32_t count) {
    if (!format)
        return;
    for (const char* p = format; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte != '%') {
            if (byte < 128)
                out += static_cast<char>(byte);
            continue;
        }
        // This consumes the byte after the "%". The test for the end must follow at once, or the
        // loop's own step would pass the terminator.
        const char next = *++p;
        if (next == '\0')
            return;
        if (next == '%') {
            out += '%';
        } else if (next >= '1' && next <= '9' && next - '1' < count) {
            // Argument bytes go in unfiltered, unlike the format's: "%1: 100%%" with "é" gives "é:
            // 100%".
            const ByteArray& bytes = arguments[next - '1'].GetBytes();
            out.append(reinterpret_cast<const char*>(bytes.GetData()), static_cast<std::size_t>(bytes.GetLength()));
        }
    }
}

// As unsigned, a negative limit becomes larger than any count of 0 or more: -5 turns into
// 4294967291 and is never exceeded.
bool Exceeds(std::int32_t count, std::int32_t limit) {
    return static_cast<std::uint32_t>(count) > static_cast<std::uint32_t>(limit);
}

// A file-name part as an unsigned decimal number that fits 64 bits.
bool AsNumber(const String& part, std::uint64_t* value) {
    const std::string text = part.ToCFString();
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

void SetFlushEveryLine() {
    flushEveryLine.store(true, std::memory_order_relaxed);
}

bool IsFlushEveryLine() {
    return flushEveryLine.load(std::memory_order_relaxed);
}

Version GetLibraryVersion() {
    return Version(0, 6, 0, 0);
}

} // namespace Qel

namespace Qel::Io {

namespace {

void Put(File& file, const char* text) {
    file.Write(text, static_cast<std::int32_t>(std::char_traits<char>::length(text)));
}

void Put(File& file, const String& text) {
    file.Write(text, TextEncodingUtf8);
}

} // namespace

String Log::FolderName(const String& part) {
    const std::string name = Sanitized(
        part, [](char16_t c) { return IsAsciiAlphanumeric(c) || c == ' ' || c == '-' || c == '.' || c == '_'; });
    return String::FromAscii(name.data(), static_cast<std::int32_t>(name.size()));
}

String Log::NamePattern(const String& company, const String& product, const String& component) {
    const std::string pattern = FilePart(component) + "." + FilePart(product) + "." + FilePart(company) + ".*.log";
    return String::FromAscii(pattern.data(), static_cast<std::int32_t>(pattern.size()));
}

bool Log::ComesBefore(const String& a, const String& b) {
    if (a.Equals(b))
        return false;
    // Only the file names count, not their folders. Comparing numbers puts "a.b.c.999.log" before
    // "a.b.c.1000.log", where unit order would do the reverse and make the purge delete newer
    // files first.
    const std::vector<String> left = GetFileName(a).Split(String::FromAscii("."));
    const std::vector<String> right = GetFileName(b).Split(String::FromAscii("."));
    const std::size_t shared = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shared; ++i) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        if (AsNumber(left[i], &x) && AsNumber(right[i], &y)) {
            if (x != y)
                return x < y;
            continue;
        }
        if (const int order = left[i].CompareOrdinal(right[i]); order != 0)
            return order < 0;
    }
    return left.size() < right.size();
}

Log Log::Create(const String& company, const String& product, const String& component, std::int32_t level,
                std::int32_t lineLimit, std::int32_t fileLimit) {
    if (company.IsEmpty() || product.IsEmpty() || component.IsEmpty())
        return Log();
    const String folder = CombinePath(CombinePath(GetLogsFolder(), FolderName(company)), FolderName(product));
    return Open(folder, company, product, component, level, lineLimit, fileLimit);
}

Log Log::Open(const String& folder, const String& company, const String& product, const String& component,
              std::int32_t level, std::int32_t lineLimit, std::int32_t fileLimit) {
    if (company.IsEmpty() || product.IsEmpty() || component.IsEmpty() || !CreateDirectory(folder))
        return Log();
    const String pattern = NamePattern(company, product, component);
    const String path = FreePath(folder, pattern);
    File file = File::Open(path, File::kModeWrite);
    if (file.IsNull())
        return Log();

    Log log;
    InternalData& data = log.data_.Create();
    data.level = level;
    data.path = path;
    data.namePattern = pattern;
    data.file = file;
    log.SetLimits(lineLimit, fileLimit);
    {
        MutexLocker lock(data.lock);
        Put(data.file, kByteOrderMark);
        // With the line count still 0 this call already applies the file limit, so SetLimits has
        // to come before it. The new file is among those counted.
        log.Maintain(false);
    }
    // The header is written at the log's own level, so it passes the level test whatever that
    // level is, and its lines count towards the line limit.
    log.WriteLine(level, "New '%1:%2:%3' logging session started.", company, product, component);
    log.WriteLine(level, "Operating system: %1.", System::GetOsFriendlyName());
    log.WriteLine(level, "Qel version: %1.", GetLibraryVersion());
    if (const Version application = Version::OfCurrentApplication(); !(application == Version()))
        log.WriteLine(level, "Application version: %1.", application);
    return log;
}

void Log::WriteLine(std::int32_t level, const char* format, const TraceArgument* arguments, std::int32_t count) {
    // The time is taken before the level test, as every caller pays for it alike.
    const String time = Time::Now().ToIso8601String(Time::kIso8601NoZone);
    InternalData* data = data_.Get();
    if (!data || level > data->level.load(std::memory_order_relaxed))
        return;
    std::string line;
    line.reserve(128);
    line += '[';
    for (std::int32_t i = 0; i < time.GetLength(); ++i)
        line += static_cast<char>(time.GetCharAt(i));
    line += ']';
    if (const char* tag = Tag(level)) {
        line += tag;
    } else {
        line += "[Level ";
        line += std::to_string(level);
        line += "] : ";
    }
    AppendMessage(line, format, arguments, count);
    line += '\n';
    // The line is complete before the lock is taken, which keeps the locked section short. Threads
    // may reach the lock in another order than they took their times.
    MutexLocker lock(data->lock);
    data->file.Write(line.data(), static_cast<std::int32_t>(line.size()));
    Maintain(true);
}

void Log::WriteRaw(std::int32_t level, const char* text) {
    InternalData* data = data_.Get();
    if (!data || level > data->level.load(std::memory_order_relaxed))
        return;
    MutexLocker lock(data->lock);
    // A null text still writes the line end, and the call counts as one line even when the text
    // holds several.
    if (text)
        Put(data->file, text);
    Put(data->file, "\n");
    Maintain(true);
}

// The caller must hold the data's lock, and the log must not be null. The notes written in here do
// not add to the line count.
void Log::Maintain(bool countLine) {
    InternalData& data = *data_;
    bool flush = IsFlushEveryLine();
    if (countLine && ++data.lineCount % kFlushInterval == 0)
        flush = true;

    bool rolledOver = false;
    const std::int32_t lineLimit = data.lineLimit.load(std::memory_order_relaxed);
    if (lineLimit != -1 && Exceeds(data.lineCount, lineLimit)) {
        Put(data.file, "\nSingle log limit reached...");
        const String folder = GetParentPath(data.path);
        const String newPath = FreePath(folder, data.namePattern);
        File next = File::Open(newPath, File::kModeWrite);
        if (next.IsNull()) {
            Put(data.file, "\n!!!!  Log could not be rolled over  !!!!\n");
        } else {
            Put(data.file, "moving to ");
            Put(data.file, newPath);
            Put(data.file, "\n");
            data.file.Flush();
            // The old file has just been flushed, so a batch flush that fell due is dropped; only
            // the every-line setting still applies to the new file.
            flush = IsFlushEveryLine();
            const String oldPath = data.path;
            data.file = next;
            data.path = newPath;
            Put(data.file, kByteOrderMark);
            Put(data.file, "... continuing log from ");
            Put(data.file, oldPath);
            Put(data.file, "\n\n");
            rolledOver = true;
        }
        // This also happens after a failed rollover, so the next try comes only after another full
        // limit of lines. A count of 0 would run the purge below even though no file was added.
        data.lineCount = 1;
    }

    const std::int32_t fileLimit = data.fileLimit.load(std::memory_order_relaxed);
    if (fileLimit != -1 && (rolledOver || data.lineCount == 0)) {
        std::vector<String> files = ListFiles(GetParentPath(data.path), data.namePattern, false);
        if (Exceeds(static_cast<std::int32_t>(files.size()), fileLimit)) {
            std::sort(files.begin(), files.end(), &Log::ComesBefore);
            Put(data.file, "\nTotal logging file limit reached, need to purge old log files...\n");
            const std::size_t needed = files.size() - static_cast<std::uint32_t>(fileLimit);
            std::size_t deleted = 0;
            // With 12 files and a limit of 10, needed is 2. A file that cannot be deleted is
            // passed over and the next oldest is tried, so i can run ahead of deleted.
            for (std::size_t i = 0; i < files.size() && deleted < needed; ++i) {
                // The files are in ascending order, so those after the current one are not older;
                // the loop stops instead of deleting them.
                if (files[i].Equals(data.path)) {
                    Put(data.file, "Cannot purge our current log file.\n");
                    break;
                }
                const bool gone = DeleteFile(files[i]);
                Put(data.file, gone ? "Purged an old log file: " : "Failed to delete an old log file: ");
                Put(data.file, files[i]);
                Put(data.file, "\n");
                if (gone)
                    ++deleted;
            }
            if (deleted < needed)
                Put(data.file, "Could not purge enough logs to return to below total logging limit size.\n");
            Put(data.file, "\n");
        }
    }

    if (flush)
        data.file.Flush();
}

void Log::SetLevel(std::int32_t level) {
    InternalData* data = data_.Get();
    // The exchange sets the new level and yields the old one in a single step; setting the same
    // level again writes nothing.
    if (!data || data->level.exchange(level, std::memory_order_relaxed) == level)
        return;
    // Written at the new level, so the note passes the test in WriteLine even when the log has
    // just become quieter.
    WriteLine(level, "Logging level changed.");
}

std::int32_t Log::GetLevel() const {
    const InternalData* data = data_.Get();
    return data ? data->level.load(std::memory_order_relaxed) : 0;
}

void Log::SetLimits(std::int32_t lineLimit, std::int32_t fileLimit) {
    InternalData* data = data_.Get();
    if (!data)
        return;
    // On an open log a new line limit takes effect with the next line written, a new file limit
    // only at the next rollover.
    data->lineLimit.store(lineLimit == 0 ? kDefaultLineLimit : lineLimit, std::memory_order_relaxed);
    data->fileLimit.store(fileLimit == 0 ? kDefaultFileLimit : fileLimit, std::memory_order_relaxed);
}

void Log::GetLimits(std::int32_t* lineLimit, std::int32_t* fileLimit) const {
    const InternalData* data = data_.Get();
    if (lineLimit)
        *lineLimit = data ? data->lineLimit.load(std::memory_order_relaxed) : 0;
    if (fileLimit)
        *fileLimit = data ? data->fileLimit.load(std::memory_order_relaxed) : 0;
}

String Log::GetPath() const {
    InternalData* data = data_.Get();
    if (!data)
        return String();
    // Maintain replaces the path at a rollover, so it is read under the lock.
    MutexLocker lock(data->lock);
    return data->path;
}

} // namespace Qel::Io
