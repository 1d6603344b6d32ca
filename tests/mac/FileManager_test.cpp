// Existence and write access of items in the platform root, for the world's login user.

#include "mac/FileManager.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(FileManager, ExistenceFollowsLinksInsideTheRootOnly) {
    testsupport::TempRoot root;
    root.writeFile("/private/tmp/a/file.txt", "x");
    fs::create_symlink(root.host("/private/tmp/a"), root.host("/private/tmp/inside"));
    fs::create_symlink("/etc", root.host("/private/tmp/outside"));
    bool isDirectory = true;
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath("/private/tmp/a/file.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath("/private/tmp/inside", &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(mac::FileManager::fileExistsAtPath("/private/tmp/outside/passwd", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(mac::FileManager::fileExistsAtPath("/private/tmp/missing"));
    EXPECT_FALSE(mac::FileManager::fileExistsAtPath("relative/path"));
}

TEST(FileManager, TheOwnersWriteBitDecidesForTheLoginUser) {
    testsupport::TempRoot root;
    root.writeFile("/private/tmp/open/file.txt", "x");
    root.writeFile("/private/tmp/closed/file.txt", "x");
    fs::permissions(root.host("/private/tmp/closed"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(root.host("/private/tmp/closed/file.txt"), fs::perms::owner_read);

    EXPECT_TRUE(mac::FileManager::isWritableFileAtPath("/private/tmp/open"));
    EXPECT_TRUE(mac::FileManager::isWritableFileAtPath("/private/tmp/open/file.txt"));
    EXPECT_FALSE(mac::FileManager::isWritableFileAtPath("/private/tmp/closed"));
    EXPECT_FALSE(mac::FileManager::isWritableFileAtPath("/private/tmp/closed/file.txt"));
    EXPECT_FALSE(mac::FileManager::isWritableFileAtPath("/private/tmp/missing"));
    fs::permissions(root.host("/private/tmp/closed"), fs::perms::owner_all);
}

} // namespace
