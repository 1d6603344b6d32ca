// What Qel::Io asks of the disk about one path, the special folders, and paths that try to leave the
// simulated Mac.

#include "qel/Io.h"
#include "qel/IoFile.h"

#include "qel/QelTestSupport.h"

#include "mac/CatalogInfo.h"
#include "mac/Clock.h"
#include "mac/PlatformRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using Qel::String;
using QelTest::S;
namespace Io = Qel::Io;
namespace fs = std::filesystem;

class IoQuery : public ::testing::Test {
protected:
    testsupport::TempRoot root_;
};

TEST_F(IoQuery, FilesFoldersAndTheAttributeWord) {
    root_.writeFile("/private/tmp/a/file.txt", "x");
    // The link leads to a folder, so the cases can reach the same file by two paths and ask about
    // the link itself.
    fs::create_symlink(root_.host("/private/tmp/a"), root_.host("/private/tmp/link"));
    ASSERT_TRUE(mac::setNodeLocked("/private/tmp/a/file.txt", true));
    // The attribute word is 1 for a locked file and 0 for an unlocked one. Folders have no such
    // word and answer with the same value as missing items, so that value does not prove that
    // nothing is there. Links are followed: the one here answers as a folder.
    struct Case {
        const char* path;
        bool file;
        bool folder;
        std::int32_t attributes;
    } cases[] = {
        {"/private/tmp/a/file.txt", true, false, 1},
        {"/private/tmp/link/file.txt", true, false, 1},
        {"/private/tmp/a", false, true, Io::kNoSuchFileAttributes},
        {"/private/tmp/link", false, true, Io::kNoSuchFileAttributes},
        {"/private/tmp/missing", false, false, Io::kNoSuchFileAttributes},
        {"", false, false, Io::kNoSuchFileAttributes},
        {"/", false, true, Io::kNoSuchFileAttributes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Io::FileExists(S(c.path)), c.file);
        EXPECT_EQ(Io::DirectoryExists(S(c.path)), c.folder);
        EXPECT_EQ(Io::GetFileAttributes(S(c.path)), c.attributes);
    }
    EXPECT_TRUE(Io::SetFileLocked(S("/private/tmp/a/file.txt"), false));
    EXPECT_EQ(Io::GetFileAttributes(S("/private/tmp/a/file.txt")), 0);
    // Locking works on files only; a folder and a missing item both report failure.
    EXPECT_FALSE(Io::SetFileLocked(S("/private/tmp/a"), true));
    EXPECT_FALSE(Io::SetFileLocked(S("/private/tmp/missing"), true));

    mac::FSRef ref;
    bool isFolder = false;
    ASSERT_TRUE(Io::PathToFSRef(S("/private/tmp/link/file.txt"), ref, &isFolder));
    EXPECT_FALSE(isFolder);
    // The reference stands for the item and not for the path used to find it, so the way back
    // gives the real location without the link.
    EXPECT_EQ(Io::PathFromFSRef(ref), S("/private/tmp/a/file.txt"));
    EXPECT_FALSE(Io::PathToFSRef(S("/private/tmp/missing"), ref));
}

// A link out of the root, a climb above it and a relative path from a working folder outside it all
// answer like missing items, and nothing outside the root is read, written or removed.
TEST_F(IoQuery, NothingLeavesTheRoot) {
    // This folder is a sibling of the root, and its path begins with the whole text of the root's
    // path. A plain comparison of prefixes would therefore take it to lie inside the root.
    const fs::path outside = root_.path().string() + "-outside";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_directories(root_.host("/private/tmp"));
    // The link itself lies inside the root and only its target is outside, so a check of the
    // path's text alone would let it through.
    fs::create_symlink(outside, root_.host("/private/tmp/out"));

    // The paths leave the root in two ways, through the link and by climbing with "..". Existence,
    // reading, opening and deleting must each refuse them.
    for (const char* path : {"/private/tmp/out/secret.txt", "/../" /* the root's parent */, "/../etc/passwd"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Io::FileExists(S(path)));
        EXPECT_TRUE(Io::File::ReadAllBytes(S(path)).IsEmpty());
        EXPECT_TRUE(Io::File::Open(S(path), Io::File::kModeRead).IsNull());
        EXPECT_FALSE(Io::DeleteItem(S(path)));
    }
    EXPECT_FALSE(Io::DirectoryExists(S("/private/tmp/out")));
    EXPECT_FALSE(Io::DirectoryExists(S("/..")));
    EXPECT_TRUE(Io::ListFiles(S("/private/tmp/out")).empty());
    // New items need the same check as existing ones: "made" does not exist yet, so it is the
    // folder above it that leads out of the root.
    EXPECT_FALSE(Io::CreateDirectory(S("/private/tmp/out/made")));
    EXPECT_FALSE(Io::CreateDirectory(S("/../made")));
    // The call's result is not looked at here; the check for written.txt on the real disk below
    // tells whether it was refused.
    Io::File::WriteAllBytes(S("/private/tmp/out/written.txt"), QelTest::Bytes({1, 2}), false);
    EXPECT_TRUE(Io::File::Open(S("/private/tmp/out/opened.txt"), Io::File::kModeWrite).IsNull());
    // Here the target is inside the root and the source is not, so a copy that checked its target
    // alone would bring outside contents in.
    EXPECT_FALSE(Io::CopyFile(S("/private/tmp/out/secret.txt"), S("/private/tmp/copy.txt")));
    EXPECT_FALSE(Io::CopyDirectory(S("/private/tmp/out/folder"), S("/private/tmp/copy")));
    EXPECT_FALSE(Io::DeleteDirectory(S("/private/tmp/out")));

    // The working folder lies outside the root, so relative paths name nothing.
    EXPECT_TRUE(Io::GetCurrentDirectory().IsEmpty());
    EXPECT_FALSE(Io::DirectoryExists(S(".")));

    // These checks use std::filesystem on real paths, because Io reports outside items as missing
    // whether or not they are there.
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));
    EXPECT_TRUE(fs::exists(outside / "folder"));
    EXPECT_FALSE(fs::exists(outside / "made"));
    EXPECT_FALSE(fs::exists(outside / "written.txt"));
    EXPECT_FALSE(fs::exists(outside / "opened.txt"));
    // "/../made" would have landed in the folder that holds the root, so that place is checked as
    // well.
    EXPECT_FALSE(fs::exists(root_.path().parent_path() / "made"));
    // The refused DeleteDirectory must leave the link in place too, not just the folder it leads
    // to.
    EXPECT_TRUE(fs::is_symlink(root_.host("/private/tmp").string() + "/out"));
    // The folder lies beside the root and not in it, so the test removes it itself.
    fs::remove_all(outside);
}

TEST_F(IoQuery, RelativePathsFollowAWorkingFolderInsideTheRoot) {
    root_.writeFile("/private/tmp/work/file.txt", "x");
    // The working folder belongs to the whole process, so it is kept here and put back at the end.
    // The checks in between are EXPECT and not ASSERT, so a failed one does not skip that last
    // step.
    const fs::path previous = fs::current_path();
    fs::current_path(root_.host("/private/tmp/work"));
    EXPECT_EQ(Io::GetCurrentDirectory(), S("/private/tmp/work"));
    EXPECT_TRUE(Io::FileExists(S("file.txt")));
    EXPECT_TRUE(Io::DirectoryExists(S("../work")));
    // The working folder is three levels deep, so the fourth ".." climbs above the root and the
    // path names nothing.
    EXPECT_FALSE(Io::FileExists(S("../../../../file.txt")));
    fs::current_path(previous);
}

TEST_F(IoQuery, VolumePathOfAnItemOrItsNearestExistingAncestor) {
    fs::create_directories(root_.host("/Volumes/Backup/a"));
    // For a missing item the search goes up to something that exists: from
    // "/Volumes/Backup/a/missing/deeper" to "a", which lies on Backup. "/Volumes" itself belongs
    // to the root volume. A relative path with nothing on disk ends at its first part, and an
    // empty path stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/Volumes/Backup/a", "/Volumes/Backup"},
        {"/Volumes/Backup/a/missing/deeper", "/Volumes/Backup"},
        {"/Volumes/Backup", "/Volumes/Backup"},
        {"/Volumes/Tarvolk/Setup.app", "/Volumes/Tarvolk"},
        {"/Library/Logs", "/"},
        {"/missing/file", "/"},
        {"/Volumes", "/"},
        {"", ""},
        {"relative/missing", "relative"},
    };
    for (const auto& [path, volume] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Io::GetVolumePath(S(path)), S(volume));
    }
}

TEST_F(IoQuery, FileTimesOfFilesOnly) {
    root_.writeFile("/private/tmp/dated.txt", "x");
    // The date is set 400 days back, well apart from the moment at which the test makes the file,
    // so the modification and creation times cannot be mistaken for each other.
    const auto modified = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(root_.host("/private/tmp/dated.txt"), modified);
    const Qel::Time time = Io::GetFileModificationTime(S("/private/tmp/dated.txt"));
    // Absolute time counts seconds from the start of 2001 and the system clock from 1970. The 31
    // years between them have 11323 days, 8 of them leap days, and 11323 * 86400 is the 978307200
    // taken off here.
    const double expected =
        std::chrono::duration<double>(std::chrono::file_clock::to_sys(modified).time_since_epoch()).count() -
        978307200.0;
    EXPECT_NEAR(time.GetAbsoluteTime(), expected, 0.001);
    // The folder exists, yet its times are null like those of a missing item, since these calls
    // answer for files alone.
    EXPECT_TRUE(Io::GetFileModificationTime(S("/private/tmp")).IsNull());
    EXPECT_TRUE(Io::GetFileModificationTime(S("/private/tmp/missing")).IsNull());
    EXPECT_TRUE(Io::GetFileCreationTime(S("/private/tmp")).IsNull());
    const Qel::Time created = Io::GetFileCreationTime(S("/private/tmp/dated.txt"));
    // A null creation time is accepted. If there is one, it must be later than the modification
    // time, because the file was made just now and then dated back.
    if (!created.IsNull()) {
        EXPECT_GT(created.GetAbsoluteTime(), expected);
    }
}

TEST_F(IoQuery, SpecialFoldersAreMadeInTheirDomains) {
    // Each row holds a plain function pointer, so the getters can share one loop; the name is
    // there for the failure message.
    struct Case {
        const char* name;
        String (*folder)();
        const char* path;
    } cases[] = {
        {"Logs", Io::GetLogsFolder, "/Users/tester/Library/Logs"},
        {"UserApplications", Io::GetUserApplicationsFolder, "/Users/tester/Applications"},
        {"LocalApplications", Io::GetLocalApplicationsFolder, "/Applications"},
        {"Documents", Io::GetDocumentsFolder, "/Users/tester/Documents"},
        {"Movies", Io::GetMoviesFolder, "/Users/tester/Movies"},
        {"Pictures", Io::GetPicturesFolder, "/Users/tester/Pictures"},
        {"Music", Io::GetMusicFolder, "/Users/tester/Music"},
        {"ApplicationSupport", Io::GetApplicationSupportFolder, "/Users/tester/Library/Application Support"},
        {"LocalApplicationSupport", Io::GetLocalApplicationSupportFolder, "/Library/Application Support"},
        {"Caches", Io::GetCachesFolder, "/Users/tester/Library/Caches"},
        {"LocalCaches", Io::GetLocalCachesFolder, "/Library/Caches"},
        {"Temporary", Io::GetTemporaryFolder, "/private/var/folders/tester/T/TemporaryItems"},
        {"Desktop", Io::GetDesktopFolder, "/Users/tester/Desktop"},
        {"SharedDocuments", Io::GetSharedDocumentsFolder, "/Users/Shared/Documents"},
        {"SharedMusic", Io::GetSharedMusicFolder, "/Users/Shared/Music"},
        {"Home", Io::GetHomeFolder, "/Users/tester"},
        {"Downloads", Io::GetDownloadsFolder, "/Users/tester/Downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.folder(), S(c.path));
    }
    // Asking for a folder must leave it on disk, not just return its path, so a caller can write
    // into it straight away.
    EXPECT_TRUE(fs::is_directory(root_.host("/Users/tester/Library/Caches")));
    EXPECT_TRUE(fs::is_directory(root_.host("/private/var/folders/tester/T/TemporaryItems")));
    // The permissions add up to 0755: full access for the owner, and read and search for group and
    // others.
    EXPECT_EQ(fs::status(root_.host("/Users/tester/Music")).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    // The desktop has no place in the local domain, and such a pair gives an empty path and not
    // the user's desktop.
    EXPECT_TRUE(Io::GetSpecialFolder(mac::FolderDomain::Local, mac::kDesktopFolderType).IsEmpty());
}

TEST_F(IoQuery, TheLogsFolderOfRootIsTheLocalOne) {
    ::setenv("RS_SIM_UID", "0", 1);
    // User id 0 in RS_SIM_UID stands for root, whose logs go to "/Library/Logs" and not below its
    // home folder "/var/root". The variable is removed at the end, since it would otherwise stay
    // set for later tests in the same process.
    EXPECT_EQ(Io::GetLogsFolder(), S("/Library/Logs"));
    EXPECT_EQ(Io::GetHomeFolder(), S("/var/root"));
    ::unsetenv("RS_SIM_UID");
}

TEST(IoQueryWithoutRoot, NothingIsMadeWhenTheRootIsMissing) {
    // This test uses no fixture, because a TempRoot would supply the very root that has to be
    // missing. The process id in the name keeps test runs going on at the same time apart.
    const fs::path missing = fs::temp_directory_path() / ("rs-no-root-" + std::to_string(::getpid()));
    mac::PlatformRoot::setPath(missing);
    // Asking for this folder would normally make it. Without a root the getter must return an
    // empty path and must not make the root on the way.
    EXPECT_TRUE(Io::GetCachesFolder().IsEmpty());
    EXPECT_FALSE(Io::CreateDirectory(S("/Library/Caches/x")));
    Io::File::WriteAllBytes(S("/file"), QelTest::Bytes({1}), false);
    // One check covers the three calls above, since anything they made would lie below this path.
    EXPECT_FALSE(fs::exists(missing));
    // The root path is shared by the whole process, so it is cleared before other tests run.
    mac::PlatformRoot::setPath({});
}

} // namespace
