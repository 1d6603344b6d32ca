// The cases whose worlds cannot be laid out leave no root behind: the program runs them again with a temporary
// folder of its own, which they leave empty.

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(LeftRoots, aWorldThatCannotBeLaidOutLeavesNoRoot) {
    int status = -1;
    const auto left = testsupport::TempRoot::leftBehindBy(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=WorldFiles.BadNamesAndEntriesAreRefused:CodeSigning.PackagesThatCannotBeSignedAreRefused"},
        status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
}

} // namespace
