// The running system's version.

#include "platform/setup/SystemVersion.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

// A fresh temporary root already answers 10.8.5. Once its plist holds an empty ProductVersion, the
// answer is no version at all, not an empty text.
TEST(SystemVersionTest, ReadsTheRootsProductVersion) {
    testsupport::TempRoot root;
    EXPECT_EQ(GetSystemProductVersion(), "10.8.5");
    root.writeFile("/System/Library/CoreServices/SystemVersion.plist",
                   mac::serializePlist(mac::Value::dictionary({{"ProductVersion", ""}})));
    EXPECT_EQ(GetSystemProductVersion(), std::nullopt);
}

} // namespace
