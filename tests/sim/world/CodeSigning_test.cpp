// Bundles and update packages signed with the world's own keys when a world is laid out, as the Mac's
// code-signature check reads them; the demo world's running bundle, update package and user's unzip.

#include "world/CodeSigning.h"

#include "mac/CodeSignature.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"
#include "world/Files.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kIdentity = "Tarvolk Systems";
constexpr const char* kRunningBundle = "/Volumes/Tarvolk/Setup.app";
constexpr const char* kDemoPackage = "updates/Rurarud-1.4.zip";

mac::Value demoWorld() {
    return sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist");
}

std::optional<std::string> verify(const std::string& bundleMacPath) {
    std::string why;
    auto identity = mac::VerifyBundleSignature(bundleMacPath, &why);
    if (!identity)
        ADD_FAILURE() << bundleMacPath << ": " << why;
    return identity;
}

TEST(CodeSigning, TheDemoWorldSignsItsBundleAndItsUpdatePackageAndHasTheUsersUnzip) {
    testsupport::TempRoot root(demoWorld());
    EXPECT_EQ(verify(kRunningBundle), kIdentity);
    // The signature covers the Wi-Fi tool, the one program of the root the helper runs.
    mac::Value files;
    std::string why;
    ASSERT_TRUE(mac::VerifyBundleSignature(kRunningBundle, &why, &files)) << why;
    EXPECT_TRUE(files["Contents/MacOS/DeruDediza"].isString());

    // The user's unzip runs the stand-in from the build folder.
    ASSERT_TRUE(fs::exists(root.host("/usr/bin/unzip")));
    EXPECT_NE(root.readFile("/usr/bin/unzip").find("sim/helper/sim-unzip"), std::string::npos);

    // The package the update service offers carries its application's signature; the archive stays
    // sound (unzip -t checks every entry's CRC-32).
    const auto zip = sim::files::path(kDemoPackage);
    ASSERT_TRUE(zip);
    EXPECT_EQ(std::system(("unzip -tq '" + zip->string() + "' >/dev/null").c_str()), 0);
    const std::string command =
        "unzip -q -d '" + root.host("/private/tmp/unpacked").string() + "' '" + zip->string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(verify("/private/tmp/unpacked/Rurarud.app"), kIdentity);
    EXPECT_EQ(mac::WorldState::read("Files")[kDemoPackage]["Length"].asInteger(),
              static_cast<long long>(fs::file_size(*zip)));

    // The private key stays in the state folder, for its owner only.
    const auto keyMode = fs::status(root.path() / ".sim" / "codesign" / "Tarvolk_Systems.pem").permissions();
    EXPECT_EQ(keyMode & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CodeSigning, ALayoutOverAnEarlierOneStillTrustsTheKeyItKept) {
    testsupport::TempRoot root(demoWorld());
    const std::string key = root.readFile("/.sim/codesign/Tarvolk_Systems.pem");
    sim::LayoutOptions options;
    options.sourceFolder = testsupport::TempRoot::sourceDir();
    options.fresh = false;
    sim::layoutRoot(demoWorld(), root.path(), options);
    EXPECT_EQ(root.readFile("/.sim/codesign/Tarvolk_Systems.pem"), key);
    EXPECT_EQ(verify(kRunningBundle), kIdentity);
}

TEST(CodeSigning, PackagesThatCannotBeSignedAreRefused) {
    const mac::Value zip = mac::Value::dictionary(
        {{"Zip", mac::Value::dictionary({{"Rurarud.app/Contents", mac::Value::dictionary({{"Link", "/etc"}})},
                                         {"Rurarud.app/Contents/evil", "x"}})}});
    struct Case {
        const char* name;
        mac::Value files;
    } cases[] = {
        {"not an archive", mac::Value::dictionary({{kDemoPackage, mac::Value::dictionary({{"Text", "plain"}})}})},
        {"missing", mac::Value(mac::Dictionary{})},
        {"an entry beyond a link", mac::Value::dictionary({{kDemoPackage, zip}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Value world = testsupport::TempRoot::smallWorld();
        world.set("Files", c.files);
        world.set("CodeSigning", mac::Value::dictionary(
                                     {{"Identity", kIdentity}, {"Packages", mac::Value(mac::Array{kDemoPackage})}}));
        EXPECT_THROW(testsupport::TempRoot root(world), std::runtime_error);
    }
}

} // namespace
