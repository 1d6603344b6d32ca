// The static code-signature check: a bundle verifies only exactly as it was signed by a trusted
// identity, and "the running application's identity" needs the running bundle to verify too.

#include "mac/CodeSignature.h"

#include "support/TempRoot.h"
#include "world/CodeSigning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Signs small bundles in a temporary platform root, alters them, and compares the verifier's
// answer and its reason with a table. The fixture builds and signs the bundle afresh for each
// case, the case's change then touches its files or its signature plist, and only then does the
// check run. Signing has to come before the change, since a change made earlier would be signed
// along with the rest. The second test also signs the running application's bundle and compares
// the two identities.
constexpr const char* kIdentity = "Tarvolk Systems";
constexpr const char* kRunning = "/Volumes/Tarvolk/Setup.app";
constexpr const char* kBundle = "/Applications/Other.app";

class CodeSignature : public ::testing::Test {
public:
    // A small bundle with a file, an executable and a link, signed by the identity.
    void makeBundle(const std::string& identity = kIdentity) {
        // Starting from nothing clears what the case before left, such as an added file or an
        // edited signature. It also lets the link be made again, because create_symlink throws
        // when the name is taken.
        fs::remove_all(host(kBundle));
        root_.writeFile(std::string(kBundle) + "/Contents/Info.plist", "<plist><dict/></plist>");
        root_.writeFile(std::string(kBundle) + "/Contents/MacOS/Other", "#!/bin/sh\n");
        fs::create_directories(host(std::string(kBundle) + "/Contents/Resources"));
        fs::create_symlink("../MacOS/Other", host(std::string(kBundle) + "/Contents/Resources/Current"));
        sim::signBundle(root_.path(), kBundle, identity);
    }
    fs::path host(const std::string& macPath) const { return root_.host(macPath); }
    // Rewrites one member of the bundle's signature.
    void editSignature(const std::function<void(mac::Value&)>& edit) {
        const fs::path file = host(std::string(kBundle) + "/" + mac::kCodeSignatureFile);
        // The result is dereferenced unchecked, so the bundle has to be signed before this is
        // called.
        mac::Value signature = *mac::readPlistFile(file);
        edit(signature);
        ASSERT_TRUE(mac::writePlistFile(file, signature, mac::PlistFormat::Xml));
    }

    testsupport::TempRoot root_;
};

TEST_F(CodeSignature, ABundleVerifiesOnlyAsItWasSignedByATrustedIdentity) {
    // A second trusted identity, so that a signature claimed for it meets a real key.
    makeBundle("Somebody Else");
    struct Case {
        const char* name;
        std::function<void(CodeSignature&)> change;
        const char* why; // nullptr: verifies
    } cases[] = {
        {"as signed", [](CodeSignature&) {}, nullptr},
        {"a file changed",
         [](CodeSignature& t) { t.root_.writeFile(std::string(kBundle) + "/Contents/MacOS/Other", "changed"); },
         "the bundle's contents differ from what was signed"},
        {"a file added", [](CodeSignature& t) { t.root_.writeFile(std::string(kBundle) + "/Contents/extra", ""); },
         "the bundle's contents differ from what was signed"},
        {"a file removed", [](CodeSignature& t) { fs::remove(t.host(std::string(kBundle) + "/Contents/Info.plist")); },
         "the bundle's contents differ from what was signed"},
        {"a link led elsewhere",
         [](CodeSignature& t) {
             // From Contents/Resources the four steps up pass Contents, Other.app and Applications
             // and reach the top of the platform root. The old link is removed first because
             // create_symlink does not replace one.
             const fs::path link = t.host(std::string(kBundle) + "/Contents/Resources/Current");
             fs::remove(link);
             fs::create_symlink("../../../../etc/passwd", link);
         },
         "the bundle's contents differ from what was signed"},
        {"the signature's bytes changed",
         [](CodeSignature& t) {
             t.editSignature([](mac::Value& s) {
                 mac::Data bytes = s["Signature"].data();
                 // One flipped bit keeps the length, so only the signature's value is wrong. The
                 // bytes are a copy and have to be set back.
                 bytes[0] ^= 1;
                 s.set("Signature", mac::Value(bytes));
             });
         },
         "the signature does not verify"},
        {"claimed for another trusted identity",
         [](CodeSignature& t) { t.editSignature([](mac::Value& s) { s.set("Identity", "Somebody Else"); }); },
         "the signature does not verify"},
        {"claimed for an unknown identity",
         [](CodeSignature& t) { t.editSignature([](mac::Value& s) { s.set("Identity", "Nobody"); }); },
         "the identity \"Nobody\" is not trusted"},
        {"unsigned",
         [](CodeSignature& t) { fs::remove_all(t.host(std::string(kBundle) + "/Contents/_CodeSignature")); },
         "the bundle is not signed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBundle();
        c.change(*this);
        std::string why;
        const auto identity = mac::VerifyBundleSignature(kBundle, &why);
        if (c.why) {
            EXPECT_FALSE(identity);
            EXPECT_EQ(why, c.why);
        } else {
            EXPECT_EQ(identity, kIdentity) << why;
        }
    }
    std::string why;
    EXPECT_FALSE(mac::VerifyBundleSignature("/../../etc", &why));
}

TEST_F(CodeSignature, TheRunningApplicationsIdentityNeedsTheRunningBundleToVerify) {
    struct Case {
        const char* name;
        const char* bundleIdentity;
        bool tamperRunning;
        bool same;
    } cases[] = {
        {"same identity", kIdentity, false, true},
        {"another identity", "Somebody Else", false, false},
        {"the running bundle changed since signing", kIdentity, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::signBundle(root_.path(), kRunning, kIdentity);
        makeBundle(c.bundleIdentity);
        // The file is added after signing, so the running bundle no longer matches its own
        // signature although both bundles carry the same identity.
        if (c.tamperRunning)
            root_.writeFile(std::string(kRunning) + "/Contents/added", "x");
        std::string why;
        EXPECT_EQ(mac::HasSigningIdentityOfRunningApplication(kBundle, &why), c.same) << why;
        if (c.tamperRunning) {
            // rfind with position 0 matches only at the start, so the reason may go on with
            // details after this text.
            EXPECT_EQ(why.rfind("the running application's signature does not verify", 0), 0u) << why;
        }
        // Without this the next signing of the running bundle would include the added file.
        // Removing a missing file is no error, so untampered cases pass here too.
        fs::remove(host(std::string(kRunning) + "/Contents/added"));
    }
}

} // namespace
