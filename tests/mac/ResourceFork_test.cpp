/*
 * Checks the life of a resource fork: createResourceFile makes a file with an empty one,
 * ResourceFile::open takes the reference it hands back, add collects resources in memory, and
 * close writes them for readResourceFork to see. A type and ID can be used once per fork. The fork
 * belongs to the item, not to its path, so another file put at the same path does not inherit it.
 */
#include "mac/ResourceFork.h"

#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

// The array of 5 takes a literal of exactly four characters and its closing NUL; another length
// does not compile.
mac::Resource resource(const char (&type)[5], int16_t id, mac::Data data) {
    return mac::Resource{mac::fourCharCode(type), id, std::nullopt, std::move(data)};
}

TEST(ResourceFork, ANewFileStartsWithAnEmptyForkThatTakesResourcesOnce) {
    testsupport::TempRoot root;
    mac::FileReference made;
    ASSERT_EQ(mac::createResourceFile("/Library", "alias", mac::FinderInfo{}, &made), mac::kNoErr);
    EXPECT_EQ(made.path(), "/Library/alias");
    EXPECT_EQ(mac::readResourceFork("/Library/alias"), std::vector<mac::Resource>{});

    auto file = mac::ResourceFile::open(made, true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->add(resource("alis", 0, {1, 2})), mac::kNoErr);
    EXPECT_EQ(file->add(resource("alis", 0, {3})), mac::kResAddErr) << "type and ID taken";
    mac::Resource named = resource("icns", -16455, {4});
    named.name = "icon";
    EXPECT_EQ(file->add(named), mac::kNoErr);
    EXPECT_EQ(mac::readResourceFork("/Library/alias")->size(), 0u) << "saved when closed";
    EXPECT_EQ(file->close(), mac::kNoErr);
    // The resources come back in the order they were added, with the name and the negative ID
    // kept, and without the refused {3}.
    EXPECT_EQ(mac::readResourceFork("/Library/alias"),
              (std::vector<mac::Resource>{resource("alis", 0, {1, 2}), named}));

    auto readOnly = mac::ResourceFile::open(made, false);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(readOnly->resources().size(), 2u);
    // A fork opened for reading gives the same error as a taken ID, so the status alone does not
    // tell the two apart.
    EXPECT_EQ(readOnly->add(resource("STR ", 1, {})), mac::kResAddErr);
}

TEST(ResourceFork, ItemsWithoutAForkCannotBeOpenedAndANewItemDropsAStaleFork) {
    testsupport::TempRoot root;
    root.writeFile("/Library/plain", "x");
    mac::OSStatus status = mac::kNoErr;
    EXPECT_FALSE(mac::ResourceFile::open(*mac::FileReference::forPath("/Library/plain"), true, &status));
    EXPECT_EQ(status, mac::kResFileNotOpenErr);
    // The status pointer may be left out; a reference to nothing is refused as well.
    EXPECT_FALSE(mac::ResourceFile::open(mac::FileReference{}, true));

    mac::FileReference made;
    ASSERT_EQ(mac::createResourceFile("/Library", "alias", mac::FinderInfo{}, &made), mac::kNoErr);
    auto file = mac::ResourceFile::open(made, true);
    ASSERT_EQ(file->add(resource("alis", 0, {9})), mac::kNoErr);
    ASSERT_EQ(file->close(), mac::kNoErr);
    // Removed through the host's file system, not the mac functions, so the old fork must be
    // recognized as stale later, when the path is read or used again.
    std::filesystem::remove(root.host("/Library/alias"));
    root.writeFile("/Library/alias", "someone else's");
    EXPECT_FALSE(mac::readResourceFork("/Library/alias")) << "the fork went with the removed item";
    std::filesystem::remove(root.host("/Library/alias"));
    ASSERT_EQ(mac::createResourceFile("/Library", "alias", mac::FinderInfo{}, &made), mac::kNoErr);
    EXPECT_EQ(mac::readResourceFork("/Library/alias"), std::vector<mac::Resource>{});
    // The name is taken by the file just made, and the output reference is optional.
    EXPECT_EQ(mac::createResourceFile("/Library", "alias", mac::FinderInfo{}), mac::kDuplicateNameErr);
}

} // namespace
