// Copies made closed: from a source with the modes a FAT key shows (folders 0777, files 0666), nothing the copy
// makes can be reached by another user before it is whole, the items then take their final modes, and an item
// found at the destination is never written into. With a second user where the tests run as root.

#include "mac/ClosedCopy.h"
#include "mac/ConfinedTree.h"
#include "mac/FileManager.h"

#include "support/CopySteps.h"
#include "support/OtherUser.h"
#include "support/TempRoot.h"
#include "support/WrittenItems.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A scratch folder that others may pass through (0711), as the folders above an install are: another user
// reaches what is inside by name.
class PassableFolder {
public:
    PassableFolder() {
        char pattern[] = "/tmp/closed-copy-XXXXXX";
        path_ = ::mkdtemp(pattern);
        ::chmod(path_.c_str(), 0711);
    }
    ~PassableFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The set-up media's items with the modes a FAT key shows, and a link.
void makeOpenTree(const fs::path& key) {
    fs::create_directories(key / "Settings" / "Deep");
    write(key / "Rurarud.exe", "program", 0666);
    write(key / "Settings" / "Settings.xml", "<Settings/>", 0666);
    write(key / "Settings" / "Deep" / "note.txt", "note", 0666);
    fs::create_symlink("Rurarud.exe", key / "alias");
    for (const fs::path& folder : {key, key / "Settings", key / "Settings" / "Deep"})
        ::chmod(folder.c_str(), 0777);
}

// Every item below and including the top, links left out.
std::vector<std::string> itemsOf(const fs::path& top) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(top, ec)))
        return out;
    out.push_back(top.string());
    if (fs::is_directory(fs::symlink_status(top, ec)))
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
            if (!it->is_symlink(ec))
                out.push_back(it->path().string());
    return out;
}

bool copyBetween(const fs::path& fromFolder, const std::string& name, const fs::path& toFolder,
                 const std::string& toName, mac::CopiedModes modes, std::string* why) {
    mac::FileDescriptor from(::open(fromFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    mac::FileDescriptor to(::open(toFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return mac::copyClosedAt(from.get(), name, to.get(), toName, modes, why);
}

TEST(ClosedCopy, NothingIsReachableByOthersUntilWholeThenTheItemsTakeTheirFinalModes) {
    const testsupport::ScopedUmask usualMask;
    const struct {
        const char* name;
        const char* item; // of the key
        mac::CopiedModes modes;
        mode_t folderMode, fileMode;
    } cases[] = {
        {"a folder with the source's modes", "Settings", mac::CopiedModes::Source, 0777, 0666},
        {"a folder closed for an install", "Settings", mac::CopiedModes::OwnerOnly, 0700, 0600},
        {"a file with the source's modes", "Rurarud.exe", mac::CopiedModes::Source, 0, 0666},
        {"a file closed for an install", "Rurarud.exe", mac::CopiedModes::OwnerOnly, 0, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassableFolder area;
        makeOpenTree(area.path() / "key");
        fs::create_directory(area.path() / "Cache");
        ::chmod((area.path() / "Cache").c_str(), 0777);
        const fs::path top = area.path() / "Cache" / c.item;
        int steps = 0;
        std::vector<std::string> reachable;
        {
            const testsupport::CopySteps observe([&](int, const std::string&) {
                ++steps;
                for (const std::string& item : testsupport::ReachableByOthers(top))
                    reachable.push_back(item + " " + std::to_string(steps));
            });
            std::string why;
            ASSERT_TRUE(copyBetween(area.path() / "key", c.item, area.path() / "Cache", c.item, c.modes, &why)) << why;
        }
        EXPECT_GE(steps, 2);
        EXPECT_EQ(reachable, std::vector<std::string>{}) << "reachable by others during the copy";
        if (c.folderMode) {
            EXPECT_EQ(modeOf(top), c.folderMode);
            EXPECT_EQ(modeOf(top / "Deep"), c.folderMode);
            EXPECT_EQ(modeOf(top / "Settings.xml"), c.fileMode);
            EXPECT_EQ(modeOf(top / "Deep" / "note.txt"), c.fileMode);
            EXPECT_EQ(read(top / "Deep" / "note.txt"), "note");
        } else {
            EXPECT_EQ(modeOf(top), c.fileMode);
            EXPECT_EQ(read(top), "program");
        }
    }
}

TEST(ClosedCopy, AnItemFoundAtTheDestinationIsNeverWrittenInto) {
    const struct {
        const char* name;
        void (*plant)(const fs::path& at, const fs::path& victim);
    } cases[] = {
        {"a file", [](const fs::path& at, const fs::path&) { write(at, "theirs", 0666); }},
        {"a folder",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
         }},
        {"a link to a file", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PassableFolder area;
        makeOpenTree(area.path() / "key");
        fs::create_directory(area.path() / "Cache");
        write(area.path() / "victim", "theirs", 0666);
        const fs::path at = area.path() / "Cache" / "Rurarud.exe";
        c.plant(at, area.path() / "victim");
        // Another user's, where the tests can make one.
        if (::geteuid() == 0)
            ::lchown(at.c_str(), testsupport::kOtherUserId, testsupport::kOtherUserId);
        for (const char* item : {"Rurarud.exe", "Settings"}) {
            std::string why;
            EXPECT_FALSE(copyBetween(area.path() / "key", item, area.path() / "Cache", "Rurarud.exe",
                                     mac::CopiedModes::OwnerOnly, &why))
                << item;
            EXPECT_FALSE(why.empty());
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "what was there stays";
        EXPECT_EQ(read(area.path() / "victim"), "theirs");
        if (fs::is_regular_file(fs::symlink_status(at)))
            EXPECT_EQ(read(at), "theirs");
        if (fs::is_directory(fs::symlink_status(at)))
            EXPECT_TRUE(fs::is_empty(at));
    }
}

// The Mac layer's copy is the closed one: an install's copy stays closed, others keep the source's modes, and a
// copy that fails leaves nothing.
TEST(ClosedCopy, TheFileManagersCopyIsMadeClosed) {
    const testsupport::ScopedUmask usualMask;
    testsupport::TempRoot root;
    makeOpenTree(root.host("/Volumes/Tarvolk/Media"));
    fs::create_directories(root.host("/private/tmp/Cache"));
    int steps = 0;
    std::vector<std::string> reachable;
    const testsupport::CopySteps observe([&](int, const std::string&) {
        ++steps;
        for (const std::string& item : testsupport::ReachableByOthers(root.host("/private/tmp/Cache/Settings")))
            reachable.push_back(item);
    });
    ASSERT_TRUE(mac::FileManager::copyItem("/Volumes/Tarvolk/Media/Settings", "/private/tmp/Cache", "Settings",
                                           mac::CopiedModes::OwnerOnly));
    EXPECT_GT(steps, 0);
    EXPECT_EQ(reachable, std::vector<std::string>{});
    EXPECT_EQ(modeOf(root.host("/private/tmp/Cache/Settings")), 0700u);
    EXPECT_EQ(modeOf(root.host("/private/tmp/Cache/Settings/Settings.xml")), 0600u);
    // Through a link inside the root to the item, as before; the source's modes by default.
    ASSERT_TRUE(mac::FileManager::copyItem("/Volumes/Tarvolk/Media/alias", "/private/tmp/Cache", "Rurarud.exe"));
    EXPECT_EQ(root.readFile("/private/tmp/Cache/Rurarud.exe"), "program");
    EXPECT_EQ(modeOf(root.host("/private/tmp/Cache/Rurarud.exe")), 0666u);

    // A pipe deep inside fails the copy, and nothing of it stays.
    ASSERT_EQ(::mkfifo(root.host("/Volumes/Tarvolk/Media/Settings/Deep/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(mac::FileManager::copyItem("/Volumes/Tarvolk/Media/Settings", "/private/tmp/Cache", "Other"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.host("/private/tmp/Cache/Other"))));
}

// Another local user tries, at every step of the copy, to open each item made so far for writing and to plant a
// file in each folder: nothing succeeds, neither during the copy nor after an install's copy.
TEST(ClosedCopy, AnotherUserCanNeitherWriteNorPlantWhileTheCopyIsMade) {
    const std::string why = testsupport::whyNoOtherUser();
    if (!why.empty())
        GTEST_SKIP() << "Not checked: " << why;
    const testsupport::ScopedUmask usualMask;
    PassableFolder area;
    makeOpenTree(area.path() / "key");
    fs::create_directory(area.path() / "Cache");
    ::chmod((area.path() / "Cache").c_str(), 0777);
    // The other user can write to the media's own items: the check below would see it.
    ASSERT_EQ(testsupport::runAsOtherUser(testsupport::kTryToWriteScript, {(area.path() / "key/Rurarud.exe").string()}),
              "wrote " + (area.path() / "key/Rurarud.exe").string() + "\n");

    for (const char* item : {"Settings", "Rurarud.exe"}) {
        SCOPED_TRACE(item);
        const fs::path top = area.path() / "Cache" / item;
        std::string managed;
        int steps = 0;
        {
            const testsupport::CopySteps observe([&](int, const std::string&) {
                ++steps;
                managed += testsupport::runAsOtherUser(testsupport::kTryToWriteScript, itemsOf(top));
            });
            std::string reason;
            ASSERT_TRUE(copyBetween(area.path() / "key", item, area.path() / "Cache", item, mac::CopiedModes::OwnerOnly,
                                    &reason))
                << reason;
        }
        EXPECT_GE(steps, 2);
        managed += testsupport::runAsOtherUser(testsupport::kTryToWriteScript, itemsOf(top));
        EXPECT_EQ(managed, "");
    }
}

} // namespace
