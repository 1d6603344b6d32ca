// The headless Setup's strings file from the main bundle: read, and refused unread past the size of a
// string table.

#include "setup/headless/PlistResourceLoader.h"

#include "mac/Value.h"
#include "platform/xml/ResourceReaders.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A strings file of exactly size bytes, as someone who can write the bundle would make it: one string,
// and a padding key to fill it.
std::string paddedStringsFile(std::uintmax_t size) {
    const std::string head = mac::serializePlist(mac::Value::dictionary({
        {"Locale", "en_US"},
        {"Strings", mac::Value::dictionary({{"10091", "Hello"}})},
    }));
    const std::string close = "</plist>";
    const std::size_t at = head.rfind(close);
    const std::string before = head.substr(0, at) + "<!--";
    const std::string after = "-->" + head.substr(at);
    return before + std::string(static_cast<std::size_t>(size) - before.size() - after.size(), 'x') + after;
}

TEST(PlistResourceLoader, AStringsFileLargerThanAStringTableIsRefusedUnread) {
    testsupport::TempRoot root;
    const std::string path = "/Volumes/Tarvolk/Setup.app/Contents/Resources/lcid/1033/SetupStrings.plist";
    const std::uintmax_t bound = kMaximumStringTableBytes;
    const struct {
        const char* name;
        std::uintmax_t size;
        bool read;
    } cases[] = {
        {"20 MB", std::uintmax_t{20} << 20, false},
        {"one byte past the bound", bound + 1, false},
        {"at the bound", bound, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.writeFile(path, paddedStringsFile(c.size));
        std::string error;
        const auto loader = PlistResourceLoader::fromMainBundle(1033, &error);
        if (c.read) {
            ASSERT_TRUE(loader) << error;
            EXPECT_EQ(loader->localizedStringForID(10091), "Hello");
            continue;
        }
        EXPECT_FALSE(loader);
        EXPECT_EQ(error, "no readable SetupStrings.plist in the bundle's lcid/1033: the file is " +
                             std::to_string(c.size) + " bytes, more than the " + std::to_string(bound) +
                             " it may have");
    }
}

} // namespace
