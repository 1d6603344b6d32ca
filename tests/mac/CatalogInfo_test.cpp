/*
 * Checks how node flags and Finder information are kept in extended attributes, and how new files
 * are created with them. Values go in through the mac functions and are compared with the raw
 * attribute on the host file, or the other way round, so the stored form is fixed as well as the
 * round trip. An absent attribute reads as zero, while a malformed one or an item that can't be
 * reached gives no value. Each test lays out its own root, and root.host turns a path inside it
 * into the real one.
 */
#include "mac/CatalogInfo.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/xattr.h>

#include <filesystem>

namespace {

TEST(CatalogInfo, NodeFlagsLiveInTheItemsExtendedAttribute) {
    testsupport::TempRoot root;
    const std::string file = "/Library/flags.txt";
    root.writeFile(file, "x");
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(0));
    ASSERT_TRUE(mac::writeNodeFlags(file, 0x1005));
    char text[16] = {};
    // The flags are stored as decimal text without a terminator: 0x1005 is 4096 + 5, so the four
    // bytes "4101". The zeroed buffer ends the string for the comparison below.
    ASSERT_EQ(getxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, text, sizeof text), 4);
    EXPECT_STREQ(text, "4101");
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(0x1005));
    // No flags, no attribute.
    ASSERT_TRUE(mac::writeNodeFlags(file, 0));
    // Writing 0 removes the attribute, so getxattr fails with a negative result.
    EXPECT_LT(getxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, text, sizeof text), 0);
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(0));
}

TEST(CatalogInfo, MissingItemsAndUnreadableFlagsGiveNothing) {
    testsupport::TempRoot root;
    EXPECT_EQ(mac::readNodeFlags("/Library/missing"), std::nullopt);
    EXPECT_FALSE(mac::writeNodeFlags("/Library/missing", 1));
    EXPECT_EQ(mac::readNodeFlags("/../outside"), std::nullopt);
    const std::string file = "/Library/garbled";
    root.writeFile(file, "x");
    // A number followed by something else is refused whole and not read as 1.
    ASSERT_EQ(setxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, "1x", 2, 0), 0);
    EXPECT_EQ(mac::readNodeFlags(file), std::nullopt);
}

TEST(CatalogInfo, FinderInformationIsKeptAsTheFindersThirtyTwoBytes) {
    testsupport::TempRoot root;
    const std::string file = "/Library/alias";
    root.writeFile(file, "");
    EXPECT_EQ(mac::readFinderInfo(file), mac::FinderInfo{}) << "absent means all zero";
    mac::FinderInfo info;
    info.fileType = mac::fourCharCode("hdsk");
    info.fileCreator = mac::fourCharCode("MACS");
    info.finderFlags = 0x8400;
    info.locationV = -2;
    ASSERT_TRUE(mac::writeFinderInfo(file, info));
    // Larger than the 32 bytes expected, so a longer attribute would make the call fail instead of
    // being cut to fit.
    unsigned char bytes[40] = {};
    ASSERT_EQ(getxattr(root.host(file).c_str(), mac::kFinderInfoAttribute, bytes, sizeof bytes), 32);
    // Fields are big-endian whatever the host: flags 0x8400 become 84 00, and the vertical
    // position -2 becomes FF FE.
    const unsigned char expected[16] = {'h', 'd', 's', 'k', 'M', 'A', 'C', 'S', 0x84, 0x00, 0xFF, 0xFE, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(mac::readFinderInfo(file), info);
    // Five bytes are neither padded nor read as absent; the result is no value.
    ASSERT_EQ(setxattr(root.host(file).c_str(), mac::kFinderInfoAttribute, "short", 5, 0), 0);
    EXPECT_EQ(mac::readFinderInfo(file), std::nullopt);
    EXPECT_FALSE(mac::writeFinderInfo("/Library/missing", info));
}

TEST(CatalogInfo, CreatingAFileNeverTakesOverAnItemOrLeavesTheFolder) {
    testsupport::TempRoot root;
    mac::FinderInfo info;
    info.finderFlags = mac::kFinderIsAlias;
    std::string made;
    ASSERT_EQ(mac::createFile("/Library", "new", info, &made), mac::kNoErr);
    EXPECT_EQ(made, "/Library/new");
    EXPECT_EQ(mac::readFinderInfo(made), info);

    // A check that follows links would find nothing at this name, yet the link itself takes it and
    // has to count as a duplicate.
    std::filesystem::create_symlink("/nonexistent-target", root.host("/Library/dangling"));
    // The 256-character name is one past the usual limit of 255. A bad name and a missing folder
    // give different errors.
    struct Case {
        const char* folder;
        std::string name;
        mac::OSStatus status;
    } cases[] = {
        {"/Library", "new", mac::kDuplicateNameErr},
        {"/Library", "dangling", mac::kDuplicateNameErr},
        {"/Library", "", mac::kBadNameErr},
        {"/Library", "..", mac::kBadNameErr},
        {"/Library", "a/b", mac::kBadNameErr},
        {"/Library", std::string(256, 'x'), mac::kBadNameErr},
        {"/Library/Nowhere", "x", mac::kDirNotFoundErr},
        {"/../outside", "x", mac::kDirNotFoundErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mac::createFile(c.folder, c.name, info), c.status);
    }
    // The refused call must not have created the link's target either.
    EXPECT_FALSE(std::filesystem::exists(root.host("/nonexistent-target")));
    EXPECT_EQ(mac::readFinderInfo("/Library/new"), info);
}

} // namespace
