// Existence and write access of items in the platform root, for the world's login user.

#include "mac/FileManager.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Asks the static FileManager calls about real files in a temporary platform root. Each test
// creates its own TempRoot first, since the calls take platform paths without being given a root,
// and root.host turns such a path into its place on disk. Links, permission bits and volume
// folders are made there directly and the answers compared.
TEST(FileManager, ExistenceFollowsLinksInsideTheRootOnly) {
    testsupport::TempRoot root;
    root.writeFile("/private/tmp/a/file.txt", "x");
    fs::create_symlink(root.host("/private/tmp/a"), root.host("/private/tmp/inside"));
    fs::create_symlink("/etc", root.host("/private/tmp/outside"));
    // Starts as true, so the false expected below must have been written by the call.
    bool isDirectory = true;
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath("/private/tmp/a/file.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath("/private/tmp/inside", &isDirectory));
    EXPECT_TRUE(isDirectory);
    // isDirectory is still true from the lookup before, so this also shows that a failed lookup
    // sets it to false.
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
    // Deleting an entry needs write access to its folder, so the bits are restored before the tree
    // is removed.
    fs::permissions(root.host("/private/tmp/closed"), fs::perms::owner_all);
}

TEST(FileManager, VolumesAreTheRootAndTheFoldersInVolumes) {
    testsupport::TempRoot root;
    fs::create_directories(root.host("/Volumes/Backup/deep"));
    fs::create_symlink(root.host("/Volumes/Backup"), root.host("/Volumes/Alias"));
    root.writeFile("/Volumes/file", "x");
    // Tarvolk is listed without being made in this test. The Alias link and the plain file are
    // left out, as only real folders count as volumes.
    EXPECT_EQ(mac::FileManager::mountedVolumePaths(),
              (std::vector<std::string>{"/", "/Volumes/Backup", "/Volumes/Tarvolk"}));
    const std::pair<const char*, const char*> cases[] = {
        {"/Volumes/Backup/deep", "/Volumes/Backup"},
        {"/Volumes/Alias/deep", "/Volumes/Backup"},
        {"/Volumes/file", "/"},
        {"/Library", "/"},
    };
    // A path through Alias belongs to Backup, where the link leads, and a plain file in /Volumes
    // belongs to the root.
    for (const auto& [path, volume] : cases) {
        SCOPED_TRACE(path);
        auto ref = mac::FileManager::makeRef(path);
        ASSERT_TRUE(ref);
        EXPECT_EQ(mac::FileManager::volumeRootOf(*ref), volume);
    }
}

TEST(FileManager, FoldersAreFoundAndMadeOnlyInsideAnExistingRoot) {
    testsupport::TempRoot root;
    // Has to come first: with false a missing folder is only reported, and the next call creates
    // it.
    EXPECT_EQ(mac::FileManager::findFolder(mac::FolderDomain::User, mac::kCachedDataFolderType, false), std::nullopt);
    EXPECT_EQ(mac::FileManager::findFolder(mac::FolderDomain::User, mac::kCachedDataFolderType, true),
              "/Users/tester/Library/Caches");
    EXPECT_EQ(mac::FileManager::findFolder(mac::FolderDomain::Local, mac::kLogsFolderType, false), "/Library/Logs");
    // Even with creation allowed, this type value yields no folder.
    EXPECT_EQ(mac::FileManager::findFolder(mac::FolderDomain::Local, 0x61626364, true), std::nullopt);
    EXPECT_FALSE(mac::FileManager::createDirectory("/", 0755));
    EXPECT_FALSE(mac::FileManager::removeItemAtPath("/"));
    EXPECT_FALSE(mac::FileManager::removeItemAtPath("/.."));
}

} // namespace
