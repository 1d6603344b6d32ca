// The workspace's drive events over the world's volumes.

#include "mac/RemovableMedia.h"

#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Records the drive notifications in the order they are delivered, as "+path" for a mount and
// "-path" for an unmount. RemovableMedia and its notification center are static, so the state is
// reset before observing starts and the observers are taken away after each test.
class RemovableMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::RemovableMedia::reset();
        for (const char* name : {mac::kWorkspaceDidMountNotification, mac::kWorkspaceDidUnmountNotification})
            tokens_.push_back(
                mac::RemovableMedia::notificationCenter().addObserver(name, [this](const mac::Notification& n) {
                    // Strict on purpose of the check: a missing path key or a value that is not a
                    // std::string throws here.
                    const auto& path = std::any_cast<const std::string&>(n.userInfo.at(mac::kWorkspaceDevicePathKey));
                    heard_.push_back((n.name == mac::kWorkspaceDidMountNotification ? "+" : "-") + path);
                }));
    }
    void TearDown() override {
        // The observers hold this fixture's pointer, so they must go before it does. The drain
        // after that runs what is still queued while the fixture exists.
        for (auto token : tokens_)
            mac::RemovableMedia::notificationCenter().removeObserver(token);
        mac::MainLoop::main().drain();
    }
    // Notifications arrive through the main loop, so it is drained first. The list is not cleared:
    // a later call returns the earlier entries too.
    std::vector<std::string> heard() {
        mac::MainLoop::main().drain();
        return heard_;
    }

    testsupport::TempRoot root_;
    std::vector<mac::ObserverToken> tokens_;
    std::vector<std::string> heard_;
};

TEST_F(RemovableMediaTest, EachRemovableVolumeIsAnnouncedOnceAndItsLeavingToo) {
    const mac::Value usb = mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "USB"}});
    EXPECT_EQ(mac::RemovableMedia::mount("KEY", usb), "/Volumes/KEY");
    EXPECT_EQ(mac::RemovableMedia::mount("Backup", mac::Value::dictionary({{"BusProtocol", "SATA"}})),
              "/Volumes/Backup");
    // KEY was already announced by its mount, so this check must not announce it again. Backup has
    // no "Removable" entry and stays silent.
    mac::RemovableMedia::checkForRemovableMedia();
    EXPECT_THAT(heard(), ElementsAre("+/Volumes/KEY"));
    EXPECT_THAT(mac::RemovableMedia::mountedRemovableMedia(), ElementsAre("/Volumes/KEY"));

    // A volume that is not removable is not ejected; a removable one is, and is announced as gone.
    EXPECT_FALSE(mac::RemovableMedia::unmountAndEjectDeviceAtPath("/Volumes/Backup"));
    EXPECT_TRUE(mac::RemovableMedia::unmountAndEjectDeviceAtPath("/Volumes/KEY"));
    EXPECT_FALSE(std::filesystem::exists(root_.host("/Volumes/KEY")));
    EXPECT_THAT(heard(), ElementsAre("+/Volumes/KEY", "-/Volumes/KEY"));
    // Two, because the refused attempt on Backup is journaled as well as the eject of KEY.
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceEjectJournalKind).size(), 2u);
    EXPECT_FALSE(mac::WorldState::read(mac::kVolumesWorldDocument).contains("/Volumes/KEY"));
}

TEST_F(RemovableMediaTest, OnlyAPlainNameBecomesAVolume) {
    for (const char* name : {"", ".", "..", "a/b", "../etc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mac::RemovableMedia::mount(name, mac::Value::dictionary({{"Removable", true}})), "");
    }
    // Begins with /Volumes but leads to /Applications, so a test of the prefix alone would let it
    // through.
    EXPECT_FALSE(mac::RemovableMedia::unmount("/Volumes/../Applications"));
    EXPECT_FALSE(mac::RemovableMedia::unmount("/Applications"));
    EXPECT_TRUE(std::filesystem::exists(root_.host("/Applications")));
    EXPECT_TRUE(heard().empty());
}

} // namespace
