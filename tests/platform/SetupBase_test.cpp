// The set-up worker services the platform layer uses: the signal clamp, MAC-address texts, the
// system version and the installed tool's settings.

#include <gtest/gtest.h>

#include "platform/setup/HSSettings.h"
#include "platform/setup/HexConversions.h"
#include "platform/setup/SystemVersion.h"
#include "support/TempRoot.h"

namespace {

// The result fits one byte: values above 255 saturate at 255, -128 to -1 come out as their two's
// complement byte (-50 gives 256 - 50 = 206), and lower values give 0. The cases sit on both sides
// of each limit, such as -128 and -129.
TEST(HexConversionsTest, ClampRSSIToByte) {
    struct Case {
        int value;
        int expected;
    } cases[] = {{300, 255}, {256, 255}, {255, 255},  {50, 50},  {1, 1},   {0, 0},
                 {-1, 255},  {-50, 206}, {-128, 128}, {-129, 0}, {-200, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ClampRSSIToByte(c.value), c.expected);
    }
}

// The result has six upper-case pairs whatever comes in. Short groups gain a leading zero, missing
// or empty groups become 00, and a seventh group is dropped. A bad digit counts as 0, so "1g"
// gives 10, while the three-digit group "345" gives 00 as a whole.
TEST(HexConversionsTest, NormalizeMACAddressString) {
    struct Case {
        std::optional<std::string> text;
        const char* expected;
    } cases[] = {
        {"0:1b:63:a:b:c", "00:1B:63:0A:0B:0C"},
        {"00:1b:63", "00:1B:63:00:00:00"},
        {std::nullopt, "00:00:00:00:00:00"},
        {"1g:2:345:ff:FF:0:77", "10:02:00:FF:FF:00"},
        {"", "00:00:00:00:00:00"},
        {"zz::0a", "00:00:0A:00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(nil)"));
        EXPECT_EQ(NormalizeMACAddressString(c.text), c.expected);
    }
}

TEST(SystemVersionTest, ReadsTheRootsProductVersion) {
    testsupport::TempRoot root;
    EXPECT_EQ(GetSystemProductVersion(), "10.8.5");
    // An empty ProductVersion counts as no version at all. The second call sees the rewritten
    // file, so the first answer must not be cached.
    root.writeFile("/System/Library/CoreServices/SystemVersion.plist",
                   mac::serializePlist(mac::Value::dictionary({{"ProductVersion", ""}})));
    EXPECT_EQ(GetSystemProductVersion(), std::nullopt);
}

// The path depends on which files exist: the current one when neither does, the previous one when
// only that exists, and the current one again once both do.
TEST(HSSettingsTest, InstalledToolSettingsFallBackToThePreviousGeneration) {
    testsupport::TempRoot root;
    const std::string current = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
    const std::string previous = "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache/Settings/Settings.xml";
    EXPECT_EQ(HSSettings::settingsFilePathForInstalledTool(), current);
    root.writeFile(previous, "<?xml version=\"1.0\"?>\n<Settings WirelessSSID=\"Old\"/>");
    EXPECT_EQ(HSSettings::settingsFilePathForInstalledTool(), previous);
    root.writeFile(current, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<!-- Last modified -->\r\n"
                            "<Settings WirelessSSID=\"Home &amp; Garden\" WirelessPassword=\"p@ss\" "
                            "IsAlreadySetUp=\"TRUE\" ModelName=\"R1\"/>");
    // Drops a shared object loaded earlier, so that the next call reads the files written above.
    HSSettings::resetSharedSettings();
    auto settings = HSSettings::installedToolSettings();
    EXPECT_EQ(settings->wirelessSSID(), "Home & Garden");
    EXPECT_EQ(settings->wirelessPassword(), "p@ss");
    EXPECT_TRUE(settings->isAlreadySetUp());
    EXPECT_EQ(HSSettings::installedToolSettings(), settings) << "one shared object";
    // The shared object would otherwise outlive this temporary root and carry its values into
    // later tests of the process.
    HSSettings::resetSharedSettings();
}

// The root element's name is case-sensitive and the XML must be complete; otherwise no value is
// loaded. The caller still gets an object with absent values, as it does for a missing file. "yes"
// does not count as true for IsAlreadySetUp, even in the file that loads.
TEST(HSSettingsTest, OnlyASettingsRootElementCounts) {
    testsupport::TempRoot root;
    struct Case {
        const char* text;
        bool loaded;
    } cases[] = {{"<Settings WirelessSSID=\"A\" IsAlreadySetUp=\"yes\"/>", true},
                 {"<settings WirelessSSID=\"A\"/>", false},
                 {"<Settings WirelessSSID=\"A\"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        root.writeFile("/private/tmp/Settings.xml", c.text);
        auto settings = HSSettings::settingsFromFile("/private/tmp/Settings.xml");
        EXPECT_EQ(settings->wirelessSSID().has_value(), c.loaded);
        EXPECT_FALSE(settings->isAlreadySetUp());
        EXPECT_FALSE(settings->wirelessPassword());
    }
    auto missing = HSSettings::settingsFromFile("/private/tmp/None.xml");
    EXPECT_FALSE(missing->wirelessSSID());
}

// The override replaces the values in memory but not the object's own path, so reload() goes back
// to own.xml.
TEST(HSSettingsTest, AnOverrideIsReadOnce) {
    testsupport::TempRoot root;
    root.writeFile("/private/tmp/own.xml", "<Settings WirelessSSID=\"Own\"/>");
    root.writeFile("/private/tmp/other.xml", "<Settings WirelessSSID=\"Other\"/>");
    auto settings = HSSettings::settingsFromFile("/private/tmp/own.xml");
    settings->overrideSettingsFromFile("/private/tmp/other.xml");
    EXPECT_EQ(settings->wirelessSSID(), "Other");
    settings->reload();
    EXPECT_EQ(settings->wirelessSSID(), "Own");
}

} // namespace
