// The file flags stand-in: flags kept with the item, what a FAT volume of the world keeps, and refusals.

#include "mac/FileFlags.h"

#include "mac/RemovableMedia.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

// Sets flags on files of a FAT volume, an HFS volume and an ordinary folder, then checks both the
// returned errno value and what reads back. Mounted media are shared static state, so the fixture
// clears them before mounting its two volumes and again afterwards. Apart from their names, the
// two volumes differ only in FilesystemName.
class FileFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::RemovableMedia::reset();
        mac::RemovableMedia::mount(
            "FAT",
            mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "USB"}, {"FilesystemName", "MS-DOS FAT32"}}));
        mac::RemovableMedia::mount(
            "HFS", mac::Value::dictionary(
                       {{"Removable", true}, {"BusProtocol", "USB"}, {"FilesystemName", "Mac OS Extended"}}));
        for (const char* path : {"/Volumes/FAT/a", "/Volumes/HFS/a", "/private/tmp/a"})
            root_.writeFile(path, "a");
    }
    void TearDown() override { mac::RemovableMedia::reset(); }

    testsupport::TempRoot root_;
};

TEST_F(FileFlagsTest, FlagsAreKeptWithTheItemAsTheVolumeAllows) {
    constexpr std::uint32_t kNoDump = 0x1;
    struct Case {
        const char* path;
        std::uint32_t flags;
        int error;
        std::optional<std::uint32_t> after;
    };
    // The order matters, because the FAT rows share one file. There kNoDump is refused with EINVAL
    // and the flags set by the row before stay; the 0 row then clears them, which reads back as 0
    // and not as nullopt. On the HFS volume the same bit is kept.
    const Case cases[] = {
        {"/Volumes/FAT/a", mac::kUserHiddenFlag, 0, mac::kUserHiddenFlag},
        {"/Volumes/FAT/a", mac::kUserHiddenFlag | mac::kSystemArchivedFlag, 0,
         mac::kUserHiddenFlag | mac::kSystemArchivedFlag},
        {"/Volumes/FAT/a", kNoDump, EINVAL, mac::kUserHiddenFlag | mac::kSystemArchivedFlag},
        {"/Volumes/FAT/a", 0, 0, 0u},
        {"/Volumes/HFS/a", kNoDump | mac::kUserHiddenFlag, 0, kNoDump | mac::kUserHiddenFlag},
        {"/private/tmp/a", mac::kUserHiddenFlag, 0, mac::kUserHiddenFlag},
        {"/Volumes/FAT/missing", mac::kUserHiddenFlag, ENOENT, std::nullopt},
        {"/../outside", mac::kUserHiddenFlag, ENOENT, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.flags));
        EXPECT_EQ(mac::changeFileFlags(c.path, c.flags), c.error);
        // Checked after refusals too: a path with no item has no flags to read, so it gives
        // nullopt.
        EXPECT_EQ(mac::readFileFlags(c.path), c.after);
    }
    EXPECT_TRUE(mac::isOnFATVolume("/Volumes/FAT/a"));
    EXPECT_FALSE(mac::isOnFATVolume("/Volumes/HFS/a"));
    EXPECT_FALSE(mac::isOnFATVolume("/private/tmp/a"));
}

} // namespace
