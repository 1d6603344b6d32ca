// The application's update path in the demo world as ./run lays it out: the maker's own offering is
// found, downloaded over HTTPS after the update service's redirect, unpacked by the user's unzip and
// verified as signed by the running application's identity, in virtual time.
#include "setup/update/PreemptiveUpdateThreads.h"

#include "UpdateWorld.h"
#include "mac/CodeSignature.h"
#include "world/Files.h"

namespace {

using namespace updatetest;

constexpr const char* kDemoPackage = "updates/Rurarud-1.4.zip";

class DemoWorldUpdate : public UpdateFixture {
public:
    DemoWorldUpdate()
        : UpdateFixture(sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"), true) {
    }
};

TEST_F(DemoWorldUpdate, TheMakersPackageIsFoundDownloadedUnpackedAndVerified) {
    auto check = std::make_shared<CheckPreemptiveUpdateBackgroundThread>(1033, std::string("Vd52"));
    ASSERT_TRUE(runToCompletion(check));
    ASSERT_TRUE(check->succeeded()) << log_->text();
    ASSERT_TRUE(check->updateURL());
    EXPECT_NE(check->updateURL()->find(kDemoPackage), std::string::npos);
    EXPECT_EQ(check->updateCRC(), sim::files::crc32(*sim::files::read(kDemoPackage)));

    auto download = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(*check->updateURL(), check->updateCRC());
    ASSERT_TRUE(runToCompletion(download));
    EXPECT_TRUE(download->succeeded()) << log_->text();
    EXPECT_EQ(root_.readFile(kUpdateFolder + "/Rurarud.app/Contents/MacOS/Rurarud"), "#!/bin/sh\nexit 0\n");
    std::string why;
    EXPECT_EQ(mac::VerifyBundleSignature(kUpdateFolder + "/Rurarud.app", &why), kIdentity) << why;
}

} // namespace
