/*
 * Checks the text of assertion failures, both as written to the console log when no reporter is
 * installed and as formatted by describe.
 */
#include "zinq/util/ZinqAssertion.h"

#include "mac/SystemLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ZinqAssertion, WithoutAReporterFailuresGoToTheConsoleAndExecutionGoesOn) {
    testsupport::TempRoot root;
    // The echo setting outlives this test, so it is switched back on after the failure.
    mac::SystemLog::setEchoToStderr(false);
    ZINQ_ASSERTION_FAILURE("ZinqPropertyParser", "parseValue:forProperty:", "Failed to parse %@ for property %@",
                           std::string("hand"), std::string("Cursor"));
    mac::SystemLog::setEchoToStderr(true);

    const std::string console = root.readFile(mac::SystemLog::logFileMacPath());
    // The file is named without its folders.
    const std::string file = std::filesystem::path(__FILE__).filename().string();
    EXPECT_NE(console.find("*** Assertion failure in - [ZinqPropertyParser parseValue:forProperty:], " + file + ":"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("] Failed to parse hand for property Cursor\n"), std::string::npos) << console;
}

TEST(ZinqAssertion, AFormatThatDoesNotFitItsArgumentsIsReportedAsWritten) {
    // A string does not fit %d, so the format comes back untouched. Without arguments, plain text
    // is returned unchanged too.
    EXPECT_EQ(ZinqAssertion::describe("%d is not an enum property.", std::string("Text")),
              "%d is not an enum property.");
    EXPECT_EQ(ZinqAssertion::describe("false"), "false");
}

} // namespace
