#pragma once
// A temporary root with the stand-in job-blessing program installed, the helper and the Wi-Fi tool
// inside the Setup bundle, and a fresh helper client. Per case (the default), each case has a root of
// its own and its helper is stopped afterwards; shared, the cases of one world share one root and
// one running helper, the root put back before each case (SharedHelper.h).

#include <gtest/gtest.h>

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "mac/Value.h"
#include "mac/WorldState.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "support/InstalledHelper.h"
#include "support/SharedHelper.h"
#include "support/TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace simhelper {

enum class HelperSharing { PerCase, PerSuite };

// RS_SHARED_HELPER=0 in the environment gives every case its own root and helper again (to tell a
// fault of the sharing from the case's own, and to measure what the sharing saves).
inline HelperSharing effectiveSharing(HelperSharing asked) {
    const char* env = std::getenv("RS_SHARED_HELPER");
    return env && std::string(env) == "0" ? HelperSharing::PerCase : asked;
}

class HelperFixture : public ::testing::Test {
protected:
    explicit HelperFixture(mac::Value world = testsupport::TempRoot::smallWorld(),
                           HelperSharing sharing = HelperSharing::PerCase)
        : shared_(effectiveSharing(sharing) == HelperSharing::PerSuite ? &SharedHelper::forCase(world) : nullptr),
          ownRoot_(shared_ ? nullptr : std::make_unique<testsupport::TempRoot>(world)),
          root_(shared_ ? shared_->root() : *ownRoot_) {}

    void SetUp() override {
        mac::SystemLog::setEchoToStderr(false);
        if (shared_)
            helper_ = &shared_->helper();
        else
            helper_ = (ownHelper_ = std::make_unique<InstalledHelper>(root_)).get();
    }

    // A shared helper keeps running for the next case; the client lets it go.
    void TearDown() override {
        if (shared_)
            helper_->releaseController();
        else
            helper_->stop();
    }

    void stopHelper() { helper_->stopHelper(); }

    mac::Value helperJob() const { return InstalledHelper::helperJob(); }

    void installWrapper(const std::string& macPath, const std::filesystem::path& program) {
        helper_->installWrapper(macPath, program);
    }

    void setBundledHelperVersion(const std::string& version) { helper_->setBundledHelperVersion(version); }
    // Signs the Setup bundle again after a test changed it (the helper runs only a signed Wi-Fi tool).
    void signBundle() { helper_->signBundle(); }

    void setAuthorizationAnswer(const std::string& answer) {
        mac::WorldState::write("Authorization", mac::Value::dictionary({{"Answer", answer}}));
    }

    std::shared_ptr<SMJobBlessAppController> connectedController() {
        auto controller = SMJobBlessAppController::helperAppController();
        EXPECT_TRUE(controller->isValid(true));
        return controller;
    }

    std::string systemLog() const { return root_.readFile(mac::SystemLog::logFileMacPath()); }

    std::size_t journalCount(const std::string& kind) const { return mac::Journal::entries(kind).size(); }

private:
    SharedHelper* shared_;
    std::unique_ptr<testsupport::TempRoot> ownRoot_;

protected:
    testsupport::TempRoot& root_;
    InstalledHelper* helper_ = nullptr;

private:
    std::unique_ptr<InstalledHelper> ownHelper_;
};

// A fixture whose cases share one root and one running helper per world, put back before each case;
// for cases that neither install, bless, version, start nor stop the helper themselves.
class SharedHelperFixture : public HelperFixture {
protected:
    explicit SharedHelperFixture(mac::Value world = testsupport::TempRoot::smallWorld())
        : HelperFixture(std::move(world), HelperSharing::PerSuite) {}
};

} // namespace simhelper
