// The journal, written by several processes.

#include "mac/Journal.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Journal, RecordsEntriesFromSeveralProcessesInOrder) {
    testsupport::TempRoot root;
    mac::Journal::record("launch", mac::Value::dictionary({{"Path", "/Applications/X.app"}}));
    // The child starts with a copy of this process's state, so both loops write to the journal
    // under the same root.
    pid_t child = ::fork();
    // The child leaves through _exit, so it runs neither the destructor of root nor the rest of
    // the test run.
    if (child == 0) {
        for (int i = 0; i < 20; ++i)
            mac::Journal::record("child", mac::Value::dictionary({{"Index", i}}));
        ::_exit(0);
    }
    for (int i = 0; i < 20; ++i)
        mac::Journal::record("parent", mac::Value::dictionary({{"Index", i}}));
    int status = 0;
    ::waitpid(child, &status, 0);

    auto all = mac::Journal::entries();
    // One launch entry plus 20 from each process makes 41. The two loops may interleave, so order
    // is checked for the launch entry, written before the fork, and within the child's own
    // entries.
    ASSERT_EQ(all.size(), 41u);
    EXPECT_EQ(all[0]["Kind"].string(), "launch");
    EXPECT_EQ(all[0]["Path"].string(), "/Applications/X.app");
    auto childEntries = mac::Journal::entries("child");
    ASSERT_EQ(childEntries.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(childEntries[static_cast<size_t>(i)]["Index"].asInteger(), i);
    mac::Journal::clear();
    EXPECT_TRUE(mac::Journal::entries().empty());
}

} // namespace
