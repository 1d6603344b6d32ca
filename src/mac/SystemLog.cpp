/*
 * Stamps messages and appends them to a log file inside the platform root, then reads that file
 * back for a summary. Both public writers meet in one helper and differ in whether standard error
 * gets a copy. A mutex keeps lines from different threads whole, and the file is opened anew for
 * each line. The summary relies on the bracket that closes the stamp to find where a message
 * begins.
 */
#include "mac/SystemLog.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace mac {

namespace {
std::atomic<bool> gEcho{true};
std::mutex gLock;

std::string processName() {
    char buf[256] = {};
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "process";
    // readlink adds no terminating NUL, so the length it returned decides where the path ends.
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The line, stamped, into the root's log file and, when echo is on, onto standard error.
void writeLine(const std::string& message, bool echo) {
    auto now = Clock::wallNow();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + processName() + "[" + std::to_string(::getpid()) + "] " + message;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::lock_guard<std::mutex> lock(gLock);
    if (echo)
        std::fwrite(line.data(), 1, line.size(), stderr);
    std::string error;
    auto path = PlatformRoot::tryMap(SystemLog::logFileMacPath(), &error);
    // Without a mapped path the file copy is dropped; the echo above has already gone out.
    if (!path)
        return;
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    std::ofstream out(*path, std::ios::app | std::ios::binary);
    out << line;
}
} // namespace

void SystemLog::setEchoToStderr(bool echo) {
    gEcho = echo;
}

void SystemLog::write(const std::string& message) {
    writeLine(message, gEcho);
}

void SystemLog::writeNote(const std::string& message) {
    writeLine(message, false);
}

SystemLog::Messages SystemLog::messages() {
    Messages found;
    const auto log = PlatformRoot::tryMap(logFileMacPath());
    if (!log)
        return found;
    std::ifstream in(*log);
    for (std::string line; std::getline(in, line);) {
        // "2024-05-01 10:00:00 markup-view[42] message"
        const std::size_t mark = line.find("] ");
        // A line without the mark, such as the second line of a message holding a line break,
        // counts whole as a message.
        const std::string message = mark == std::string::npos ? line : line.substr(mark + 2);
        if (message.empty() || message.starts_with("*** Assertion failure in"))
            continue;
        if (found.count++ == 0)
            found.first = message;
    }
    return found;
}

} // namespace mac
