#include "mac/CatalogInfo.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {

TEST(CatalogInfo, NodeFlagsLiveInTheItemsExtendedAttribute) {
    testsupport::TempRoot root;
    const std::string file = "/Library/flags.txt";
    root.writeFile(file, "x");
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(0));
    ASSERT_TRUE(mac::writeNodeFlags(file, 0x1005));
    char text[16] = {};
    ASSERT_EQ(getxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, text, sizeof text), 4);
    EXPECT_STREQ(text, "4101");
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(0x1005));
    // No flags, no attribute.
    ASSERT_TRUE(mac::writeNodeFlags(file, 0));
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
    ASSERT_EQ(setxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, "1x", 2, 0), 0);
    EXPECT_EQ(mac::readNodeFlags(file), std::nullopt);
}

} // namespace
