// The system log in the root.

#include "mac/SystemLog.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemLog, WritesIntoTheRootsSystemLog) {
    testsupport::TempRoot root;
    mac::SystemLog::setEchoToStderr(false);
    mac::SystemLog::log("Assertion failed: %@ (%d)", "x > 0", 12);
    mac::SystemLog::setEchoToStderr(true);
    std::string text = root.readFile(mac::SystemLog::logFileMacPath());
    EXPECT_NE(text.find("Assertion failed: x > 0 (12)\n"), std::string::npos) << text;
}

} // namespace
