#pragma once
// The application log: one process-wide diagnostic log file shared by every subsystem.

#include <cstdarg>
#include <string>
#include <utility>

#include "mac/Format.h"

using TeskLogLevel = int;

enum : TeskLogLevel {
    kTeskLogGlobal = -1,
    kTeskLogError = 0,
    kTeskLogWarning = 1,
    kTeskLogInfo = 2,
    kTeskLogVerbose = 3,
};

// The line writer with a ready C argument list (printf conversions; "%@" takes a const mac::Value*).
void TeskLogV(TeskLogLevel level, const char* format, va_list args);

// Writes an already formatted message as one line (no further formatting).
void TeskLogWriteMessage(TeskLogLevel level, const std::string& message);

bool TeskLogPassesLevel(TeskLogLevel level);

// UTF-8 format in the platform string-format syntax ("%@" for an object's text).
template <typename... Args> void TeskLog(TeskLogLevel level, const char* format, Args&&... args) {
    if (!TeskLogPassesLevel(level))
        return;
    TeskLogWriteMessage(level, mac::format(format, std::forward<Args>(args)...));
}

// Wide printf format from the shared set-up logic; the result is written literally.
void TeskLogW(TeskLogLevel level, const wchar_t* format, ...);

void TeskLogInit(const char* part1, const char* part2, const char* part3);
void TeskLogSetLevel(TeskLogLevel level);
TeskLogLevel TeskLogGetLevel();
bool TeskLogIsEnabled();
std::string TeskLogDirectory(const char* part1, const char* part2);
void TeskLogOSVersion();
void TeskLogBundleVersion();

std::string FilterToFileNameCharacters(const std::string& text, bool keepSpace);
void RotateNumberedCopies(const std::string& path, int depth, int maxDepth, const std::string& extension);
