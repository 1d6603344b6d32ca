/*
 * Writes through the log into a temporary root and reads the file back to check its opening lines,
 * level filter, formatting, rotation, names and time stamps. The log is process-wide state, so a
 * fixture test calls open() first, which starts a new session and sets the level to verbose.
 * Opening also shifts earlier files to numbered copies. Every log line opens the file again, so
 * the text can be read at any point without closing the log.
 */
#include "platform/log/TeskLog.h"

#include "mac/Clock.h"
#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Both constants follow from the names that open() passes. The folder keeps upper case and loses
// the spaces; the file name is lower-cased and its parts are joined with dots. A change in one
// place needs the same change in the others.
const char* kLogFolder = "/Users/tester/Library/Logs/Tarvolk/TarvolkRurarud";
const std::string kLogFile = std::string(kLogFolder) + "/tarvolk.tarvolkrurarud.setup.log";

// "2011-05-03 14:22:07.123 " at the start of a line: 'd' stands for a digit.
bool startsWithStamp(const std::string& line) {
    // The shape is 24 characters long with its last space. Other tests rely on that number as the
    // position where the level tag begins.
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
    // Keeps the loop inside the line. Text after the stamp is allowed and not looked at.
    if (line.size() < shape.size())
        return false;
    // Characters other than 'd' must match literally. The cast is needed because isdigit is
    // undefined for negative values, which a plain char may hold for bytes above 127.
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    return true;
}

class TeskLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ variable before a stamp is written.
        tzset();
    }
    void open() {
        TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
        TeskLogSetLevel(kTeskLogVerbose);
    }
    // Splits at line ends and keeps empty lines, which the check of the opening lines counts on.
    // Text after the last line end is left out, so an unfinished line does not appear.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string text = root.readFile(kLogFile), line;
        for (char c : text) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    }
    std::string text() const { return root.readFile(kLogFile); }
    testsupport::TempRoot root;
};

TEST(TeskLogFresh, NothingIsWrittenBeforeTheLogIsOpened) {
    // A re-executed child starts with the log closed, whatever other tests did in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 1 if a log folder appeared or the log calls itself
    // enabled, 0 otherwise. Its root is made inside the child, where the log calls run.
    EXPECT_EXIT(
        {
            testsupport::TempRoot root;
            TeskLog(kTeskLogGlobal, "too early");
            TeskLogW(kTeskLogGlobal, L"too early");
            bool wrote = fs::exists(root.path() / "Users/tester/Library/Logs/Tarvolk");
            bool enabled = TeskLogIsEnabled();
            std::error_code ec;
            fs::remove_all(root.path(), ec); // exit skips the root's own clean-up
            std::exit(wrote || enabled ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TeskLogTest, OpeningWritesBannerOsAndBundleVersion) {
    open();
    auto l = lines();
    // Stops the test here if the file is too short for the indexes used below.
    ASSERT_GE(l.size(), 9u);
    // The session begins with an empty verbose message: stamp and tag with nothing behind them,
    // then a blank line before the banner.
    EXPECT_TRUE(startsWithStamp(l[0]) && l[0].substr(24) == "[Verbose] ") << l[0];
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "----- New Tarvolk Tarvolk Rurarud (Setup) logging session started -----");
    EXPECT_NE(text().find("[Global] OS version: 10.8.5\n\n"), std::string::npos);
    EXPECT_NE(text().find("[Global] Application bundle version: 1.0.0.0\n"), std::string::npos);
}

TEST_F(TeskLogTest, LevelTestDecidesWhatIsWritten) {
    open();
    TeskLogSetLevel(kTeskLogInfo);
    TeskLog(kTeskLogVerbose, "hidden verbose");
    TeskLog(kTeskLogInfo, "shown %@", "info");
    TeskLog(7, "odd level");
    TeskLog(-5, "very global");
    // At -1 errors are held back too, and only global messages still pass. The change of level is
    // itself logged as a global message, so it is seen even at this setting.
    TeskLogSetLevel(-1);
    TeskLog(kTeskLogError, "hidden error");
    TeskLog(kTeskLogGlobal, "still global");
    std::string t = text();
    EXPECT_EQ(t.find("hidden"), std::string::npos);
    EXPECT_NE(t.find("[Info] shown info\n"), std::string::npos);
    EXPECT_EQ(t.find("odd level"), std::string::npos);
    EXPECT_NE(t.find("[???] very global\n"), std::string::npos);
    EXPECT_NE(t.find("[Global] <--- New logging level\n"), std::string::npos);
    EXPECT_NE(t.find("[Global] still global\n"), std::string::npos);
    EXPECT_EQ(TeskLogGetLevel(), -1);
}

TEST_F(TeskLogTest, WideMessagesAreWrittenLiterallyAndCut) {
    open();
    // The finished message must not serve as a format again: "(%d%%s)" with 5 becomes "(5%s)", and
    // a second pass would take "%s" for an argument.
    TeskLogW(kTeskLogInfo, L"100%% of %ls joined (%d%%s)", L"Café-Netz ✓", 5);
    // The message is cut at 4095 bytes, so of these 5000 letters 4095 are written and no longer
    // run of them may appear.
    std::wstring longText(5000, L'y');
    TeskLogW(kTeskLogInfo, L"%ls", longText.c_str());
    std::string t = text();
    EXPECT_NE(t.find("[Info] 100% of Café-Netz ✓ joined (5%s)\n"), std::string::npos);
    EXPECT_NE(t.find("[Info] " + std::string(4095, 'y') + "\n"), std::string::npos);
    EXPECT_EQ(t.find(std::string(4096, 'y')), std::string::npos);
}

TEST_F(TeskLogTest, WideMessageCutKeepsWholeCharacters) {
    open();
    std::wstring text3(2000, L'€'); // three UTF-8 bytes each: 6000 bytes
    TeskLogW(kTeskLogInfo, L"%ls", text3.c_str());
    std::string t = text();
    // Seven is the length of "[Info] ", so start points at the first character of the message.
    auto start = t.find("[Info] ") + 7;
    auto end = t.find('\n', start);
    // The expected length is the largest multiple of three within 4095 bytes. 4095 is 3 times
    // 1365, so 1365 characters are kept and nothing is lost at the cut.
    EXPECT_EQ(end - start, 4095u - 4095u % 3);
}

TEST_F(TeskLogTest, ReopeningRotatesNineCopies) {
    // Eleven sessions are one more than the current file and nine copies can hold. Session 10 is
    // current, copy 1 holds session 9, copy 9 holds session 1, and session 0 is gone.
    for (int i = 0; i < 11; ++i) {
        open();
        TeskLog(kTeskLogInfo, "session %d", i);
    }
    EXPECT_NE(text().find("session 10"), std::string::npos);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        std::string copy = root.readFile(kLogFile + "." + std::to_string(n) + ".log");
        EXPECT_NE(copy.find("session " + std::to_string(10 - n)), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(root.host(kLogFile + ".10.log")));
}

TEST_F(TeskLogTest, RotationStopsAtAGap) {
    std::string base = std::string(kLogFolder) + "/r.log";
    // Copy 2 is missing, so the shifting ends there: the old copy 1 moves into the gap and copy 3
    // stays as it was. The current file is copied and not moved, so its text is found both in copy
    // 1 and under its own name.
    root.writeFile(base, "current");
    root.writeFile(base + ".1.log", "one");
    root.writeFile(base + ".3.log", "three");
    RotateNumberedCopies(base, 0, 9, "log");
    EXPECT_EQ(root.readFile(base + ".1.log"), "current");
    EXPECT_EQ(root.readFile(base + ".2.log"), "one");
    EXPECT_EQ(root.readFile(base + ".3.log"), "three");
    EXPECT_EQ(root.readFile(base), "current");
}

TEST_F(TeskLogTest, NamesAndFolders) {
    // Without any name the log goes under a fixed file name straight into the Logs folder.
    TeskLogInit(nullptr, nullptr, nullptr);
    EXPECT_TRUE(fs::exists(root.host("/Users/tester/Library/Logs/kelmarstrand.tesklogging.zeroinit.log")));
    // Missing parts are left out of the path, along with their dots. Spaces and slashes are
    // dropped too, so a name cannot add a folder level of its own.
    TeskLogInit(nullptr, "Only Part/Two", nullptr);
    EXPECT_TRUE(fs::exists(root.host("/Users/tester/Library/Logs/OnlyPartTwo/onlyparttwo.log")));
    ::setenv("RS_SIM_UID", "0", 1);
    // With user id 0 the folder lies under the machine's /Library and not under a user's home.
    EXPECT_EQ(TeskLogDirectory("Tarvolk", "Tarvolk Rurarud"), "/Library/Logs/Tarvolk/TarvolkRurarud");
    ::unsetenv("RS_SIM_UID");
}

TEST(FilterToFileNameCharacters, KeepsLettersDigitsDotsAndOptionallySpaces) {
    // Only ASCII letters and digits count: the accented letters in "Ünïcödé 9" vanish with all
    // their bytes, leaving "ncd 9".
    struct Case {
        const char* in;
        bool keepSpace;
        const char* out;
    } cases[] = {
        {"Tarvolk Rurarud", false, "TarvolkRurarud"},
        {"Tarvolk Rurarud", true, "Tarvolk Rurarud"},
        {"a/b:c-d.e", false, "abcd.e"},
        {"a/b:c-d e", true, "abcd e"},
        {"Ünïcödé 9", true, "ncd 9"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(FilterToFileNameCharacters(c.in, c.keepSpace), c.out);
    }
}

TEST_F(TeskLogTest, BundleVersionLineForms) {
    // The line joins two versions of two parts each: "1.0" and "2.5" give 1.0.2.5. A version with
    // three parts counts as 0.0, and a missing short version makes all four numbers zero.
    struct Case {
        mac::Value shortVersion, version;
        const char* line;
    } cases[] = {
        {"1.0", "2.5", "Application bundle version: 1.0.2.5"},
        {"1.0", "1.0.3", "Application bundle version: 1.0.0.0"},
        {mac::Value(), "7", "Application bundle version: 0.0.0.0"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        mac::Value info = mac::Value::dictionary({{"CFBundleIdentifier", "x"}});
        // A missing value leaves the key out of the property list altogether.
        if (!c.shortVersion.isNull())
            info.set("CFBundleShortVersionString", c.shortVersion);
        info.set("CFBundleVersion", c.version);
        mac::writePlistFile(root.host("/Volumes/Tarvolk/Setup.app/Contents/Info.plist"), info);
        TeskLogBundleVersion();
        EXPECT_NE(text().find(c.line), std::string::npos);
    }
    fs::remove(root.host("/Volumes/Tarvolk/Setup.app/Contents/Info.plist"));
    TeskLogBundleVersion();
    EXPECT_NE(text().find("Application bundle version: <NO BUNDLE>\n"), std::string::npos);
}

TEST_F(TeskLogTest, LinesFromThreadsNeverInterleave) {
    open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                TeskLog(kTeskLogInfo, "thread %d line %d %@", t, i, std::string(200, 'a' + t));
        });
    // All writers must have finished before the file is read, or the count at the end could fall
    // short.
    for (auto& th : threads)
        th.join();
    int count = 0;
    for (const auto& l : lines()) {
        auto at = l.find("[Info] thread ");
        // Passes over the opening lines, which come from no thread.
        if (at == std::string::npos)
            continue;
        ++count;
        // Each line whole: its own stamp, its thread's letter 200 times and nothing else.
        EXPECT_TRUE(startsWithStamp(l) && at == 24) << l;
        // The letters contain no space, so they begin after the last one. The thread's digit
        // stands 14 characters behind the start of "[Info] thread "; reading a single digit is
        // enough while there are fewer than ten threads.
        auto letters = l.rfind(' ') + 1;
        char letter = static_cast<char>('a' + (l[at + 14] - '0'));
        EXPECT_EQ(l.substr(letters), std::string(200, letter)) << l;
    }
    // Four threads with 50 lines each: none may be lost.
    EXPECT_EQ(count, 200);
}

} // namespace

namespace {

// Each line opens the file anew: one removed meanwhile comes back, and a link put in its place is not
// followed (the line is lost rather than written where the link points).
TEST_F(TeskLogTest, EachLineOpensTheFileAnewAndFollowsNoLink) {
    open();
    fs::remove(root.host(kLogFile));
    TeskLog(kTeskLogInfo, "after removal");
    EXPECT_NE(text().find("[Info] after removal"), std::string::npos);

    // The target lies beside the temporary root and not in it, so the root does not clean it up
    // and the test removes it at the end. Its name is derived from the root's name.
    const fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside.txt");
    { std::ofstream(outside) << "untouched"; }
    // A link cannot be created where a file already exists.
    fs::remove(root.host(kLogFile));
    fs::create_symlink(outside, root.host(kLogFile));
    TeskLog(kTeskLogInfo, "through a link");
    std::ifstream in(outside);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "untouched");
    fs::remove(outside);
}

} // namespace

namespace {

// The stamp is local time to the millisecond, digits padded, in virtual wall time; here in UTC and in a zone
// with an offset of its own.
TEST_F(TeskLogTest, StampIsLocalTimeToTheMillisecond) {
    struct Case {
        const char* zone;
        std::int64_t epochMs;
        const char* stamp;
    };
    // In a TZ string the sign counts westward: "UTC-05:30" is five and a half hours ahead of UTC,
    // so 14:22 becomes 19:52. "UTC+10" lies ten hours behind and takes the first moment of 2000
    // back into 1999.
    const Case cases[] = {
        {"UTC", 1304432527123, "2011-05-03 14:22:07.123"},   {"UTC", 1304432527000, "2011-05-03 14:22:07.000"},
        {"UTC", 1304432527999, "2011-05-03 14:22:07.999"},   {"UTC", 946684799999, "1999-12-31 23:59:59.999"},
        {"UTC", 946684800001, "2000-01-01 00:00:00.001"},    {"UTC-05:30", 1304432527045, "2011-05-03 19:52:07.045"},
        {"UTC+10", 946684800001, "1999-12-31 14:00:00.001"},
    };
    // Set before the log is opened, so every stamp in this test comes from the virtual clock.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        ::setenv("TZ", c.zone, 1);
        tzset();
        mac::Clock::setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::milliseconds(c.epochMs)));
        TeskLog(kTeskLogInfo, "stamped");
        EXPECT_EQ(lines().back(), std::string(c.stamp) + " [Info] stamped");
    }
    // A second later by the clock, and a millisecond into the next second.
    mac::Clock::setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::milliseconds(1304432527999)));
    ::setenv("TZ", "UTC", 1);
    // The last case left its own zone in force, so UTC has to be taken up again before the next
    // stamp.
    tzset();
    // 14:22:07.999 plus 1001 ms is 14:22:09.000: the milliseconds carry into the seconds and are
    // still written as three digits.
    mac::Clock::advance(1001);
    TeskLog(kTeskLogInfo, "later");
    EXPECT_EQ(lines().back(), "2011-05-03 14:22:09.000 [Info] later");
}

} // namespace
