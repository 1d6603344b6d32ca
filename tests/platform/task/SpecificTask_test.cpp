/*
 * Runs small shell scripts as tools through SpecificTask and checks the exit status and the two
 * collected output streams. Each test puts its script into a temporary root, which must exist
 * before the task is made, and passes optionals for the texts, or null for a stream it does not
 * want.
 */
#include "platform/task/SpecificTask.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(SpecificTask, CollectsBothStreamsAndTheStatus) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/t", "echo out; echo err >&2; exit 3\n");
    std::optional<std::string> out, err;
    EXPECT_EQ(SpecificTask::taskAtPath("/usr/bin/t")->runAndPumpOutput(&out, &err), 3);
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");
}

TEST(SpecificTask, SilentToolGivesEmptyTexts) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/quiet", "exit 3\n");
    std::optional<std::string> out, err;
    EXPECT_EQ(SpecificTask::taskAtPath("/usr/bin/quiet")->runAndPumpOutput(&out, &err), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

// A million bytes is more than a pipe holds. Even with no place given for the error text the
// stream must be drained, or the tool would stall before its echo.
TEST(SpecificTask, LargeErrorStreamDoesNotBlockTheTool) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/noisy", "head -c 1000000 /dev/zero | tr '\\0' e >&2; echo done\n");
    std::optional<std::string> out;
    EXPECT_EQ(SpecificTask::taskAtPath("/usr/bin/noisy")->runAndPumpOutput(&out, nullptr), 0);
    EXPECT_EQ(out, "done\n");
}

// The octal escapes are the UTF-8 bytes of an accented e. The stale "unset" is cleared, while the
// status remains that of the tool.
TEST(SpecificTask, NonAsciiOutputIsNoText) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/utf", "printf 'caf\\303\\251'\n");
    std::optional<std::string> out = "unset";
    EXPECT_EQ(SpecificTask::taskAtPath("/usr/bin/utf")->runAndPumpOutput(&out, nullptr), 0);
    EXPECT_FALSE(out.has_value());
}

// When nothing could be started, out keeps its old text and err carries the reason.
TEST(SpecificTask, MissingToolGivesMinusOneAndAReason) {
    testsupport::TempRoot root;
    std::optional<std::string> out = "untouched", err;
    auto task = SpecificTask::taskAtPath("/usr/bin/absent");
    task->setArguments({"x"});
    EXPECT_EQ(task->runAndPumpOutput(&out, &err), -1);
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("launch path not accessible"), std::string::npos);
}

} // namespace
