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

// What a program sums up in one line: every message counted but an assertion's heading (its description is the
// message), the first without its stamp; nothing in a root whose log was never written.
TEST(SystemLog, MessagesCountsWhatTheConsoleHoldsAndKeepsTheFirst) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::SystemLog::messages().count, 0);
    mac::SystemLog::setEchoToStderr(false);
    mac::SystemLog::write("*** Assertion failure in -[Page load], Page.cpp:12");
    mac::SystemLog::write("No value for binding \"Title\"");
    mac::SystemLog::writeNote("Dealloc TeskWizard");
    mac::SystemLog::setEchoToStderr(true);
    const mac::SystemLog::Messages messages = mac::SystemLog::messages();
    EXPECT_EQ(messages.count, 2);
    EXPECT_EQ(messages.first, "No value for binding \"Title\"");
}

} // namespace
