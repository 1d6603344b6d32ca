// The firmware file helpers (names, the CRC-32 of a path) and the thread that asks a self-configuring
// router over HNAP for new firmware, against the router simulator in virtual time.

#include "../../engine/WanWorld.h"
#include "UpdateWorld.h"
#include "mac/MainLoop.h"
#include "setup/update/FirmwareUpdate.h"
#include "setup/update/UpdateFileChecks.h"

#include <gtest/gtest.h>

namespace {

// The three parts are joined with no separator, and each colon or slash becomes an underscore:
// "Tw:373", "A/1" and "1:0" give Tw_373, A_1 and 1_0, hence Tw_373A_11_0.bin. Empty parts add
// nothing, which leaves just the extension.
TEST(FirmwareFileNames, ModelRevisionAndVersionAreJoinedIntoASafeName) {
    struct Case {
        const char* model;
        const char* revision;
        const char* version;
        const char* name;
    } cases[] = {
        {"Tw373", "A1", "1.0.3", "Tw373A11.0.3.bin"},
        {"Tw:373", "A/1", "1:0", "Tw_373A_11_0.bin"},
        {"", "", "", ".bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeFirmwareFileNameString(c.model, c.revision, c.version), c.name);
    }
}

class FirmwareFileChecks : public enginetest::EngineWorld {};

// 0xCBF43926 is the standard CRC-32 check value for the text "123456789". A missing file gives 0,
// and so does a path that climbs with "..".
TEST_F(FirmwareFileChecks, TheCRCOfAFileAndOfAPathThatCannotBeRead) {
    root_->writeFile("/Library/Firmware/image.bin", "123456789");
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/image.bin"), 0xCBF43926u);
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/missing.bin"), 0u);
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/../../../etc/passwd"), 0u);
}

// The Mac is cabled to the self-configuring router, whose WAN leads to the maker's Internet check: the
// router's check runs only once the Internet is reachable.
class KestrinFirmwareUpdate : public enginetest::WanWorld {
protected:
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked
    // about here before going on. The main thread is then set before a test runs any background
    // thread.
    void SetUp() override {
        WanWorld::SetUp();
        if (HasFatalFailure())
            return;
        mac::MainLoop::setMainThread();
    }
};

// Success and the version are separate answers: with nothing newer, or with no Internet, the
// thread succeeds with an empty version, while a wrong password or a malformed address makes it
// fail.
TEST_F(KestrinFirmwareUpdate, TheThreadReportsTheRoutersNewFirmwareAsItsAdministrator) {
    const std::string password = "kestrin pass 7";
    const auto firmware = [](mac::Dictionary members) {
        return mac::Value::dictionary({{"Firmware", mac::Value(std::move(members))}});
    };
    struct Case {
        const char* name;
        mac::Value overrides;
        std::string address;
        std::string password;
        bool succeeded;
        const char* version;
        bool routerAsked;
        const char* outcome; // what the router journalled for the first firmware call
    } cases[] = {
        {"newer firmware", mac::Value(), enginetest::kLanRouter, password, true, "2.1.12", true, "OK"},
        {"nothing newer", firmware({{"NewFirmwareVersion", ""}}), enginetest::kLanRouter, password, true, "", true,
         "OK"},
        {"wrong password", mac::Value(), enginetest::kLanRouter, "kestrin pass 8", false, "", true, "Unauthorized"},
        {"no Internet: the router is not asked",
         mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"Internet", false}})}}), enginetest::kLanRouter,
         password, true, "", false, ""},
        {"not a dotted address", mac::Value(), "192.168.0", password, false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The router of the case before goes first, so that the journal read below holds this
        // case's calls only.
        routers_.clear();
        mac::Value state =
            mac::Value::dictionary({{"Configured", mac::Value::dictionary({{"AdminPassword", password}})}});
        // Cases without overrides hold a plain Value and keep the base state. The others are
        // merged into it, so the administrator password stays set.
        if (c.overrides.isDictionary())
            simrouter::deepMerge(state, c.overrides);
        startLanRouter("self-configuring.plist", state);
        auto thread = std::make_shared<CheckKestrinFirmwareUpdateThread>(c.password, c.address);
        ASSERT_TRUE(updatetest::runToCompletion(thread));
        EXPECT_EQ(thread->succeeded(), c.succeeded);
        EXPECT_EQ(thread->updateVersion(), c.version);
        EXPECT_NE(logText().find("Checking for kestrin firmware updates..."), std::string::npos);
        // The router's real password must not reach the log, whatever the outcome.
        EXPECT_EQ(logText().find(password), std::string::npos);
        const auto status = lanRouter().calls("GetFirmwareUpdateStatus");
        EXPECT_EQ(!status.empty(), c.routerAsked);
        if (!status.empty()) {
            EXPECT_EQ(status.front()["Outcome"].asString(), c.outcome);
        }
        // The details are fetched once, and only if a new version was reported; the test on
        // *c.version is true for a non-empty string.
        EXPECT_EQ(lanRouter().calls("GetFirmwareInfo").size(), *c.version ? 1u : 0u);
        for (const auto& call : lanRouter().journal())
            EXPECT_EQ(call["User"].asString(), "admin");
    }
}

} // namespace
