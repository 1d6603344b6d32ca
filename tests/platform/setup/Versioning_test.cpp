// Version texts: bundle versions, comparisons, the running bundle's cache and packed system versions.

#include "platform/setup/Versioning.h"

#include "mac/Bundle.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

// The running bundle's version is cached for the whole process, so TearDown clears it; otherwise a
// version read in one test would still be answered in the next.
class VersioningTest : public ::testing::Test {
protected:
    void TearDown() override { ResetBundleVersionCache(); }

    // A null value leaves its key out of the plist, which is how the cases get a bundle that lacks
    // one half of its version.
    void writeBundle(const std::string& path, const mac::Value& shortVersion, const mac::Value& version) {
        mac::Value info = mac::Value::dictionary({{"CFBundleIdentifier", "com.example.app"}});
        if (!shortVersion.isNull())
            info.set("CFBundleShortVersionString", shortVersion);
        if (!version.isNull())
            info.set("CFBundleVersion", version);
        std::filesystem::create_directories(root_.host(path + "/Contents"));
        // A failed ASSERT ends this helper but not the test that called it.
        ASSERT_TRUE(mac::writePlistFile(root_.host(path + "/Contents/Info.plist"), info));
    }

    testsupport::TempRoot root_;
};

// Each half is accepted if it is a text with exactly one dot and is otherwise replaced by 0.0,
// independently of the other half. Digits are not checked: "." and "1." are joined with a dot into
// "..1.".
TEST_F(VersioningTest, ABundlesVersionJoinsItsTwoHalves) {
    struct Case {
        mac::Value shortVersion, version;
        const char* expected;
    } cases[] = {
        {"2.1", "30.7", "2.1.30.7"},
        {"2.1.3", "30.7", "0.0.30.7"}, // two dots: that half counts as 0.0
        {"2", "30.7", "0.0.30.7"},     // no dot
        {mac::Value(), "30.7", "0.0.30.7"},
        {"2.1", mac::Value(), "2.1.0.0"},
        {3, "1.2", "0.0.1.2"}, // not a text
        {".", "1.", "..1."},   // exactly one dot is all that is asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case overwrites the same bundle, so the right answers also show that reading by
        // path is not cached.
        writeBundle("/Applications/Some.app", c.shortVersion, c.version);
        EXPECT_EQ(Versioning::versionForBundleAtPath("/Applications/Some.app"), c.expected);
    }
    EXPECT_EQ(Versioning::versionForBundleAtPath("/Applications/Missing.app"), "0.0.0.0");
}

// A part is read as a leading number: "2b" gives 2, "x" gives 0, blanks are skipped, a minus sign
// counts and 99999999999 is held at the largest int. An index outside the text gives 0. Build is
// index 3 and revision index 2.
TEST_F(VersioningTest, PartsAndComparisons) {
    struct Part {
        const char* version;
        int index;
        int expected;
    } parts[] = {
        {"1.2.3.4", 0, 1},  {"1.2.3.4", 3, 4}, {"1.2.3.4", 4, 0}, {"1.2.3.4", -1, 0}, {"1.2b.x.4", 1, 2},
        {"1.2b.x.4", 2, 0}, {" 7.-3", 0, 7},   {" 7.-3", 1, -3},  {"", 0, 0},         {"99999999999.1", 0, 2147483647}};
    for (const auto& p : parts) {
        SCOPED_TRACE(std::string(p.version) + " @" + std::to_string(p.index));
        EXPECT_EQ(Versioning::versionForIndex(p.version, p.index), p.expected);
    }
    EXPECT_EQ(Versioning::versionBuild("5.6.7.8"), 8);
    EXPECT_EQ(Versioning::versionRevision("5.6.7.8"), 7);

    // Parts compare as numbers, so 1.10 is above 1.9. Missing parts count as 0, a fifth part is
    // ignored, and the answer is -1, 0 or 1.
    struct Comparison {
        const char* a;
        const char* b;
        int expected;
    } comparisons[] = {{"1.2", "1.2.0.0", 0},       {"1.10", "1.9", 1},  {"1.9", "1.10", -1},
                       {"1.2.3.4.5", "1.2.3.4", 0}, {"2.0.0.1", "2", 1}, {"1.-1", "1.0", -1}};
    for (const auto& c : comparisons) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Versioning::compareVersion(c.a, c.b), c.expected);
    }
}

TEST_F(VersioningTest, TheRunningBundlesVersionIsReadOnce) {
    writeBundle("/Volumes/Tarvolk/Setup.app", "3.4", "56.78");
    EXPECT_EQ(Versioning::versionForCurrentBundle(), "3.4.56.78");
    // The GetBundleVersion functions answer from the process cache, so it must be filled here,
    // before the plist is rewritten.
    EXPECT_EQ(GetBundleVersionMajor(), 3);
    EXPECT_EQ(GetBundleVersionMinor(), 4);
    EXPECT_EQ(GetBundleVersionPart(2), 56);
    // Indexes outside 0 to 3 give 0.
    EXPECT_EQ(GetBundleVersionPart(4), 0);
    EXPECT_EQ(GetBundleVersionPart(-1), 0);

    writeBundle("/Volumes/Tarvolk/Setup.app", "9.9", "9.9");
    // Versioning::versionForCurrentBundle reads the plist anew, while the cached functions below
    // keep 3.4.56.78.
    EXPECT_EQ(Versioning::versionForCurrentBundle(), "9.9.9.9");
    EXPECT_EQ(GetBundleVersionString(), "3.4.56.78") << "cached for the process";
    EXPECT_EQ(GetBundleVersionBuild(), 78);
    EXPECT_EQ(GetBundleVersionRevision(), 56);
}

TEST(OSVersionText, PacksAndUnpacks) {
    struct Case {
        const char* text;
        std::uint32_t packed;
        const char* back;
    } cases[] = {{"10.6.8", 0x1068, "10.6.8"},   {"10.10.2", 0x10A2, "10.10.2"}, {"11.0", 0x1000, "10.0.0"},
                 {"10.6.8.1", 0x1000, "10.0.0"}, {"9.17.18", 0x1012, "10.1.2"},  {"", 0x1000, "10.0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseOSVersionText(c.text), c.packed);
        EXPECT_EQ(MakeOSVersionText(c.packed), c.back);
    }
}

TEST_F(VersioningTest, TheSystemVersionComesFromTheRoot) {
    EXPECT_EQ(Versioning::macOSVersion(), "10.8.5");
    // A file that cannot be parsed gives the version 0.0.0, not an error.
    root_.writeFile("/System/Library/CoreServices/SystemVersion.plist", "not a plist");
    EXPECT_EQ(Versioning::macOSVersion(), "0.0.0");
}

} // namespace
