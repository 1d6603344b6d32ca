// File work confined beneath a folder: links that stay inside are followed, links that leave are
// refused, by the kernel's walk and by the component walk alike; replacing a file checks every step
// and keeps the old file when one fails; removal never follows a link.

#include "mac/ConfinedTree.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using mac::ConfinedTree;

// Exercises file work through folder descriptors against a real directory tree on disk. The
// fixture builds a top folder beside an outside one whose secret file shows whether anything got
// through, and its parameter picks one of two link walks, so each fixture test runs twice with the
// same expectations. Most of those tests lay out links first, then open a ConfinedTree on the top
// and compare results. The walk choice is static state, so it is put back after each test. Path
// normalisation and file replacement are tested without the fixture.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A top folder ("top") with an outside neighbour ("outside") in a fresh temporary folder.
class ConfinedTreeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::random_device rd;
        base_ = fs::temp_directory_path() / ("confined-" + std::to_string(rd()) + std::to_string(::getpid()));
        top_ = base_ / "top";
        outside_ = base_ / "outside";
        fs::create_directories(top_ / "a" / "b");
        fs::create_directories(outside_);
        writeText(top_ / "a" / "b" / "file", "inside");
        writeText(outside_ / "secret", "outside");
        ConfinedTree::setComponentWalkForTesting(GetParam());
    }
    void TearDown() override {
        // The setting outlives the tree objects, so tests outside the fixture would otherwise
        // inherit the last parameter.
        ConfinedTree::setComponentWalkForTesting(false);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Only for paths that components accepts; a refused one would dereference an empty optional.
    std::vector<std::string> parts(const char* mac) { return *ConfinedTree::components(mac, nullptr); }

    fs::path base_, top_, outside_;
};

TEST_P(ConfinedTreeTest, LinksAreFollowedOnlyWhileTheyStayBeneath) {
    fs::create_directory_symlink("b", top_ / "a" / "same");
    // Climbs out of a and comes straight back, so /a/up/b/file passes through the top itself
    // without leaving it.
    fs::create_directory_symlink("../a", top_ / "a" / "up");
    fs::create_symlink("b/file", top_ / "a" / "filelink");
    fs::create_directory_symlink(outside_, top_ / "a" / "absolute");
    fs::create_directory_symlink("../../outside", top_ / "a" / "climb");
    fs::create_symlink("../../outside/secret", top_ / "a" / "secretlink");
    fs::create_symlink("loop2", top_ / "loop1");
    fs::create_symlink("loop1", top_ / "loop2");
    ConfinedTree tree(top_);
    ASSERT_TRUE(tree.valid());
    struct Case {
        const char* path;
        int error; // 0: opens the file inside
    } cases[] = {
        {"/a/b/file", 0},
        {"/a/same/file", 0},
        {"/a/up/b/file", 0},
        {"/a/filelink", 0},
        {"/a/absolute/secret", EXDEV},
        {"/a/climb/secret", EXDEV},
        {"/a/secretlink", EXDEV},
        {"/loop1", ELOOP},
        {"/a/b/missing", ENOENT},
        {"/a/b/file/x", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        mac::FileDescriptor fd = tree.open(parts(c.path), O_RDONLY);
        if (c.error == 0) {
            ASSERT_TRUE(fd);
            char buf[16] = {};
            // Six is the length of "inside"; the zeroed buffer ends the string for the comparison
            // below.
            EXPECT_EQ(::read(fd.get(), buf, sizeof buf), 6);
            EXPECT_STREQ(buf, "inside");
        } else {
            EXPECT_FALSE(fd);
            EXPECT_EQ(errno, c.error);
        }
    }
    // Not following the last link opens the link itself, and writes nothing through it.
    mac::FileDescriptor link = tree.open(parts("/a/secretlink"), O_PATH | O_NOFOLLOW);
    ASSERT_TRUE(link);
    struct stat st {};
    ASSERT_EQ(::fstat(link.get(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Following a link would show in either of these calls: the first would empty the secret, the
    // second would create a file in the outside folder.
    EXPECT_FALSE(tree.open(parts("/a/secretlink"), O_WRONLY | O_TRUNC | O_NOFOLLOW));
    EXPECT_FALSE(tree.open(parts("/a/climb/new"), O_WRONLY | O_CREAT, 0644));
    EXPECT_EQ(readText(outside_ / "secret"), "outside");
    EXPECT_FALSE(fs::exists(outside_ / "new"));
}

TEST_P(ConfinedTreeTest, FoldersAreMadeOneByOneBeneathTheTop) {
    fs::create_directory_symlink("../../outside", top_ / "a" / "climb");
    ConfinedTree tree(top_);
    mac::FileDescriptor made = tree.makeFolders(parts("/a/new/deeper"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(top_ / "a" / "new" / "deeper"));
    EXPECT_FALSE(tree.makeFolders(parts("/a/climb/made")));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_FALSE(fs::exists(outside_ / "made"));

    // The check is asked before each folder is made, and can stop the walk.
    int asked = 0;
    // The folder a exists and is not asked about. The first question, for x, gets 1 < 2 and lets
    // it be made; the second, for y, gets 2 < 2 and stops, so x stays behind without y.
    EXPECT_FALSE(tree.makeFolders(parts("/a/x/y"), [&](int) { return ++asked < 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(fs::is_directory(top_ / "a" / "x"));
    EXPECT_FALSE(fs::exists(top_ / "a" / "x" / "y"));

    // The path is split into an open parent folder and the last name, here a/b and "file".
    auto place = tree.place(parts("/a/b/file"), false);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->name, "file");
    auto b = mac::identityOf(tree.open(parts("/a/b"), O_PATH).get());
    auto a = mac::identityOf(tree.open(parts("/a"), O_PATH).get());
    ASSERT_TRUE(a && b);
    // A folder counts as within itself as well as within its ancestors: the placed folder is b,
    // which lies in a.
    EXPECT_TRUE(tree.isWithin(place->folder.get(), *b));
    EXPECT_TRUE(tree.isWithin(place->folder.get(), *a));
    EXPECT_FALSE(tree.isWithin(tree.open(parts("/a/new"), O_PATH).get(), *b));
    EXPECT_FALSE(tree.place({}, false)) << "the top has no folder of its own";
}

TEST_P(ConfinedTreeTest, RemovalTakesLinksAwayAndLeavesTheirTargets) {
    fs::create_directories(top_ / "gone" / "sub");
    // A recursive delete that entered this link would empty the outside folder, so the secret's
    // text is the proof.
    fs::create_directory_symlink(outside_, top_ / "gone" / "sub" / "out");
    fs::create_symlink(outside_ / "secret", top_ / "gone" / "secret");
    ConfinedTree tree(top_);
    ASSERT_TRUE(mac::removeTreeAt(tree.descriptor(), "gone"));
    EXPECT_FALSE(fs::exists(top_ / "gone"));
    EXPECT_EQ(readText(outside_ / "secret"), "outside");
}

TEST_P(ConfinedTreeTest, ALinksTargetIsJudgedWhereTheLinksOnItsWayLead) {
    fs::create_symlink("..", top_ / "a" / "b" / "up"); // a/b/up -> a
    fs::create_symlink("b/up/..", top_ / "a" / "top"); // a/top -> the top itself
    fs::create_symlink("loop2", top_ / "a" / "loop1");
    fs::create_symlink("loop1", top_ / "a" / "loop2");
    fs::create_symlink("../../outside", top_ / "a" / "away"); // leaves
    ConfinedTree tree(top_);
    // Links are resolved before a ".." after them is applied. As text a/b/up/../../x is a/x and
    // would stay inside, but up leads to a, the first ".." to the top and the second out of it. A
    // missing item cannot be a link, so from there the path is judged as text: missing/../a/b
    // becomes a/b.
    const struct {
        const char* name;
        std::vector<std::string> folder;
        std::string target;
        bool beneath;
    } cases[] = {
        {"a plain path inside", {"a"}, "b/file", true},
        {"climbing out as text", {"a"}, "../../x", false},
        {"absolute", {"a"}, "/etc", false},
        {"empty", {"a"}, "", false},
        {"through a link that climbs, then out", {}, "a/b/up/../../x", false},
        {"through a link that climbs, staying inside", {}, "a/b/up/b/file", true},
        {"through a link to the top, then out", {}, "a/top/..", false},
        {"through a link that leaves", {}, "a/away/secret", false},
        {"through a link loop", {}, "a/loop1/x", false},
        {"below a missing item, as text", {}, "missing/../a/b", true},
        {"below a missing item, climbing out as text", {}, "missing/../../x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mac::linkLeadsBeneath(tree.descriptor(), c.folder, c.target), c.beneath);
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, ConfinedTreeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Kernel"; });

TEST(ConfinedPaths, ComponentsAreNormalisedAsTextAndNeverClimbAboveTheTop) {
    // In /a/../../b the first ".." takes a away and the second finds nothing left to take, so the
    // path is refused rather than cut down to /b.
    struct Case {
        const char* mac;
        std::vector<std::string> parts; // empty with ok false: refused
        bool ok;
    } cases[] = {
        {"/", {}, true},
        {"/a//b/./c/", {"a", "b", "c"}, true},
        {"/a/b/../c", {"a", "c"}, true},
        {"/..", {}, false},
        {"/a/../../b", {}, false},
        {"relative", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        std::string why;
        auto parts = ConfinedTree::components(c.mac, &why);
        ASSERT_EQ(parts.has_value(), c.ok) << why;
        if (parts) {
            EXPECT_EQ(*parts, c.parts);
        }
    }
    // The explicit length 8 carries the zero byte into the view; without it the literal would end
    // at /a, an ordinary path.
    EXPECT_FALSE(ConfinedTree::components(std::string_view("/a\0/../b", 8), nullptr));
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    std::random_device rd;
    const fs::path folder = fs::temp_directory_path() / ("replace-" + std::to_string(rd()));
    writeText(folder / "Settings.xml", "<old/>");
    mac::FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    std::string why;
    {
        // The 64 KiB write is far past the 4096-byte limit. The limit lasts for this block only,
        // so the later replacement can succeed.
        testsupport::FileSizeLimit full(4096);
        EXPECT_FALSE(mac::replaceFileAt(fd.get(), "Settings.xml", std::string(64 * 1024, 'x'), 0644, &why));
    }
    EXPECT_NE(why.find("Settings.xml"), std::string::npos) << why;
    EXPECT_EQ(readText(folder / "Settings.xml"), "<old/>");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";

    ASSERT_TRUE(mac::replaceFileAt(fd.get(), "Settings.xml", "<new/>", 0600, &why)) << why;
    EXPECT_EQ(readText(folder / "Settings.xml"), "<new/>");
    // The new file has the mode asked for in the call, whatever the old one's was.
    EXPECT_EQ(fs::status(folder / "Settings.xml").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(folder);
}

} // namespace
