#pragma once
// The system console (NSLog stand-in): each line goes to standard error and to the root's
// /private/var/log/system.log; a note (logNote) goes to the log file alone.

#include <string>

namespace mac {

class SystemLog {
public:
    static void write(const std::string& message);
    template <typename... Args> static void log(std::string_view format, const Args&... args);
    // Routine bookkeeping a terminal need not show (an object let go): the log file only, never standard error.
    static void writeNote(const std::string& message);
    template <typename... Args> static void logNote(std::string_view format, const Args&... args);
    static void setEchoToStderr(bool echo);
    static std::string logFileMacPath() { return "/private/var/log/system.log"; }

    // What the console holds so far, as a program sums it up in one line: how many messages (an assertion's
    // heading line is not counted, its description is) and the first of them, without its stamp.
    struct Messages {
        int count = 0;
        std::string first;
    };
    static Messages messages();
};

} // namespace mac

#include "mac/Format.h"

template <typename... Args> void mac::SystemLog::log(std::string_view format, const Args&... args) {
    write(mac::format(format, args...));
}

template <typename... Args> void mac::SystemLog::logNote(std::string_view format, const Args&... args) {
    writeNote(mac::format(format, args...));
}
