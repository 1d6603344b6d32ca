// USB devices through the simulated IOKit ("USB" world state), the virtual-USB driver's removal
// through the privileged helper's stand-in (its tools act only inside the root and journal what they
// did), and the driver package and Desktop shortcut paths.

#include "engine/UsbDevices.h"

#include "WanWorld.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// The fixture keeps three kinds of state that the tests set up and then inspect: files under
// mac::PlatformRoot, the "Drivers" and "USB" world documents, and the journal with the helper's
// commands. The code under test and the checks meet only there, so a test must put its state in
// place before it calls the engine.
class UsbDevices : public WanWorld {
protected:
    // Parent directories are created first because an ofstream cannot create them. An existing
    // file is truncated and rewritten, so installDriver can run again for every case.
    static void makeFile(const std::string& macPath) {
        const fs::path host = mac::PlatformRoot::map(macPath);
        fs::create_directories(host.parent_path());
        std::ofstream(host) << "x";
    }
    static bool exists(const std::string& macPath) { return fs::exists(mac::PlatformRoot::map(macPath)); }

    // The driver as its installer left it.
    static void installDriver() {
        // The two SXUPTP bundles, the kext cache and the receipts are what the uninstall steps
        // delete. Other.kext is a bystander that has to survive. Extensions.mkext is left out
        // although a step removes it: rm -rf succeeds on a missing path, so the sequence carries
        // on.
        makeFile("/System/Library/Extensions/SXUPTP.kext/Contents/Info.plist");
        makeFile("/System/Library/Extensions/SXUPTPLegacy.kext/Contents/Info.plist");
        makeFile("/System/Library/Extensions/Other.kext/Contents/Info.plist");
        makeFile("/System/Library/Extensions.kextcache");
        makeFile("/Library/Receipts/Silex_kext.pkg/Contents/Info.plist");
        makeFile("/Library/Receipts/Silex_kext_legacy.pkg/Contents/Info.plist");
    }
    // Both keys are written on each call, with an empty array standing for false, so a case states
    // its driver and receipt in full and does not lean on what an earlier uninstall left.
    static void setDrivers(bool loaded, bool receipt) {
        mac::Value doc = mac::Value::dictionary(
            {{"LoadedExtensions", loaded ? mac::Value::array({"com.silex.driver.sxuptp"}) : mac::Value(mac::Array{})},
             {"PackageReceipts", receipt ? mac::Value::array({"com.silex.silex_kext"}) : mac::Value(mac::Array{})}});
        mac::WorldState::write("Drivers", doc);
    }
    // The elevated tasks the helper was asked to run: tool and arguments, in order.
    static std::vector<std::vector<std::string>> elevatedTasks() {
        std::vector<std::vector<std::string>> out;
        for (const auto& entry : mac::Journal::entries("HelperCommand")) {
            // rfind with position 0 matches only at the very start, so this is a prefix test;
            // other helper commands in the journal are skipped.
            if (entry["Selector"].asString().rfind("LaunchElevatedTask:", 0) != 0)
                continue;
            // Element 0 is the tool and element 2 the array of its arguments; element 1 is not
            // compared. The at() calls throw on a shorter entry, which fails the test instead of
            // reading past the end.
            const mac::Array& arguments = entry["Arguments"].arrayValue();
            std::vector<std::string> task{arguments.at(0).asString()};
            for (const auto& argument : arguments.at(2).arrayValue())
                task.push_back(argument.asString());
            out.push_back(task);
        }
        return out;
    }
    static void setUsb(const mac::Value& doc) { mac::WorldState::write("USB", doc); }
    // The caller passes the faults a device should show, such as PlugInError or InterfaceError,
    // and the two ids are added to the same dictionary. Without faults the device opens normally.
    static mac::Value device(int vendor, int product, mac::Dictionary failures = {}) {
        failures["idVendor"] = vendor;
        failures["idProduct"] = product;
        return mac::Value(std::move(failures));
    }
    std::size_t count(const std::string& text) const {
        const std::string log = logText();
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

// The order matters because a run that stops early must have executed exactly the first entries of
// this list. Unloading comes first, so nothing is deleted if it fails; touching the Extensions
// directory comes last. With a missing receipt the run ends at entry 8, pkgutil, and entry 9 is
// not reached.
const std::vector<std::vector<std::string>> kUninstallSteps = {
    {"/sbin/kextunload", "-b", "com.silex.driver.sxuptp"},
    {"/bin/rm", "-rf", "/System/Library/Extensions/SXUPTP.kext"},
    {"/bin/rm", "-rf", "/System/Library/Extensions/SXUPTPLegacy.kext"},
    {"/bin/rm", "-rf", "/System/Library/Extensions.kextcache"},
    {"/bin/rm", "-rf", "/System/Library/Extensions.mkext"},
    {"/bin/rm", "-rf", "/Library/Receipts/Silex_kext_legacy.pkg"},
    {"/bin/rm", "-rf", "/Library/Receipts/Silex_kext.pkg"},
    {"/usr/sbin/pkgutil", "--forget", "com.silex.silex_kext"},
    {"/usr/bin/touch", "/System/Library/Extensions"},
};

// The three cases stop after 9, 1 and 8 steps. A kextunload of a driver that is not loaded fails
// at once and leaves the files; a missing receipt fails only at pkgutil, when the files are
// already gone. Either failure gives the answer 1 and names the tool in the log.
TEST_F(UsbDevices, UninstallRunsTheStepsInOrderAndStopsAtTheFirstFailure) {
    useHelper();
    struct Case {
        const char* name;
        bool loaded, receipt;
        int answer;
        std::size_t steps;      // how many of the steps ran
        const char* failedTool; // logged, or null
    } cases[] = {
        {"a loaded driver with its receipt", true, true, 0, 9, nullptr},
        {"no driver loaded: nothing removed", false, true, 1, 1, "/sbin/kextunload"},
        {"no receipt: the files are gone, nothing is touched", true, false, 1, 8, "/usr/sbin/pkgutil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have deleted the files, so the driver is installed afresh each
        // time.
        installDriver();
        setDrivers(c.loaded, c.receipt);
        // The journal is emptied so that elevatedTasks returns this case's steps alone. The log is
        // not emptied; its length is remembered instead and only the text added after it is
        // searched.
        mac::Journal::clear();
        const std::string before = logText();

        EXPECT_EQ(UninstallVUSB(), c.answer);
        const auto tasks = elevatedTasks();
        // This has to be an ASSERT: with more than nine tasks the loop below would index past the
        // end of kUninstallSteps.
        ASSERT_EQ(tasks.size(), c.steps);
        for (std::size_t i = 0; i < tasks.size(); ++i)
            EXPECT_EQ(tasks[i], kUninstallSteps[i]) << "step " << i + 1;

        // More than one step means that kextunload succeeded. Even the case that fails at step 8
        // counts as removed, since all the rm steps precede pkgutil.
        const bool removed = c.steps > 1;
        EXPECT_EQ(exists("/System/Library/Extensions/SXUPTP.kext"), !removed);
        EXPECT_EQ(exists("/System/Library/Extensions/SXUPTPLegacy.kext"), !removed);
        EXPECT_EQ(exists("/System/Library/Extensions.kextcache"), !removed);
        EXPECT_EQ(exists("/Library/Receipts/Silex_kext.pkg"), !removed);
        EXPECT_TRUE(exists("/System/Library/Extensions/Other.kext/Contents/Info.plist"));
        // This holds in every case: the driver was unloaded by the first step, or the list was
        // empty from the start.
        EXPECT_TRUE(mac::WorldState::read("Drivers")["LoadedExtensions"].arrayValue().empty());
        const std::string added = logText().substr(before.size());
        if (c.failedTool)
            EXPECT_NE(added.find(std::string("UninstallVUSB task failed: ") + c.failedTool), std::string::npos);
        else
            EXPECT_EQ(added.find("UninstallVUSB task failed"), std::string::npos);
    }
}

// A matching id is not enough: the plug-in and the device interface must open too. A device that
// fails does not end the search, as the row with a failing device ahead of a good one shows. The
// ids are logged in decimal, so 0x1234 and 0x5678 appear as 4660 and 22136, while error codes
// appear in hex.
TEST_F(UsbDevices, ADeviceIsPresentWhenIOKitFindsItAndItsInterfacesOpen) {
    constexpr mac::IOReturn kError = mac::kIOReturnError;
    struct Case {
        const char* name;
        mac::Value usb;
        bool present;
        const char* logged; // a line the lookup logs, or null for none at all
    } cases[] = {
        {"no USB document", mac::Value(), false, nullptr},
        {"another device only", mac::Value::dictionary({{"Devices", mac::Value::array({device(1, 2)})}}), false,
         nullptr},
        {"the device", mac::Value::dictionary({{"Devices", mac::Value::array({device(1, 2), device(0x1234, 0x5678)})}}),
         true, "Found our device (vendor = 4660, product = 22136)\n"},
        {"its plug-in fails",
         mac::Value::dictionary({{"Devices", mac::Value::array({device(0x1234, 0x5678, {{"PlugInError", kError}})})}}),
         false, "Unable to create a plug-in (e00002bc)\n"},
        {"its device interface fails",
         mac::Value::dictionary(
             {{"Devices", mac::Value::array({device(0x1234, 0x5678, {{"InterfaceError", kError}})})}}),
         false, "Couldn\u2019t create a device interface (e00002bc)\n"},
        {"a failing one before a good one",
         mac::Value::dictionary({{"Devices", mac::Value::array({device(0x1234, 0x5678, {{"InterfaceError", kError}}),
                                                                device(0x1234, 0x5678)})}}),
         true, "Found our device (vendor = 4660, product = 22136)\n"},
        {"no master port",
         mac::Value::dictionary(
             {{"MasterPortError", kError}, {"Devices", mac::Value::array({device(0x1234, 0x5678)})}}),
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The null value of the first row is written as an empty dictionary, so that lookup meets
        // a document with no Devices key.
        setUsb(c.usb.isNull() ? mac::Value(mac::Dictionary{}) : c.usb);
        const std::size_t before = logText().size();
        EXPECT_EQ(IsUSBDevicePresent(0x1234, 0x5678), c.present);
        const std::string added = logText().substr(before);
        // A row without a logged line demands complete silence, so a missing device or master port
        // must not add anything to the log.
        if (c.logged)
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        else
            EXPECT_EQ(added, "");
    }
}

// The package directory is built from the first two parts of ProductVersion: 10.8.5 gives 10_8,
// and the final 5 is dropped. The plist must exist before the call, since the version is read from
// it.
TEST_F(UsbDevices, DriverPackageFollowsTheSystemsMinorVersion) {
    const fs::path plist = mac::PlatformRoot::map("/System/Library/CoreServices/SystemVersion.plist");
    fs::create_directories(plist.parent_path());
    mac::writePlistFile(plist, mac::Value::dictionary({{"ProductVersion", "10.8.5"}}));
    std::wstring path;
    ASSERT_TRUE(GetVirtualUSBDriverPackagePath(&path));
    EXPECT_EQ(path, L"/Applications/Tarvolk Rurarud.app/Contents/Resources/drivers/10_8/Silex_kext.pkg");
}

TEST_F(UsbDevices, ShortcutsLieOnTheDesktopUnderASafeName) {
    // Slashes and embedded NULs become underscores, which keeps the name a single path component;
    // dots stay. The third model passes its length, 6, because a constructor without one would
    // stop at the NUL. Its literal is split in two because "\0373" would be read as the octal
    // escape \037 followed by 3.
    struct Case {
        std::wstring model;
        std::wstring fileName; // empty: refused
    } cases[] = {
        {L"Tw373", L"Tw373 USB.webloc"},
        {L"../../Library/x", L".._.._Library_x USB.webloc"},
        {std::wstring(L"Tw\0"
                      L"373",
                      6),
         L"Tw_373 USB.webloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::wideToUtf8(c.fileName));
        std::wstring path;
        ASSERT_TRUE(GetUSBWeblocPath(c.model, &path));
        EXPECT_EQ(path.rfind(L"/Users/", 0), 0u);
        const std::wstring tail = L"/Desktop/" + c.fileName;
        // Without this check a path shorter than the tail would make the unsigned subtraction
        // below wrap round, and substr would throw.
        ASSERT_GE(path.size(), tail.size());
        EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    }
}

} // namespace
