// The helper's copies, its copy command and its unpacking, run in this process on a root of their own: from a
// source with the modes a FAT key shows (folders 0777, files 0666) nothing they make is reachable by another user
// before it is whole, the final modes are as they were, a folder merged into is closed while the copy goes in,
// and an existing file is replaced, never written into. With a second user where the tests run as root.

#include "HelperCommands.h"
#include "HelperFileOps.h"

#include "mac/ClosedCopy.h"
#include "world/Files.h"

#include "support/CopySteps.h"
#include "support/OtherUser.h"
#include "support/TempRoot.h"
#include "support/WrittenItems.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mac::Value;

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class HelperClosedCopyTest : public ::testing::Test {
protected:
    // The set-up media with the modes a FAT key shows.
    void SetUp() override {
        root_.writeFile("/Volumes/Key/Media/Rurarud.exe", "program");
        root_.writeFile("/Volumes/Key/Media/Settings/Settings.xml", "<Settings/>");
        root_.writeFile("/Volumes/Key/Media/Settings/Deep/note.txt", "note");
        fs::create_symlink("Rurarud.exe", root_.host("/Volumes/Key/Media/alias"));
        testsupport::OpenToEveryone(root_.host("/Volumes/Key/Media"));
        for (const char* file : {"Rurarud.exe", "Settings/Settings.xml", "Settings/Deep/note.txt"})
            ::chmod(root_.host(std::string("/Volumes/Key/Media/") + file).c_str(), 0666);
        fs::create_directories(root_.host("/private/tmp/Cache"));
        ::chmod(root_.host("/private/tmp/Cache").c_str(), 0777);
    }
    // Runs the step while each step of the copies is watched: the items below top another user could reach.
    std::vector<std::string> watched(const std::string& top, const std::function<void()>& step, int* steps) {
        std::vector<std::string> reachable;
        const testsupport::CopySteps observe([&](int, const std::string&) {
            ++*steps;
            for (const std::string& item : testsupport::ReachableByOthers(root_.host(top)))
                reachable.push_back(item);
        });
        step();
        return reachable;
    }

    const testsupport::ScopedUmask usualMask_;
    testsupport::TempRoot root_;
};

TEST_F(HelperClosedCopyTest, CopiesAreClosedUntilWholeAndKeepTheirFinalModes) {
    const std::string settings = "/private/tmp/Cache/Settings";
    const std::string program = "/private/tmp/Cache/Rurarud.exe";
    const struct {
        const char* name;
        std::string top;
        std::function<std::string()> copy; // what failed
        mode_t topMode;                    // the copied item's own final mode
        mode_t fileMode;                   // the files' inside it
    } cases[] = {
        {"cp -R of a folder", settings,
         [&] {
             return helper::runCopyTool({"-R", "/Volumes/Key/Media/Settings", settings}, {}).standardError;
         },
         0777, 0666},
        {"cp of a file", program,
         [&] {
             return helper::runCopyTool({"/Volumes/Key/Media/Rurarud.exe", program}, {}).standardError;
         },
         0666, 0},
        {"the copy command with a mode for a folder", settings,
         [&] {
             const Value answer = helper::copyPath({"/Volumes/Key/Media/Settings", settings, true, 700});
             return answer["Result"].asBool() ? std::string() : answer["Error"].asString() + " failed";
         },
         0700, 0666},
        {"the copy command with a mode for a file", program,
         [&] {
             const Value answer = helper::copyPath({"/Volumes/Key/Media/Rurarud.exe", program, true, 700});
             return answer["Result"].asBool() ? std::string() : answer["Error"].asString() + " failed";
         },
         0700, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_.host(c.top));
        int steps = 0;
        std::string failed;
        EXPECT_EQ(watched(
                      c.top, [&] { failed = c.copy(); }, &steps),
                  std::vector<std::string>{});
        EXPECT_EQ(failed, "");
        EXPECT_GE(steps, 2);
        EXPECT_EQ(modeOf(root_.host(c.top)), c.topMode);
        if (c.fileMode) {
            EXPECT_EQ(modeOf(root_.host(c.top + "/Deep")), 0777u);
            EXPECT_EQ(modeOf(root_.host(c.top + "/Deep/note.txt")), c.fileMode);
            EXPECT_EQ(root_.readFile(c.top + "/Deep/note.txt"), "note");
        } else {
            EXPECT_EQ(root_.readFile(c.top), "program");
        }
    }
}

// cp -fR into a folder that is there: closed while the copy goes in, its own mode again after; a file that is
// there is replaced by a new one (another inode) that keeps the old one's mode.
TEST_F(HelperClosedCopyTest, AFolderMergedIntoIsClosedAndAnExistingFileIsReplaced) {
    const std::string settings = "/private/tmp/Cache/Settings";
    root_.writeFile(settings + "/Settings.xml", "old");
    ::chmod(root_.host(settings + "/Settings.xml").c_str(), 0640);
    ::chmod(root_.host(settings).c_str(), 0777);
    const ino_t before = inodeOf(root_.host(settings + "/Settings.xml"));
    std::vector<mode_t> folderModes;
    {
        const testsupport::CopySteps observe(
            [&](int, const std::string&) { folderModes.push_back(modeOf(root_.host(settings))); });
        EXPECT_EQ(helper::runCopyTool({"-fR", "/Volumes/Key/Media/Settings/", "/private/tmp/Cache/"}, {}).standardError,
                  "");
    }
    ASSERT_FALSE(folderModes.empty());
    for (const mode_t mode : folderModes)
        EXPECT_EQ(mode, 0700u);
    EXPECT_EQ(modeOf(root_.host(settings)), 0777u);
    EXPECT_EQ(root_.readFile(settings + "/Settings.xml"), "<Settings/>");
    EXPECT_NE(inodeOf(root_.host(settings + "/Settings.xml")), before);
    EXPECT_EQ(modeOf(root_.host(settings + "/Settings.xml")), 0640u);
    EXPECT_EQ(root_.readFile(settings + "/Deep/note.txt"), "note");
}

// The folders an archive makes stay closed until everything is unpacked, then take their usual 0755.
TEST_F(HelperClosedCopyTest, UnpackedFoldersAreClosedUntilTheArchiveIsUnpacked) {
    root_.writeFile("/private/tmp/Product.zip",
                    sim::makeStoredZip(Value::dictionary(
                        {{"App.app/Contents/MacOS/Tool", "tool"}, {"App.app/Contents/Info.plist", "info"}})));
    fs::create_directories(root_.host("/private/tmp/Unpack"));
    int steps = 0;
    helper::ToolResult result;
    const auto reachable = watched(
        "/private/tmp/Unpack/App.app",
        [&] {
            result = helper::runUnzipTool({"-q", "/private/tmp/Product.zip", "-d", "/private/tmp/Unpack"}, {});
        },
        &steps);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_GE(steps, 4);
    EXPECT_EQ(reachable, std::vector<std::string>{});
    for (const char* folder : {"App.app", "App.app/Contents", "App.app/Contents/MacOS"})
        EXPECT_EQ(modeOf(root_.host(std::string("/private/tmp/Unpack/") + folder)), 0755u) << folder;
    EXPECT_EQ(root_.readFile("/private/tmp/Unpack/App.app/Contents/MacOS/Tool"), "tool");
}

// Another local user: it holds open for writing a file of the user's that was open to everyone, and makes its
// own file and folder in an open folder. The helper's cp -f replaces the user's file, so what the other user
// writes afterwards never reaches it, and neither writes into nor merges with the other user's own items.
TEST_F(HelperClosedCopyTest, AnotherUsersOpenFileOrPlantedItemsAreNeverWrittenInto) {
    const std::string why = testsupport::whyNoOtherUser();
    if (!why.empty())
        GTEST_SKIP() << "Not checked: " << why;
    // Another user reaches the cache folder by name: the folders above the root let others pass, and the root's
    // own folders are opened for passing.
    for (fs::path above = root_.path().parent_path(); above != above.parent_path(); above = above.parent_path())
        if ((modeOf(above) & S_IXOTH) == 0)
            GTEST_SKIP() << "Not checked: another user cannot pass " << above;
    for (fs::path folder = root_.host("/private/tmp"); folder != root_.path().parent_path();
         folder = folder.parent_path())
        fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    const fs::path cache = root_.host("/private/tmp/Cache");
    root_.writeFile("/private/tmp/Cache/Rurarud.exe", "earlier copy");
    ::chmod((cache / "Rurarud.exe").c_str(), 0666);

    testsupport::OtherUserScript holder(
        R"(exec 3<>"$1" || exit 1
mkdir "$2" && : > "$2/theirs" && echo theirs > "$3" || exit 1
echo ready
read _
printf EVIL >&3
echo done)",
        {(cache / "Rurarud.exe").string(), (cache / "Settings").string(), (cache / "Settings.xml").string()});
    ASSERT_EQ(holder.readLine(), "ready");

    EXPECT_EQ(helper::runCopyTool({"-f", "/Volumes/Key/Media/Rurarud.exe", "/private/tmp/Cache/Rurarud.exe"}, {})
                  .standardError,
              "");
    const helper::ToolResult merged =
        helper::runCopyTool({"-fR", "/Volumes/Key/Media/Settings", "/private/tmp/Cache/"}, {});
    EXPECT_NE(merged.standardError.find("belongs to another user"), std::string::npos) << merged.standardError;
    const helper::ToolResult over =
        helper::runCopyTool({"-f", "/Volumes/Key/Media/Settings/Settings.xml", "/private/tmp/Cache/Settings.xml"}, {});
    EXPECT_NE(over.standardError.find("belongs to another user"), std::string::npos) << over.standardError;

    holder.writeLine("go");
    EXPECT_EQ(holder.readLine(), "done");
    EXPECT_EQ(root_.readFile("/private/tmp/Cache/Rurarud.exe"), "program");
    EXPECT_EQ(root_.readFile("/private/tmp/Cache/Settings.xml"), "theirs\n");
    std::vector<std::string> inTheirFolder;
    for (const auto& entry : fs::directory_iterator(cache / "Settings"))
        inTheirFolder.push_back(entry.path().filename().string());
    EXPECT_EQ(inTheirFolder, std::vector<std::string>{"theirs"});
}

} // namespace
