#include "platform/log/TeskLog.h"

#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "text/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;

struct LogState {
    std::atomic<TeskLogLevel> level{kTeskLogVerbose};
    std::atomic<bool> enabled{false};
    std::unique_ptr<std::mutex> lock;
    std::string hostFile; // the file in the platform root, mapped once at opening
};

LogState& state() {
    static LogState* s = new LogState; // never freed: threads may log during exit
    return *s;
}

const char* levelName(TeskLogLevel level) {
    switch (level) {
    case kTeskLogGlobal:
        return "Global";
    case kTeskLogError:
        return "Error";
    case kTeskLogWarning:
        return "Warning";
    case kTeskLogInfo:
        return "Info";
    case kTeskLogVerbose:
        return "Verbose";
    default:
        return "???";
    }
}

// Writes value as exactly `digits` decimal digits at out.
char* putDigits(char* out, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// "2011-05-03 14:22:07.123": the stamp's fixed length.
constexpr std::size_t kStampLength = 23;

// Writes the stamp, in local time, at out (kStampLength bytes), by hand: it is on every line's path.
void writeTimestamp(char* out) {
    auto now = mac::Clock::wallNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    if (ms < 0)
        ms += 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char* at = putDigits(out, std::clamp(tm.tm_year + 1900, 0, 9999), 4);
    *at++ = '-';
    at = putDigits(at, tm.tm_mon + 1, 2);
    *at++ = '-';
    at = putDigits(at, tm.tm_mday, 2);
    *at++ = ' ';
    at = putDigits(at, tm.tm_hour, 2);
    *at++ = ':';
    at = putDigits(at, tm.tm_min, 2);
    *at++ = ':';
    at = putDigits(at, tm.tm_sec, 2);
    *at++ = '.';
    putDigits(at, static_cast<int>(ms), 3);
}

// A line's start: room for the stamp (written under the lock, so that stamps follow the file's
// order), then the level; the message and the line end are appended to it in place.
std::string startLine(TeskLogLevel level, std::size_t messageRoom) {
    std::string line;
    line.reserve(kStampLength + 12 + messageRoom + 1);
    line.assign(kStampLength, ' ');
    line += " [";
    line += levelName(level);
    line += "] ";
    return line;
}

std::optional<fs::path> hostPath(const std::string& macPath) {
    return mac::PlatformRoot::tryMap(macPath);
}

bool macExists(const std::string& macPath) {
    auto p = hostPath(macPath);
    std::error_code ec;
    return p && fs::exists(*p, ec);
}

std::string joinMac(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Writes one line, begun by startLine and ended with its line end, under the lock; the lock must be
// held. The file is opened and closed for every line, through the path mapped when the log was
// opened; a link put in the file's place since is not followed.
void writeLineLocked(std::string& line) {
    auto& s = state();
    if (s.hostFile.empty())
        return;
    writeTimestamp(line.data());
    int fd = ::open(s.hostFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;
    for (std::size_t written = 0; written < line.size();) {
        ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string versionOrZero(const mac::Value& v) {
    if (!v.isString())
        return "0.0";
    const std::string& s = v.string();
    auto dots = std::count(s.begin(), s.end(), '.');
    return dots == 1 ? s : "0.0";
}

} // namespace

bool TeskLogPassesLevel(TeskLogLevel level) {
    return state().enabled && level <= state().level;
}

void TeskLogWriteMessage(TeskLogLevel level, const std::string& message) {
    auto& s = state();
    if (!TeskLogPassesLevel(level) || !s.lock)
        return;
    std::string line = startLine(level, message.size());
    line += message;
    line += '\n';
    std::lock_guard<std::mutex> guard(*s.lock);
    writeLineLocked(line);
}

void TeskLogV(TeskLogLevel level, const char* format, va_list args) {
    auto& s = state();
    if (!TeskLogPassesLevel(level) || !s.lock)
        return;
    // Formatted into the line before the lock is taken; a formatting failure propagates to the caller.
    std::string line = startLine(level, format ? std::strlen(format) + 64 : 0);
    mac::appendFormatV(line, format, args);
    line += '\n';
    std::lock_guard<std::mutex> guard(*s.lock);
    writeLineLocked(line);
}

void TeskLogW(TeskLogLevel level, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring wide = mac::formatWideBounded(4096, format, args);
    va_end(args);

    std::string utf8 = text::wideToUtf8(wide);
    if (utf8.size() > 4095) {
        std::size_t cut = 4095;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    // The text is written exactly as formatted: per-cent signs are doubled, then the format pass
    // with no arguments turns them back into single ones.
    std::string escaped;
    escaped.reserve(utf8.size());
    for (char c : utf8) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    if (!TeskLogPassesLevel(level))
        return;
    TeskLogWriteMessage(level, mac::format(escaped));
}

std::string FilterToFileNameCharacters(const std::string& text, bool keepSpace) {
    std::string out;
    // Non-ASCII characters are removed whole (every byte of their UTF-8 form is outside the set).
    for (unsigned char c : text) {
        bool keep = std::isalnum(c) && c < 0x80;
        keep = keep || c == '.' || (keepSpace && c == ' ');
        if (keep)
            out += static_cast<char>(c);
    }
    return out;
}

void RotateNumberedCopies(const std::string& path, int depth, int maxDepth, const std::string& extension) {
    auto copyName = [&](int n) { return path + "." + std::to_string(n) + "." + extension; };
    std::string source = depth == 0 ? path : copyName(depth);
    if (depth >= maxDepth)
        return;
    std::string target = copyName(depth + 1);
    std::error_code ec;
    auto targetHost = hostPath(target);
    auto sourceHost = hostPath(source);
    if (!targetHost || !sourceHost)
        return;
    if (fs::exists(*targetHost, ec)) {
        RotateNumberedCopies(path, depth + 1, maxDepth, extension);
        fs::remove(*targetHost, ec);
    }
    fs::copy_file(*sourceHost, *targetHost, fs::copy_options::overwrite_existing, ec);
}

std::string TeskLogDirectory(const char* part1, const char* part2) {
    std::string library = mac::Host::libraryFolder();
    std::string path = library.empty() ? std::string() : library + "/Logs/";
    for (const char* part : {part1, part2}) {
        if (!part)
            continue;
        path = joinMac(path, FilterToFileNameCharacters(part, false));
        if (auto host = hostPath(path))
            ::mkdir(host->c_str(), 0755); // without parents; an existing folder is fine
    }
    return path;
}

void TeskLogInit(const char* part1, const char* part2, const char* part3) {
    auto& s = state();
    std::string name;
    if (!part1 && !part2 && !part3) {
        name = "kelmarstrand.tesklogging.zeroinit.log";
    } else {
        for (const char* part : {part1, part2, part3})
            if (part)
                name += std::string(part) + ".";
        name += "log";
        name = FilterToFileNameCharacters(name, false);
    }
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    std::string folder = TeskLogDirectory(part1, part2);
    std::string file = joinMac(folder, name);
    if (macExists(file))
        RotateNumberedCopies(file, 0, 9, "log");

    auto host = hostPath(file);
    std::FILE* f = host ? std::fopen(host->c_str(), "w") : nullptr;
    s.enabled = f != nullptr;
    if (!f)
        return;
    std::fclose(f);
    if (!s.lock)
        s.lock = std::make_unique<std::mutex>();
    {
        // Lines from other threads may still be on their way to the previous file.
        std::lock_guard<std::mutex> guard(*s.lock);
        s.hostFile = host->string();
    }

    auto piece = [](const char* prefix, const char* part, const char* suffix) {
        return part ? std::string(prefix) + part + suffix : std::string();
    };
    TeskLog(s.level.load(), "\n\n----- New%@%@%@ logging session started -----\n\n", piece(" ", part1, ""),
            piece(" ", part2, ""), piece(" (", part3, ")"));
    TeskLogOSVersion();
    TeskLogBundleVersion();
}

void TeskLogSetLevel(TeskLogLevel level) {
    state().level = level;
    TeskLog(level, "<--- New logging level");
}

TeskLogLevel TeskLogGetLevel() {
    return state().level;
}

bool TeskLogIsEnabled() {
    return state().enabled;
}

void TeskLogOSVersion() {
    int major = 0, minor = 0, patch = 0;
    mac::Host::systemVersionParts(major, minor, patch);
    TeskLog(kTeskLogGlobal, "OS version: %d.%d.%d\n", major, minor, patch);
}

void TeskLogBundleVersion() {
    mac::Value info = mac::Bundle::main()->infoDictionary();
    if (!info.isDictionary()) {
        TeskLog(kTeskLogGlobal, "Application bundle version: <NO BUNDLE>\n");
        return;
    }
    TeskLog(kTeskLogGlobal, "Application bundle version: %@.%@\n", versionOrZero(info["CFBundleShortVersionString"]),
            versionOrZero(info["CFBundleVersion"]));
}
