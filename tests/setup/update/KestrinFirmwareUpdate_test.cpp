// The firmware file helpers (names, the CRC-32 of a path) and the thread that asks a self-configuring
// router over HNAP for new firmware, against the router simulator in virtual time.

#include "../../engine/EngineWorld.h"
#include "UpdateWorld.h"
#include "mac/MainLoop.h"
#include "setup/update/FirmwareUpdate.h"
#include "setup/update/UpdateFileChecks.h"

#include <gtest/gtest.h>

namespace {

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

class KestrinFirmwareUpdate : public enginetest::EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        mac::MainLoop::setMainThread();
    }
};

TEST_F(KestrinFirmwareUpdate, TheCRCOfAFileAndOfAPathThatCannotBeRead) {
    root_->writeFile("/Library/Firmware/image.bin", "123456789");
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/image.bin"), 0xCBF43926u);
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/missing.bin"), 0u);
    EXPECT_EQ(ComputeFileCRC32ForPath("/Library/Firmware/../../../etc/passwd"), 0u);
}

TEST_F(KestrinFirmwareUpdate, TheThreadReportsTheRoutersNewFirmwareAsItsAdministrator) {
    const std::string password = "kestrin pass 7";
    struct Case {
        const char* name;
        mac::Value firmware;
        std::string address;
        std::string password;
        bool succeeded;
        const char* version;
    } cases[] = {
        {"newer firmware", mac::Value::dictionary({}), enginetest::kWirelessRouter, password, true, "2.1.12"},
        {"nothing newer", mac::Value::dictionary({{"NewFirmwareVersion", ""}}), enginetest::kWirelessRouter, password,
         true, ""},
        {"no address", mac::Value::dictionary({}), "192.168.0", password, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routers_.clear();
        startRouter(enginetest::kWirelessRouter, "self-configuring.plist",
                    mac::Value::dictionary({{"Configured", mac::Value::dictionary({{"AdminPassword", password}})},
                                            {"Firmware", c.firmware}}));
        auto thread = std::make_shared<CheckKestrinFirmwareUpdateThread>(c.password, c.address);
        ASSERT_TRUE(updatetest::runToCompletion(thread));
        EXPECT_EQ(thread->succeeded(), c.succeeded);
        EXPECT_EQ(thread->updateVersion(), c.version);
        EXPECT_NE(logText().find("Checking for kestrin firmware updates..."), std::string::npos);
        EXPECT_EQ(logText().find(password), std::string::npos);
        for (const auto& call : router(enginetest::kWirelessRouter).journal())
            EXPECT_EQ(call["User"].asString(), "admin");
    }
}

} // namespace
