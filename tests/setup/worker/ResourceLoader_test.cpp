// The fixture resource loader the worker's and the pages' tests share.

#include "support/FixtureResourceLoader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(FixtureResourceLoader, StringsAndGeneratedNamesComeFromTheFixture) {
    auto loader = testsupport::FixtureResourceLoader::standard();
    EXPECT_EQ(loader->localizedStringForID(10091), "Getting ready");
    EXPECT_FALSE(loader->localizedStringForID(1));
    EXPECT_EQ(loader->locale(), "en_US");

    // A generated name is one word of the first list directly followed by one of the second, such
    // as "AmberRiver". The pick varies, so all nine pairs are accepted.
    const std::set<std::string> first = {"Amber", "Cedar", "Maple"}, second = {"River", "Harbor", "Meadow"};
    const std::string ssid = loader->generateSSID();
    bool fromLists = false;
    for (const auto& a : first)
        for (const auto& b : second)
            fromLists = fromLists || ssid == a + b;
    EXPECT_TRUE(fromLists) << ssid;
    EXPECT_FALSE(loader->generatePassword().empty());

    struct Case {
        std::string ssid, guest;
    };
    // The guest name is held to 32 characters by shortening the base, not the suffix: 26
    // characters plus the six of "-guest" make 32.
    const Case cases[] = {
        {"Home", "Home-guest"},
        {std::string(32, 'x'), std::string(26, 'x') + "-guest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        EXPECT_EQ(loader->generateGuestSSIDFromSSID(c.ssid), c.guest);
    }
}

} // namespace
