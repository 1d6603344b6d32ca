// The application log as the fuzz target sees it: every line is formatted, so each format and its
// arguments are exercised, and then dropped.
#include "platform/log/TeskLog.h"

#include <cstdio>

bool TeskLogPassesLevel(TeskLogLevel /*level*/) {
    return true;
}

void TeskLogV(TeskLogLevel /*level*/, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
}
