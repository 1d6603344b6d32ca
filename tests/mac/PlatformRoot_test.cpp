/*
 * Checks how absolute Mac paths are turned into host paths below a root folder, and back.
 * Constructing a TempRoot points PlatformRoot at a new folder; that setting is shared by its
 * static functions, so it has to come before any mapping. tryMap reports a refusal through an
 * empty result and a message, while map throws PathError. Links are followed to decide whether a
 * path stays inside, yet the path returned keeps the link's own name. The last test handles path
 * strings alone and needs no root.
 */
#include "mac/PlatformRoot.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Doubled slashes, "." and ".." are folded before the path is placed below the root, so a ".."
// that stays inside is allowed: "/Users/tester/../tester/Library" becomes "Users/tester/Library".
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
        // Joining an empty path would add a trailing slash, and the result would no longer equal
        // the root, so "/" is compared with the root itself.
        auto want = *c.rel ? (root.path() / c.rel).lexically_normal() : root.path();
        EXPECT_EQ(mac::PlatformRoot::map(c.mac), want);
    }
}

TEST(PlatformRoot, RefusesPathsThatLeaveTheRoot) {
    testsupport::TempRoot root;
    fs::create_symlink("/etc", root.path() / "Library" / "escape");
    // "/Library/../../x" steps up once to the root and once more beyond it. The link to /etc is
    // refused both as the last part of a path and on the way to something below it.
    for (const char* bad :
         {"/../etc/passwd", "/Library/../../x", "relative/path", "", "/Library/escape/passwd", "/Library/escape"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(mac::PlatformRoot::tryMap(bad, &error));
        EXPECT_NE(error.find("refused path"), std::string::npos);
        EXPECT_THROW(mac::PlatformRoot::map(bad), mac::PathError);
    }
    // The length is passed because a plain C string would end at the NUL and become "/a", which
    // maps without trouble.
    EXPECT_THROW(mac::PlatformRoot::map(std::string("/a\0b", 4)), mac::PathError);
}

TEST(PlatformRoot, SymlinkThatStaysInsideIsFine) {
    testsupport::TempRoot root;
    // The target is an absolute host path inside the root. The file new.log need not exist for the
    // path to map.
    fs::create_symlink(root.path() / "Library" / "Logs", root.path() / "Library" / "LogsLink");
    EXPECT_TRUE(mac::PlatformRoot::tryMap("/Library/LogsLink/new.log"));
}

// Links are followed as the system would follow them, relative and absolute targets, chains and all.
TEST(PlatformRoot, FollowsLinksToWhereTheyLead) {
    testsupport::TempRoot root;
    const fs::path library = root.path() / "Library";
    // Er lies three folders below the root, which is what the number of ".." in the links up2, up3
    // and up4 is measured against.
    fs::create_directories(library / "Deep" / "Er");
    fs::create_symlink("../..", library / "Deep" / "Er" / "up2");           // to Library
    fs::create_symlink("../../..", library / "Deep" / "Er" / "up3");        // to the root
    fs::create_symlink("../../../..", library / "Deep" / "Er" / "up4");     // one step above it
    fs::create_symlink("Deep/Er", library / "chain1");                      // relative, inside
    fs::create_symlink("chain1/up4", library / "chain2");                   // through another link, out
    fs::create_symlink("/etc/not-there-at-all", library / "dangling");      // to nothing, outside
    // Relative targets start at the link's own folder, here Library. "Deep/missing" and three
    // steps up pass Deep and Library and end at the root, so a path through this link still maps;
    // the next link has more steps and ends outside.
    fs::create_symlink("Deep/missing/../../..", library / "missingThenUp"); // text past a missing part
    fs::create_symlink("Deep/missing/../../../../..", library / "missingThenOut");
    { std::ofstream(library / "Deep" / "plain.txt") << "x"; }
    // An absolute target is a host path, not a Mac path below the root.
    fs::create_symlink(library / "Deep", library / "absoluteInside");
    fs::create_symlink("loopB", library / "loopA");
    fs::create_symlink("loopA", library / "loopB");
    struct Case {
        const char* mac;
        bool maps;
    } cases[] = {
        {"/Library/Deep/Er/up2/Logs", true},
        {"/Library/Deep/Er/up3/Library/Logs", true},
        {"/Library/Deep/Er/up4", false},
        {"/Library/Deep/Er/up4/x", false},
        {"/Library/chain1/new.log", true},
        {"/Library/chain2", false},
        {"/Library/dangling", false}, // creating through it would write outside
        {"/Library/missingThenUp/x", true},
        {"/Library/missingThenOut", false},
        {"/Library/missingThenOut/x", false},
        // No link on the way: missing parts, a file taken for a folder, the link's own folder.
        {"/Library/Deep/nothing/here", true},
        {"/Library/Deep/plain.txt", true},
        {"/Library/Deep/plain.txt/x", true},
        {"/Library/Deep/Er", true},
        {"/Library/Deep/Er/up2/nothing/here", true},
        {"/Library/Deep/Er/up4/nothing/here", false},
        {"/Library/absoluteInside/Er/up3", true},
        {"/Library/loopA", true}, // nothing can follow it, so it leads nowhere outside either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(mac::PlatformRoot::tryMap(c.mac).has_value(), c.maps);
    }
}

// The root may itself be reached through a link; links inside it are judged against where it really is.
TEST(PlatformRoot, RootReachedThroughALink) {
    testsupport::TempRoot root;
    // The alias sits beside the root, not in it, so it has to be removed by hand at the end.
    const fs::path alias = root.path().parent_path() / (root.path().filename().string() + "-alias");
    fs::create_symlink(root.path(), alias);
    // Names its target by the root's real path. Comparing that text with the alias would wrongly
    // place it outside.
    fs::create_symlink(root.path() / "Library" / "Logs", root.path() / "Library" / "ByRealPath");
    fs::create_symlink("/etc", root.path() / "Library" / "escape");
    mac::PlatformRoot::setPath(alias);
    // The result is spelled with the alias and with the link's name, although both were resolved
    // for the check.
    EXPECT_EQ(mac::PlatformRoot::tryMap("/Library/ByRealPath/x.log"), alias / "Library" / "ByRealPath" / "x.log");
    EXPECT_FALSE(mac::PlatformRoot::tryMap("/Library/escape/passwd"));
    // Put back before the alias is deleted, so that the shared setting does not name a missing
    // link. Removing a link leaves the folder it leads to.
    mac::PlatformRoot::setPath(root.path());
    fs::remove(alias);
}

// A host path outside the root has no Mac path, so it throws instead of returning the host path
// unchanged.
TEST(PlatformRoot, MacPathOfIsTheInverse) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::PlatformRoot::macPathOf(root.path() / "Library" / "Logs"), "/Library/Logs");
    EXPECT_EQ(mac::PlatformRoot::macPathOf(root.path()), "/");
    EXPECT_THROW(mac::PlatformRoot::macPathOf("/etc/passwd"), mac::PathError);
}

// Joining leaves exactly one slash, whichever side brought it, and a trailing slash does not count
// as an empty last part. The parent of "/a" is "/", not an empty string. Only the last dot starts
// an extension, and a leading dot, as in ".hidden", starts none.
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
