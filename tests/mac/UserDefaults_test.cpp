// The user defaults and their search order.

#include "mac/UserDefaults.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(UserDefaults, SearchesArgumentsThenAppThenGlobalThenRegistered) {
    testsupport::TempRoot root;
    auto& d = mac::UserDefaults::standard();
    d.registerDefaults(mac::Value::dictionary({{"xml", "registered"}, {"only", "registered"}}));
    EXPECT_EQ(d.stringForKey("only"), "registered");
    EXPECT_EQ(d.arrayForKey("AppleLanguages").at(0).string(), "en");

    d.setObject("xml", "app");
    EXPECT_EQ(d.stringForKey("xml"), "app");
    d.setArguments({"Setup", "-xml", "/tmp/Settings.xml", "-mode", "x", "stray"});
    EXPECT_EQ(d.stringForKey("xml"), "/tmp/Settings.xml");
    EXPECT_EQ(d.stringForKey("mode"), "x");
    EXPECT_TRUE(d.objectForKey("stray").isNull());

    d.setArguments({});
    d.removeObject("xml");
    EXPECT_EQ(d.stringForKey("xml"), "registered");
    EXPECT_TRUE(d.dictionaryForKey("AppleLanguages").isNull());
}

} // namespace
