/*
 * Checks mounting server shares in the background. A mount request answers at once with a status;
 * if it was accepted, the outcome comes later through the callback, once the main loop is drained.
 * SetUp describes one host with one share in the world state, and record() supplies a callback
 * that notes each outcome in calls_ for the tests to compare. The last test stands apart and
 * checks the password digest.
 */
#include "mac/ServerVolumes.h"

#include "mac/MainLoop.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

using mac::Value;

// The temporary root is a member, so it exists before SetUp writes the servers document. The
// callbacks hold this fixture's pointer, which is why TearDown resets the loop before the fixture
// goes.
class ServerVolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::WorldState::write(
            mac::kServersDocument,
            Value::dictionary(
                {{"Hosts",
                  Value::dictionary(
                      {{"nas.home",
                        Value::dictionary(
                            {{"Shares", Value::dictionary({{"Public", Value::dictionary({{"Guest", true}})}})}})}})}}));
    }
    void TearDown() override { mac::MainLoop::main().reset(); }

    mac::VolumeMountCallback record() {
        return [this](mac::VolumeOperation&, void* context, mac::OSStatus status, mac::VolumeRefNum volume) {
            calls_.push_back({context, status, volume});
        };
    }

    struct Call {
        void* context;
        mac::OSStatus status;
        mac::VolumeRefNum volume;
    };
    testsupport::TempRoot root_;
    std::vector<Call> calls_;
};

TEST_F(ServerVolumesTest, AnOperationServesOneMountAtATimeAndADisposedOneCallsNothing) {
    auto op = mac::VolumeOperation::create();
    int context = 0;
    auto& loop = mac::MainLoop::main();
    ASSERT_EQ(mac::mountServerVolumeAsync("afp://nas.home/Public", "", "", op, &context, record(), loop,
                                          mac::kDefaultRunLoopMode),
              mac::kNoErr);
    // Refused at once, since the first mount has not called back yet. No callback follows for it:
    // after the drain there is one call, not two.
    EXPECT_EQ(mac::mountServerVolumeAsync("afp://nas.home/Public", "", "", op, &context, record(), loop,
                                          mac::kDefaultRunLoopMode),
              mac::kParamErr)
        << "busy";
    loop.drain();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].context, &context);
    EXPECT_EQ(calls_[0].status, mac::kNoErr);
    EXPECT_EQ(calls_[0].volume, -100);

    ASSERT_EQ(mac::mountServerVolumeAsync("smb://nas.home/Public", "", "", op, &context, record(), loop,
                                          mac::kDefaultRunLoopMode),
              mac::kNoErr)
        << "free again once the callback has come";
    // Disposed after the mount was accepted but before the loop ran, so its callback is dropped
    // and the count stays at 1. A disposed operation cannot be used for another mount either.
    op->dispose();
    loop.drain();
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_EQ(mac::mountServerVolumeAsync("afp://nas.home/Public", "", "", op, &context, record(), loop,
                                          mac::kDefaultRunLoopMode),
              mac::kParamErr);
}

TEST_F(ServerVolumesTest, OnlyFileSharingSchemesWithAShareAreTaken) {
    struct Case {
        const char* url;
        mac::OSStatus status;
    } cases[] = {
        {"afp://nas.home/Public", mac::kNoErr},     {"SMB://NAS.home/Public", mac::kNoErr},
        {"nfs://nas.home/Public", mac::kNoErr},     {"ftp://nas.home/Public", mac::kNoErr},
        {"http://nas.home/Public", mac::kParamErr}, {"file:///Volumes/Public", mac::kParamErr},
        {"afp://nas.home", mac::kParamErr},         {"afp:///Public", mac::kParamErr},
        {"nas.home/Public", mac::kParamErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A new operation for each URL, as a shared one would be busy after the first accepted
        // mount. This handle is gone before the drain below, yet the callbacks still come, so the
        // caller need not hold it.
        auto op = mac::VolumeOperation::create();
        EXPECT_EQ(mac::mountServerVolumeAsync(c.url, "", "", op, nullptr, record(), mac::MainLoop::main(),
                                              mac::kDefaultRunLoopMode),
                  c.status);
    }
    mac::MainLoop::main().drain();
    // One call for each of the four accepted URLs; the five refused ones give their status
    // directly and call nothing.
    ASSERT_EQ(calls_.size(), 4u);
    for (const auto& call : calls_)
        EXPECT_EQ(call.volume, -100) << "one share, mounted once";
}

TEST(ServerPasswordDigest, IsTheLowerCaseHexSha256) {
    // The well-known SHA-256 test value for "abc". The texts are compared exactly, so upper-case
    // digits would fail.
    EXPECT_EQ(mac::serverPasswordDigest("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
}

} // namespace
