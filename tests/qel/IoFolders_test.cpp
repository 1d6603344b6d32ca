// Making, listing, copying, moving and deleting files and folders with Qel::Io.

#include "qel/Io.h"

#include "qel/QelTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

using Qel::String;
using QelTest::S;
using QelTest::Texts;
namespace Io = Qel::Io;
namespace fs = std::filesystem;

// Paths given to Io are those of the simulated Mac, and root_.host turns one into the real path
// that stat and std::filesystem need. GoogleTest builds a new fixture for each test, so no test
// sees the files of another.
class IoFolders : public ::testing::Test {
protected:
    // The tests hold ListFiles to no order, so the paths are sorted before they are compared.
    // Duplicates are kept, so a file listed twice fails the test.
    static std::vector<std::string> Sorted(const std::vector<String>& paths) {
        std::vector<std::string> texts = Texts(paths);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    testsupport::TempRoot root_;
};

TEST_F(IoFolders, CreateDirectoryMakesMissingAncestorsReadableByAll) {
    ::mode_t previous = ::umask(077);
    // The umask of 077 set above would cut a new folder down to 0700, so the 0755 expected below
    // must be set in spite of it, on the ancestors as well as on the last folder. The umask
    // belongs to the whole process and is therefore put back right after the call.
    EXPECT_TRUE(Io::CreateDirectory(S("/private/tmp/a/b/c/")));
    ::umask(previous);
    for (const char* folder : {"/private/tmp/a", "/private/tmp/a/b", "/private/tmp/a/b/c"}) {
        SCOPED_TRACE(folder);
        struct stat info {};
        ASSERT_EQ(::stat(root_.host(folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
    }
    // A folder that is already there counts as success. A file in the way, an empty path and a
    // relative path with no such folder all fail.
    EXPECT_TRUE(Io::CreateDirectory(S("/private/tmp/a/b")));
    root_.writeFile("/private/tmp/file", "x");
    EXPECT_FALSE(Io::CreateDirectory(S("/private/tmp/file/sub")));
    EXPECT_FALSE(Io::CreateDirectory(String()));
    EXPECT_FALSE(Io::CreateDirectory(S("relative")));
}

TEST_F(IoFolders, ListFilesMatchesWholePathsAndNeverReturnsFolders) {
    for (const char* file :
         {"/private/tmp/l/a.log", "/private/tmp/l/b.log", "/private/tmp/l/notes.txt", "/private/tmp/l/x.log.old",
          "/private/tmp/l/sub/c.log", "/private/tmp/l/sub/deeper/d.log", "/private/tmp/l/sub/e.txt"})
        root_.writeFile(file, "x");
    // This folder's name matches "*.log", yet it must not appear in a result.
    fs::create_directories(root_.host("/private/tmp/l/empty.log"));
    fs::create_directories(root_.host("/private/tmp/other"));
    root_.writeFile("/private/tmp/other/far.log", "x");
    // The link leads to a folder that holds far.log. A recursive listing returns the link itself
    // as an item but does not go through it, so far.log is never listed.
    fs::create_symlink(root_.host("/private/tmp/other"), root_.host("/private/tmp/l/sub/link"));

    // The pattern is held against the whole path and not the name: "x?log*" finds nothing, though
    // x.log.old would fit it by name, because the path starts with a slash. "?.log" still finds
    // a.log, so the question mark there covers the 16 characters of "/private/tmp/l/a". An empty
    // pattern takes every file, and a missing folder or a file given as the folder gives an empty
    // list.
    struct Case {
        const char* folder;
        const char* pattern;
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {"/private/tmp/l", "*.log", false, {"/private/tmp/l/a.log", "/private/tmp/l/b.log"}},
        {"/private/tmp/l/",
         "*.log",
         true,
         {"/private/tmp/l/a.log", "/private/tmp/l/b.log", "/private/tmp/l/sub/c.log",
          "/private/tmp/l/sub/deeper/d.log"}},
        {"/private/tmp/l", "?.log", false, {"/private/tmp/l/a.log", "/private/tmp/l/b.log"}},
        {"/private/tmp/l", "x?log*", false, {}},
        {"/private/tmp/l", "A.LOG", false, {}},
        {"/private/tmp/l",
         "",
         false,
         {"/private/tmp/l/a.log", "/private/tmp/l/b.log", "/private/tmp/l/notes.txt", "/private/tmp/l/x.log.old"}},
        {"/private/tmp/l/sub",
         "",
         true,
         {"/private/tmp/l/sub/c.log", "/private/tmp/l/sub/deeper/d.log", "/private/tmp/l/sub/e.txt",
          "/private/tmp/l/sub/link"}},
        {"/private/tmp/l/a.log", "", false, {}},
        {"/private/tmp/missing", "", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.pattern + (c.recursive ? " recursive" : ""));
        EXPECT_EQ(Sorted(Io::ListFiles(S(c.folder), S(c.pattern), c.recursive)), c.expected);
    }
    EXPECT_EQ(Io::ListFiles(S("/private/tmp/l")).size(), 4u);
    // Four files lie in the folder itself and three below it, and the link in "sub" is the eighth.
    // The folder empty.log is not counted.
    EXPECT_EQ(Io::ListFiles(S("/private/tmp/l"), true).size(), 8u);
    EXPECT_EQ(Io::ListFiles(S("/private/tmp/l"), S("*.txt")).size(), 1u);
}

TEST_F(IoFolders, CopyNeverReplacesAndMoveDeletesOnlyAfterACopy) {
    root_.writeFile("/private/tmp/src.txt", "source");
    root_.writeFile("/private/tmp/dst.txt", "destination");
    // An existing target makes both calls fail, and a refused move must leave the source in place,
    // since the source may go only once its copy is made.
    EXPECT_FALSE(Io::CopyFile(S("/private/tmp/src.txt"), S("/private/tmp/dst.txt")));
    EXPECT_FALSE(Io::MoveFile(S("/private/tmp/src.txt"), S("/private/tmp/dst.txt")));
    EXPECT_EQ(root_.readFile("/private/tmp/src.txt"), "source");
    EXPECT_EQ(root_.readFile("/private/tmp/dst.txt"), "destination");

    // The target's folder is not made on demand, and the file and folder calls each refuse a
    // source of the other kind.
    EXPECT_FALSE(Io::CopyFile(S("/private/tmp/src.txt"), S("/private/tmp/missing/copy.txt")));
    EXPECT_FALSE(Io::CopyFile(S("/private/tmp"), S("/private/copy")));
    EXPECT_FALSE(Io::CopyDirectory(S("/private/tmp/src.txt"), S("/private/copy")));
    EXPECT_TRUE(Io::CopyFile(S("/private/tmp/src.txt"), S("/private/tmp/copy.txt")));
    EXPECT_EQ(root_.readFile("/private/tmp/copy.txt"), "source");
    EXPECT_TRUE(Io::MoveFile(S("/private/tmp/copy.txt"), S("/private/moved.txt")));
    EXPECT_FALSE(Io::FileExists(S("/private/tmp/copy.txt")));
    EXPECT_EQ(root_.readFile("/private/moved.txt"), "source");
}

TEST_F(IoFolders, FoldersCopyWholeAndNeverIntoThemselves) {
    root_.writeFile("/private/tmp/tree/a.txt", "a");
    root_.writeFile("/private/tmp/tree/sub/b.txt", "b");
    // The link holds a relative path, so a copy of it inside a copied tree leads to that tree's
    // own sub/b.txt.
    fs::create_symlink("sub/b.txt", root_.host("/private/tmp/tree/link"));

    // A copy into its own source would keep finding what it has just written. Both a direct child
    // and a deeper folder are refused, and the checks below show that nothing was made before the
    // refusal.
    EXPECT_FALSE(Io::CopyDirectory(S("/private/tmp/tree"), S("/private/tmp/tree/sub/copy")));
    EXPECT_FALSE(Io::CopyDirectory(S("/private/tmp/tree"), S("/private/tmp/tree/copy")));
    EXPECT_FALSE(Io::MoveDirectory(S("/private/tmp/tree"), S("/private/tmp/tree/sub/moved")));
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/tree/sub/copy")));
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/tree/copy")));
    EXPECT_TRUE(Io::DirectoryExists(S("/private/tmp/tree")));

    EXPECT_TRUE(Io::CopyDirectory(S("/private/tmp/tree"), S("/private/tmp/tree2")));
    EXPECT_EQ(root_.readFile("/private/tmp/tree2/sub/b.txt"), "b");
    // The link must arrive as a link and not as a copy of the file it leads to.
    EXPECT_TRUE(fs::is_symlink(root_.host("/private/tmp/tree2").string() + "/link"));
    // An existing target folder is refused and not merged with the source.
    EXPECT_FALSE(Io::CopyDirectory(S("/private/tmp/tree"), S("/private/tmp/tree2")));

    EXPECT_TRUE(Io::MoveDirectory(S("/private/tmp/tree2"), S("/private/tree3")));
    EXPECT_FALSE(Io::DirectoryExists(S("/private/tmp/tree2")));
    EXPECT_EQ(root_.readFile("/private/tree3/a.txt"), "a");
}

TEST_F(IoFolders, DeletingChecksWhatThePathNames) {
    root_.writeFile("/private/tmp/d/file.txt", "x");
    root_.writeFile("/private/tmp/d/sub/inner.txt", "x");
    // DeleteFile refuses a folder and DeleteDirectory refuses a file, so a mixed-up call removes
    // nothing. The refused calls come first, because the later steps need both items still there.
    EXPECT_FALSE(Io::DeleteFile(S("/private/tmp/d")));
    EXPECT_FALSE(Io::DeleteDirectory(S("/private/tmp/d/file.txt")));
    EXPECT_TRUE(Io::DeleteFile(S("/private/tmp/d/file.txt")));
    EXPECT_FALSE(Io::DeleteFile(S("/private/tmp/d/file.txt")));
    // The folder still holds sub/inner.txt, so the delete has to take the contents with it.
    EXPECT_TRUE(Io::DeleteDirectory(S("/private/tmp/d")));
    EXPECT_FALSE(fs::exists(root_.host("/private/tmp/d")));
    EXPECT_FALSE(Io::DeleteItem(S("/private/tmp/d")));
    // The root of the simulated Mac cannot be deleted by either call. This test did not make
    // "/Library", so its presence shows that the root kept its contents.
    EXPECT_FALSE(Io::DeleteItem(S("/")));
    EXPECT_FALSE(Io::DeleteDirectory(S("/")));
    EXPECT_TRUE(fs::exists(root_.host("/Library")));
}

} // namespace
