// The Finder locked flag on one item and on a folder tree.

#include "platform/util/LockedFlag.h"

#include "mac/CatalogInfo.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class LockedFlagTest : public ::testing::Test {
protected:
    // Missing flags and a clear locked bit both give false, so EXPECT_FALSE(locked(path)) also
    // holds for an item that carries no flags at all.
    bool locked(const std::string& macPath) {
        auto flags = mac::readNodeFlags(macPath);
        return flags && (*flags & mac::kNodeLockedMask) != 0;
    }
    testsupport::TempRoot root;
    const std::string folder = "/Applications/Tarvolk Rurarud.app";
};

TEST_F(LockedFlagTest, RecursiveUnlockClearsEveryItem) {
    const std::string items[] = {folder + "/Contents/Info.plist", folder + "/Contents/MacOS/Lantrove",
                                 folder + "/Contents/Resources/lcid/1033/strings.xml"};
    for (const auto& item : items)
        root.writeFile(item, "x");
    // The lock has to succeed first, or the checks after the unlock would pass on items that were
    // never locked.
    ASSERT_TRUE(SetLockedFlagRecursively(folder, true));
    EXPECT_TRUE(locked(folder));
    // No call names this folder. It exists only as a parent of strings.xml, so its flag shows that
    // the walk marks folders between the top and the files.
    EXPECT_TRUE(locked(folder + "/Contents/Resources/lcid"));
    for (const auto& item : items)
        EXPECT_TRUE(locked(item)) << item;

    ASSERT_TRUE(SetLockedFlagRecursively(folder, false));
    EXPECT_FALSE(locked(folder));
    for (const auto& item : items)
        EXPECT_FALSE(locked(item)) << item;
}

TEST_F(LockedFlagTest, KeepsOtherBitsAndHandlesSingleFiles) {
    const std::string file = folder + "/Contents/Info.plist";
    root.writeFile(file, "x");
    // The attribute holds the flags as text. Starting from 6, locking sets the lowest bit and
    // gives 7, and unlocking must bring back 6, not 0 or a removed attribute.
    ASSERT_EQ(setxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, "6", 1, 0), 0);
    ASSERT_TRUE(SetLockedFlagRecursively(file, true));
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(7));
    ASSERT_TRUE(SetLockedFlag(file, false));
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(6));
}

TEST_F(LockedFlagTest, MissingPathsAndPathsLeavingTheRootFail) {
    EXPECT_FALSE(SetLockedFlagRecursively("/Applications/Missing.app", false));
    EXPECT_FALSE(SetLockedFlag("/Applications/Missing.app", true));
    EXPECT_FALSE(SetLockedFlag("/../outside", true));
    EXPECT_FALSE(SetLockedFlag("relative/path", true));

    // A link inside the root that points at a host file outside it is refused, and the host file stays
    // untouched.
    fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside.txt");
    std::ofstream(outside) << "host";
    root.writeFile(folder + "/Contents/Info.plist", "x");
    fs::create_symlink(outside, root.host(folder + "/Contents/link"));
    EXPECT_FALSE(SetLockedFlag(folder + "/Contents/link", true));
    // The folder itself lies inside the root, but the walk meets the link, and that one refusal
    // makes the whole call return false.
    EXPECT_FALSE(SetLockedFlagRecursively(folder, true));
    char buffer[8];
    EXPECT_LT(getxattr(outside.c_str(), mac::kNodeFlagsAttribute, buffer, sizeof buffer), 0);
    // The file sits beside the temporary root, not in it, so the test removes it by hand.
    fs::remove(outside);
}

} // namespace
