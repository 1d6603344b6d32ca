// Drive facts from the disk utility's stand-in and the removable-drive watcher, over the world's
// volumes.

#include "setup/worker/MountedDriveHelper.h"
#include "setup/worker/MountedDriveInfo.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/RemovableMedia.h"
#include "mac/SystemLog.h"
#include "mac/WorldState.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Mounts simulated volumes in a temporary root and checks what is learnt about each drive and what
// registered delegates are told. This function adds a simulated disk utility to the small world,
// at the path where the drive code runs it, so the facts passed to mount() come back through that
// tool. The helper is a shared object, and mount and unmount news waits in the main loop: a test
// has to call deliver() before it looks at what a delegate recorded.
mac::Value worldWithDiskUtility() {
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Tools", mac::Value::dictionary({{MountedDriveInfo::kDiskUtilityPath, "sim/diskutil/sim-diskutil"}}));
    return world;
}

// Leaves out an optical device type, so a drive with these facts counts as a plain USB key.
mac::Value usbFacts(const char* format = "MS-DOS FAT32") {
    return mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "USB"}, {"FilesystemName", format}});
}

// Keeps the paths in order of arrival, so tests can compare order as well as content. A missing
// path is recorded as "(none)" and does not vanish.
struct RecordingDelegate : MountedDriveDelegate {
    std::vector<std::string> mounted;
    std::vector<std::string> unmounted;
    void newDriveMounted(const MountedDriveInfoRef& drive) override {
        mounted.push_back(drive->driveMountPath().value_or("(none)"));
    }
    void driveUnmountedFromPath(const std::optional<std::string>& path) override {
        unmounted.push_back(path.value_or("(none)"));
    }
};

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loop is bound to the test's thread and emptied before the media are reset, so
        // nothing queued by an earlier test is delivered in this one.
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::RemovableMedia::reset();
    }
    // Runs what is still queued while the temporary root and the log exist; members are destroyed
    // only after TearDown().
    void TearDown() override { mac::MainLoop::main().drain(); }

    // Delivers the workspace's notifications.
    static void deliver() { mac::MainLoop::main().drain(mac::kDefaultRunLoopMode); }

    // Members are built in this order and destroyed in reverse, so virtual time is in force before
    // the root is made and until after it is gone.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::TempRoot root_{worldWithDiskUtility()};
    testsupport::AppLog log_;
};

TEST_F(DriveTest, FactsFollowWhatTheDiskUtilitySaysOfTheVolume) {
    struct Case {
        const char* label;
        mac::Value facts; // null: no entry, a fixed disk
        std::optional<std::string> protocol;
        bool usb, fat, optical;
    };
    // The protocol is compared exactly, so "usb" is reported but does not count as USB, whereas
    // "msdos fat16" is still recognised as FAT. Of the optical types, CD-ROM counts as an optical
    // drive here and DVD-ROM does not.
    const Case cases[] = {
        {"USB key", usbFacts(), "USB", true, true, false},
        {"lower-case usb, fat in lower case",
         mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "usb"}, {"FilesystemName", "msdos fat16"}}),
         "usb", false, true, false},
        {"CD",
         mac::Value::dictionary({{"Removable", true},
                                 {"BusProtocol", "ATAPI"},
                                 {"FilesystemName", "ISO 9660"},
                                 {"OpticalDeviceType", "CD-ROM"}}),
         "ATAPI", false, false, true},
        {"DVD", mac::Value::dictionary({{"Removable", true}, {"OpticalDeviceType", "DVD-ROM"}}), std::nullopt, false,
         false, false},
        {"fixed disk", mac::Value(), "SATA", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The volumes stay mounted from case to case, so each gets a name of its own: Drive1,
        // Drive2 and so on.
        const std::string name = "Drive" + std::to_string(++n);
        const std::string mountPath = mac::RemovableMedia::mount(name, c.facts);
        ASSERT_EQ(mountPath, "/Volumes/" + name);
        // Removes the volume's entry so that the disk utility has no record of it; it then answers
        // as for a fixed disk, with SATA as the protocol.
        if (c.facts.isNull())
            mac::WorldState::update(mac::kVolumesWorldDocument, [&](mac::Value& doc) { doc.erase(mountPath); });
        root_.writeFile(mountPath + "/Setup/readme.txt", "hello");
        // A folder on the drive is asked through its volume's root.
        auto drive = MountedDriveInfo::driveInfoWithMountPath(mountPath + "/Setup");
        ASSERT_NE(drive, nullptr);
        // The drive keeps the path it was asked for, folder included, even though its facts are
        // those of the whole volume.
        EXPECT_EQ(drive->driveMountPath(), mountPath + "/Setup");
        EXPECT_EQ(drive->driveProtocol(), c.protocol);
        EXPECT_EQ(drive->isUSB(), c.usb);
        EXPECT_EQ(drive->isFAT(), c.fat);
        EXPECT_EQ(drive->isOpticalDrive(), c.optical);
        EXPECT_TRUE(drive->driveHasReadWritePermissions());
        EXPECT_FALSE(drive->hotspotVersionOnDriveRoot());
    }
    EXPECT_EQ(MountedDriveInfo::driveInfoWithMountPath(std::nullopt), nullptr);
}

TEST_F(DriveTest, WithoutTheDiskUtilityNothingIsKnown) {
    // With the tool's file gone it cannot be launched. The drive object is still created, only
    // without protocol and format, and the failure goes to the log.
    std::filesystem::remove(root_.host(MountedDriveInfo::kDiskUtilityPath));
    const std::string mountPath = mac::RemovableMedia::mount("KEY", usbFacts());
    auto drive = MountedDriveInfo::driveInfoWithMountPath(mountPath);
    ASSERT_NE(drive, nullptr);
    EXPECT_FALSE(drive->driveProtocol());
    EXPECT_FALSE(drive->driveFormat());
    EXPECT_FALSE(drive->isUSB());
    EXPECT_FALSE(drive->isFAT());
    EXPECT_THAT(log_.text(), HasSubstr("diskutil NSTask exception:\n"));
}

TEST_F(DriveTest, TheApplicationAndTheSettingsOnTheDriveAreFound) {
    const std::string mountPath = mac::RemovableMedia::mount("KEY", usbFacts());
    root_.writeFile(mountPath + "/Rurarud.app/Contents/Info.plist",
                    mac::serializePlist(
                        mac::Value::dictionary({{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "7.3"}})));
    root_.writeFile(mountPath + "/Settings/Settings.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings WirelessSSID=\"Home\"></Settings>\n");
    EXPECT_EQ(MountedDriveHelper::hotspotAppAtDrivePath(mountPath), "Rurarud.app");
    auto drive = MountedDriveInfo::driveInfoWithMountPath(mountPath);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->hotspotVersionOnDriveRoot(), "2.1.7.3");
    auto settings = drive->hotspotSettingsOnDriveRoot();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->wirelessSSID(), "Home");
    const std::string description = drive->description();
    for (const char* text : {"Drive Mount Path", "/Volumes/KEY", "Ravozuz Version (if exists)", "2.1.7.3",
                             "Drive Protocol", "USB", "Can Read/Write", "true", "Drive Format", "MS-DOS FAT32"})
        EXPECT_THAT(description, HasSubstr(text));
    // A drive with nothing known must still describe itself, with "DNE" and "UNKNOWN" in place of
    // values, and without a mount path it has no settings.
    auto bare = MountedDriveInfo::driveInfoWithProtocol(std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
                                                        std::nullopt);
    EXPECT_THAT(bare->description(), HasSubstr("DNE"));
    EXPECT_THAT(bare->description(), HasSubstr("UNKNOWN"));
    EXPECT_EQ(bare->hotspotSettingsOnDriveRoot(), nullptr);
}

TEST_F(DriveTest, TheDriveForAPathMatchesWholePathComponents) {
    mac::RemovableMedia::mount("USB", usbFacts());
    mac::RemovableMedia::mount("USB 2", usbFacts());
    struct Case {
        const char* path;
        const char* drive; // null: none
    };
    // "/Volumes/USB" is a textual prefix of both "/Volumes/USB 2" and "/Volumes/USBX", so a plain
    // prefix test would pick the wrong drive for the first and some drive for the fourth. A match
    // has to end at a slash or at the end of the path.
    const Case cases[] = {
        {"/Volumes/USB 2/Setup.app", "/Volumes/USB 2"},
        {"/Volumes/USB/Setup.app", "/Volumes/USB"},
        {"/Volumes/USB", "/Volumes/USB"},
        {"/Volumes/USBX/Setup.app", nullptr},
        {"/Applications/Setup.app", nullptr},
    };
    MountedDriveHelper& helper = MountedDriveHelper::sharedHelper();
    ASSERT_EQ(helper.mountedDevices().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto drive = helper.mountedDriveForPath(c.path);
        if (!c.drive) {
            EXPECT_EQ(drive, nullptr);
            continue;
        }
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->driveMountPath(), c.drive);
    }
}

TEST_F(DriveTest, DelegatesHearOfUSBDrivesComingAndGoing) {
    MountedDriveHelper& helper = MountedDriveHelper::sharedHelper();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto stranger = std::make_shared<RecordingDelegate>();
    // Registering the same delegate twice counts once, and removing one that was not registered
    // changes nothing, hence the count of 1.
    helper.registerDelegate(delegate);
    helper.registerDelegate(delegate);
    helper.unregisterDelegate(stranger);
    EXPECT_EQ(helper.delegateCount(), 1u);

    mac::RemovableMedia::mount("KEY", usbFacts());
    mac::RemovableMedia::mount(
        "DISC", mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "USB"}, {"OpticalDeviceType", "CD-ROM"}}));
    mac::RemovableMedia::mount(
        "DVD",
        mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "ATAPI"}, {"OpticalDeviceType", "DVD-ROM"}}));
    mac::RemovableMedia::mount("Backup", mac::Value()); // a fixed disk is not removable media
    deliver();
    // Of four volumes only the USB key is announced: DISC is on USB but optical, DVD is on ATAPI,
    // and Backup is not removable.
    EXPECT_THAT(delegate->mounted, ElementsAre("/Volumes/KEY"));

    // The drives are looked up before anything is ejected, since the helper finds them among the
    // mounted ones.
    auto key = helper.mountedDriveForPath("/Volumes/KEY");
    auto disc = helper.mountedDriveForPath("/Volumes/DISC");
    auto dvd = helper.mountedDriveForPath("/Volumes/DVD");
    EXPECT_FALSE(helper.ejectUSBDrive(nullptr));
    // Ejecting depends on the protocol, so the DVD on ATAPI is refused and stays mounted.
    EXPECT_FALSE(helper.ejectUSBDrive(dvd));
    EXPECT_TRUE(helper.ejectUSBDrive(disc)); // an optical drive on USB
    EXPECT_TRUE(helper.ejectUSBDrive(key));
    EXPECT_FALSE(std::filesystem::exists(root_.host("/Volumes/KEY")));
    EXPECT_TRUE(std::filesystem::exists(root_.host("/Volumes/DVD")));
    deliver();
    // DISC is reported as gone although its arrival was not announced; the order is that of the
    // ejections.
    EXPECT_THAT(delegate->unmounted, ElementsAre("/Volumes/DISC", "/Volumes/KEY"));

    helper.unregisterDelegate(delegate);
    EXPECT_EQ(helper.delegateCount(), 0u);
    // A drive mounted after the delegate has left must not reach it, so its record still holds
    // only the first key.
    mac::RemovableMedia::mount("LATER", usbFacts());
    deliver();
    EXPECT_THAT(delegate->mounted, ElementsAre("/Volumes/KEY"));
}

} // namespace
