#include "mac/PlatformRoot.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(PlatformRoot, MapsMacPathsInsideTheRoot) {
    testsupport::TempRoot root;
    struct Case {
        const char* mac;
        const char* rel;
    } cases[] = {
        {"/", ""},
        {"/Library/Logs", "Library/Logs"},
        {"/Library//Logs/./x.log", "Library/Logs/x.log"},
        {"/Users/tester/../tester/Library", "Users/tester/Library"},
        {"/Volumes/Key With Spaces/Setup.app", "Volumes/Key With Spaces/Setup.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        auto want = *c.rel ? (root.path() / c.rel).lexically_normal() : root.path();
        EXPECT_EQ(mac::PlatformRoot::map(c.mac), want);
    }
}

TEST(PlatformRoot, RefusesPathsThatLeaveTheRoot) {
    testsupport::TempRoot root;
    fs::create_symlink("/etc", root.path() / "Library" / "escape");
    for (const char* bad : {"/../etc/passwd", "/Library/../../x", "relative/path", "", "/Library/escape/passwd",
                            "/Library/escape"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(mac::PlatformRoot::tryMap(bad, &error));
        EXPECT_NE(error.find("refused path"), std::string::npos);
        EXPECT_THROW(mac::PlatformRoot::map(bad), mac::PathError);
    }
    EXPECT_THROW(mac::PlatformRoot::map(std::string("/a\0b", 4)), mac::PathError);
}

TEST(PlatformRoot, SymlinkThatStaysInsideIsFine) {
    testsupport::TempRoot root;
    fs::create_symlink(root.path() / "Library" / "Logs", root.path() / "Library" / "LogsLink");
    EXPECT_TRUE(mac::PlatformRoot::tryMap("/Library/LogsLink/new.log"));
}

TEST(PlatformRoot, MacPathOfIsTheInverse) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::PlatformRoot::macPathOf(root.path() / "Library" / "Logs"), "/Library/Logs");
    EXPECT_EQ(mac::PlatformRoot::macPathOf(root.path()), "/");
    EXPECT_THROW(mac::PlatformRoot::macPathOf("/etc/passwd"), mac::PathError);
}

TEST(PathComponents, BehaveLikeThePlatform) {
    EXPECT_EQ(mac::appendPathComponent("/Library", "Logs"), "/Library/Logs");
    EXPECT_EQ(mac::appendPathComponent("/Library/", "/Logs"), "/Library/Logs");
    EXPECT_EQ(mac::appendPathComponent("/", "Users"), "/Users");
    EXPECT_EQ(mac::lastPathComponent("/a/b/Setup.app/"), "Setup.app");
    EXPECT_EQ(mac::deletingLastPathComponent("/a/b"), "/a");
    EXPECT_EQ(mac::deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(mac::pathExtension("/x/Setup.app.zip"), "zip");
    EXPECT_EQ(mac::pathExtension("/x/.hidden"), "");
    EXPECT_EQ(mac::deletingPathExtension("/x/y.log"), "/x/y");
}

} // namespace
