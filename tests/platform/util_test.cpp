/*
 * Checks four separate helpers in one program: the assertion handler, the random texts, the locked
 * flag and the PPD reader. The handler and flag tests each use a fixture with its own temporary
 * root, through which they read the log or create files to lock. The random text test depends on a
 * virtual clock, because the clock seeds the generator. The PPD tests need no fixture and work on
 * strings alone.
 */
#include "mac/CatalogInfo.h"
#include "mac/Clock.h"
#include "mac/SystemLog.h"
#include "platform/util/LockedFlag.h"
#include "platform/util/PrinterDriver.h"
#include "platform/util/RandomText.h"
#include "platform/util/TeskAssertionHandler.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Handler and echo setting both outlast a single test, so SetUp and TearDown change them in pairs.
class AssertionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::SystemLog::setEchoToStderr(false);
        TeskAssertionHandler::installForCurrentThread();
    }
    void TearDown() override {
        TeskAssertionHandler::uninstallForCurrentThread();
        mac::SystemLog::setEchoToStderr(true);
    }
    // Reads the log afresh on each call, so a test must call it after the assertion it wants to
    // find.
    std::string console() const { return root.readFile(mac::SystemLog::logFileMacPath()); }

    testsupport::TempRoot root;
};

// The assertion only reports, so the function still needs its own answer for a zero divisor.
int checkedDivide(int a, int b) {
    // The condition states what must hold. With b at 0 the message reads "divisor is 0 for quota".
    TeskCAssert(b != 0, "divisor is %d for %@", b, std::string("quota"));
    return b == 0 ? a : a / b; // execution goes on after the report
}

TEST_F(AssertionHandlerTest, FunctionFailureIsReportedAndExecutionContinues) {
    // The result is a itself, 1, which can only be returned if control came back from the
    // assertion.
    EXPECT_EQ(checkedDivide(1, 0), 1);
    std::string text = console();
    EXPECT_NE(text.find("*** Assertion failure in - checkedDivide, "), std::string::npos) << text;
    // Only the file's name and the colon are compared, so the directory it was built from does not
    // matter.
    EXPECT_NE(text.find("util_test.cpp:"), std::string::npos) << text;
    EXPECT_NE(text.find("divisor is 0 for quota"), std::string::npos) << text;
}

TEST_F(AssertionHandlerTest, MethodFailureNamesClassAndSelector) {
    bool continued = false;
    // If the handler threw here, the exception would leave the test before continued is set.
    TeskAssert(false, "HSSettings", "saveToPath:", "could not save %@", std::string("Settings.xml"));
    continued = true;
    EXPECT_TRUE(continued);
    std::string text = console();
    EXPECT_NE(text.find("*** Assertion failure in - [HSSettings saveToPath:], "), std::string::npos) << text;
    EXPECT_NE(text.find("could not save Settings.xml"), std::string::npos) << text;
}

TEST_F(AssertionHandlerTest, OtherThreadsKeepTheDefaultHandling) {
    bool threw = false;
    // SetUp installed the handler on the test's thread only. The worker has none and gets the
    // default, which throws TeskAssertionFailure.
    std::thread worker([&] {
        try {
            TeskCAssert(false, "worker assertion");
        } catch (const TeskAssertionFailure&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_TRUE(threw);
    // The default handling writes no report to this log, so the message must be absent.
    EXPECT_EQ(console().find("worker assertion"), std::string::npos);
}

TEST(RandomText, CharacterSetsAndSameSecondRepeats) {
    // Lasts for the whole test, so every call below sees the virtual time and equal texts do not
    // depend on how fast the test runs.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1300000000));

    std::string hex = RandomAlphanumericString(1000);
    ASSERT_EQ(hex.size(), 1000u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(hex.find_first_of("ABCDEF"), std::string::npos);
    // Each call seeds anew from the clock, so within one second the same length gives the same
    // text. Callers cannot count on two different results.
    EXPECT_EQ(RandomAlphanumericString(1000), hex);

    std::string unambiguous = RandomUnambiguousString(1000);
    ASSERT_EQ(unambiguous.size(), 1000u);
    // The set leaves out characters that are easily confused, such as 0 and O, 1 and I, 5 and S,
    // or 8 and B.
    EXPECT_EQ(unambiguous.find_first_not_of("34679ACEFGHJKLMNPQRTWXY"), std::string::npos);
    EXPECT_EQ(RandomUnambiguousString(1000), unambiguous);

    mac::Clock::advance(1000);
    EXPECT_NE(RandomUnambiguousString(1000), unambiguous);

    EXPECT_EQ(RandomAlphanumericString(0), "");
    // A negative length is treated like zero and must not turn into a huge unsigned size.
    EXPECT_EQ(RandomUnambiguousString(-3), "");
}

class LockedFlagTest : public ::testing::Test {
protected:
    // Reads the flags back from the item itself, so the tests do not rely on the return value of
    // the setters.
    bool locked(const std::string& macPath) {
        auto flags = mac::readNodeFlags(macPath);
        return flags && (*flags & mac::kNodeLockedMask) != 0;
    }
    testsupport::TempRoot root;
    const std::string folder = "/Applications/Tarvolk Rurarud.app";
};

TEST_F(LockedFlagTest, RecursiveUnlockClearsEveryItem) {
    // The files lie at different depths, the deepest four folders below the top, so a walk that
    // stops early is noticed.
    const std::string items[] = {folder + "/Contents/Info.plist", folder + "/Contents/MacOS/Lantrove",
                                 folder + "/Contents/Resources/lcid/1033/strings.xml"};
    for (const auto& item : items)
        root.writeFile(item, "x");
    ASSERT_TRUE(SetLockedFlagRecursively(folder, true));
    EXPECT_TRUE(locked(folder));
    // writeFile created this folder on the way to strings.xml, and it must be locked like the
    // files.
    EXPECT_TRUE(locked(folder + "/Contents/Resources/lcid"));
    for (const auto& item : items)
        EXPECT_TRUE(locked(item)) << item;

    ASSERT_TRUE(SetLockedFlagRecursively(folder, false));
    EXPECT_FALSE(locked(folder));
    for (const auto& item : items)
        EXPECT_FALSE(locked(item)) << item;
}

TEST_F(LockedFlagTest, KeepsOtherBitsAndHandlesSingleFiles) {
    const std::string file = folder + "/Contents/Info.plist";
    root.writeFile(file, "x");
    // The value 6 has two bits set besides the locked one, which both setters must leave alone: 6
    // becomes 7 and then 6 again.
    ASSERT_EQ(setxattr(root.host(file).c_str(), mac::kNodeFlagsAttribute, "6", 1, 0), 0);
    // On a plain file the recursive call has nothing to descend into and acts on that one item.
    ASSERT_TRUE(SetLockedFlagRecursively(file, true));
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(7));
    ASSERT_TRUE(SetLockedFlag(file, false));
    EXPECT_EQ(mac::readNodeFlags(file), std::optional<uint16_t>(6));
}

TEST_F(LockedFlagTest, MissingPathsAndPathsLeavingTheRootFail) {
    EXPECT_FALSE(SetLockedFlagRecursively("/Applications/Missing.app", false));
    EXPECT_FALSE(SetLockedFlag("/Applications/Missing.app", true));
    // A path that climbs above the root is refused, as is one that does not start with a slash.
    EXPECT_FALSE(SetLockedFlag("/../outside", true));
    EXPECT_FALSE(SetLockedFlag("relative/path", true));

    // A link inside the root that points at a host file outside it is refused, and the host file stays
    // untouched.
    fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside.txt");
    // The name is built from the root's own folder name, which ties the file to this run.
    std::ofstream(outside) << "host";
    root.writeFile(folder + "/Contents/Info.plist", "x");
    fs::create_symlink(outside, root.host(folder + "/Contents/link"));
    EXPECT_FALSE(SetLockedFlag(folder + "/Contents/link", true));
    // One refused link among the contents is enough to make the recursive call fail.
    EXPECT_FALSE(SetLockedFlagRecursively(folder, true));
    char buffer[8];
    // A negative result means the attribute is not there, so nothing was written through the link.
    EXPECT_LT(getxattr(outside.c_str(), mac::kNodeFlagsAttribute, buffer, sizeof buffer), 0);
    fs::remove(outside);
}

TEST(PrinterDriver, ReadsManufacturerAndModelWhateverTheLineEnds) {
    // Covers the three line end styles with the same four lines of text.
    for (const std::string eol : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        // The entries before and after the wanted ones must be passed over, and ShortNickName must
        // not be taken for the model.
        std::string ppd = "*PPD-Adobe: \"4.3\"" + eol + "*Manufacturer: \"hp\"" + eol +
                          "*ModelName:   \"HP LaserJet 4050\"" + eol + "*ShortNickName: \"x\"" + eol;
        auto driver = PrinterDriver::driverForPDDString(ppd);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->manufacturer(), std::optional<std::string>("HP"));
        EXPECT_EQ(driver->name(), std::optional<std::string>("HP LaserJet 4050"));
        EXPECT_EQ(driver->path(), std::nullopt);
    }
}

TEST(PrinterDriver, OnlyLowerCaseHpIsChanged) {
    const struct {
        // Each pair gives the value as written and as stored. Only the first pair differs.
        std::string written, stored;
    } cases[] = {{"hp", "HP"}, {"HP", "HP"}, {"Hp", "Hp"}, {"hp inc", "hp inc"}, {"Epson", "Epson"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        auto driver = PrinterDriver::driverForPDDString("*Manufacturer: \"" + c.written + "\"\n*ModelName: M\n");
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->manufacturer(), std::optional<std::string>(c.stored));
    }
}

TEST(PrinterDriver, MissingEntriesGiveNull) {
    // No text at all is accepted as input and gives no driver.
    EXPECT_EQ(PrinterDriver::driverForPDDString(std::nullopt), nullptr);
    EXPECT_EQ(PrinterDriver::driverForPDDString("*ModelName: \"LaserJet\"\n"), nullptr);
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer: \"hp\"\n"), nullptr);
    // An entry without a value does not take the next line as its value.
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer:\n*ModelName: \"LaserJet\"\n"), nullptr);
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer: \"hp\"\n*ModelName:"), nullptr);

    PrinterDriver driver;
    // A driver made directly starts without a name, and its path can be set without one.
    EXPECT_EQ(driver.name(), std::nullopt);
    driver.setPath("/Library/Printers/PPDs/x.ppd");
    EXPECT_EQ(driver.path(), std::optional<std::string>("/Library/Printers/PPDs/x.ppd"));
}

} // namespace
