// The main bundle in a laid-out root.

#include "mac/Bundle.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(Bundle, MainBundleReadsInfoAndResources) {
    testsupport::TempRoot root;
    // The root has to exist first, since the bundle is looked up inside it.
    auto bundle = mac::Bundle::main();
    EXPECT_EQ(bundle->bundlePath(), "/Volumes/Tarvolk/Setup.app");
    EXPECT_TRUE(bundle->exists());
    EXPECT_EQ(bundle->bundleIdentifier(), "com.tarvolk.didezez.setup");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").string(), "1.0");
    // The third argument is a folder below Resources; an empty extension adds no dot to the name.
    EXPECT_EQ(bundle->pathForResource("1033", "", "lcid"), "/Volumes/Tarvolk/Setup.app/Contents/Resources/lcid/1033");
    EXPECT_FALSE(bundle->pathForResource("missing", "xml"));
    EXPECT_FALSE(bundle->pathForAuxiliaryExecutable("DeruDediza"));

    // A path with nothing there still gives an object that can be asked, with a null dictionary.
    auto none = mac::Bundle::atPath("/Applications/Nothing.app");
    EXPECT_FALSE(none->exists());
    EXPECT_TRUE(none->infoDictionary().isNull());
}

} // namespace
