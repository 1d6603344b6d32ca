/*
 * Checks how Zek_Log turns a level, a printf-style format and its arguments into a line, first
 * through the application log and then through a pair of hook functions. Log and hook are
 * process-wide, so a test moves start_ to the current end of the log just before the calls it
 * judges, and reads the new text with written(). The last test swaps the hook twice and puts the
 * application log back before it ends.
 */
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/exchange/ZekApplicationLog.h"

#include "KitLogCapture.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "platform/log/TeskLog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A fresh platform root with an application log in it; the log is process-wide, so every test
// starts a new log file and reads only what it wrote.
using ZekLog = KitLogCapture;

} // namespace

TEST_F(ZekLog, ForwardsLevelFormatAndArguments) {
    struct Case {
        int level;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[Error] line 7 of zek\n"},    {1, "[Warning] line 7 of zek\n"}, {2, "[Info] line 7 of zek\n"},
        {3, "[Verbose] line 7 of zek\n"},  {4, "[Verbose] line 7 of zek\n"}, {1000, "[Verbose] line 7 of zek\n"},
        {-1, "[Verbose] line 7 of zek\n"}, // negative levels read as large unsigned ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        start_ = contents().size();
        // The format has no newline while the expected lines end in one, so this also checks that
        // the line gets terminated.
        Zek_Log(c.level, "line %d of %s", 7, "zek");
        std::string line = written();
        ASSERT_NE(line.find(' '), std::string::npos);
        // Starts the comparison at the bracket of the level tag, so the text in front of it does
        // not matter.
        EXPECT_EQ(line.substr(line.find(" [") + 1), c.expected);
    }
}

TEST_F(ZekLog, TheApplicationLogDecidesWhatIsWritten) {
    TeskLogSetLevel(kTeskLogError);
    start_ = contents().size();
    Zek_Log(kTeskLogWarning, "dropped\n");
    Zek_Log(-1, "dropped too: written as Verbose, not as the always-written global level\n");
    EXPECT_EQ(written(), "");
    Zek_Log(kTeskLogError, "kept %s\n", "error");
    EXPECT_NE(written().find("[Error] kept error\n"), std::string::npos);
}

namespace {

struct CapturedLine {
    // No test logs at -100, so finding it means the hook was not called.
    int level = -100;
    std::string text;
};
CapturedLine gCaptured;

// The hook gets no context pointer, hence the global. The arguments are formatted here because a
// va_list cannot be used after the call.
void captureLine(int level, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    gCaptured = {level, line};
}

// Answers Zek_LogPasses only: the test below still captures a Verbose line while this filter is
// installed.
bool onlyErrors(int level) {
    return level == Zek_LogError;
}

} // namespace

TEST_F(ZekLog, LinesGoWhereverTheInstalledHookSends) {
    Zek_SetLogHook({&captureLine, &onlyErrors});
    Zek_Log(9, "line %d of %s", 8, "zek");
    EXPECT_EQ(gCaptured.level, Zek_LogVerbose);
    EXPECT_EQ(gCaptured.text, "line 8 of zek");
    EXPECT_TRUE(Zek_LogPasses(Zek_LogError));
    EXPECT_FALSE(Zek_LogPasses(Zek_LogVerbose));

    // Without a hook nothing is formatted or written, and no level passes.
    Zek_SetLogHook({nullptr, nullptr});
    // Back to level -100, so a leftover capture cannot hide a call.
    gCaptured = {};
    start_ = contents().size();
    Zek_Log(Zek_LogError, "nowhere %s", "to go");
    EXPECT_FALSE(Zek_LogPasses(Zek_LogError));
    EXPECT_EQ(gCaptured.level, -100);

    // Must run before the test ends, or later tests would log to nowhere.
    Zek_UseApplicationLog();
    EXPECT_EQ(written(), "");
    Zek_Log(Zek_LogError, "back in the application log\n");
    EXPECT_NE(written().find("[Error] back in the application log\n"), std::string::npos);
}
