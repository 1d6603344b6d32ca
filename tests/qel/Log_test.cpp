// Qel::Io::Log: names and folders, the line format, roll-over and purging of numbered files, and the
// trace log, in virtual time so file numbers are known.

#include "qel/Log.h"

#include "qel/Io.h"
#include "qel/QelTestSupport.h"
#include "qel/System.h"
#include "qel/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Qel::String;
using Qel::Io::Log;
using QelTest::S;

constexpr char kFolder[] = "/private/tmp/logs";
// The UTF-8 byte order mark. It is three bytes long, which is why the tests compare substr(0, 3)
// with it and read the text from offset 3.
constexpr char kBom[] = "\xEF\xBB\xBF";

// 2013-04-02 09:15:27.042 UTC, and its whole seconds since 2001.
const auto kStart = QelTest::Utc(2013, 4, 2, 9, 15, 27) + std::chrono::milliseconds(42);
// File numbers count whole seconds, so the 42 milliseconds of kStart are left out here. They still
// show in the time stamp of each line.
const long long kStartNumber =
    std::chrono::duration_cast<std::chrono::seconds>(QelTest::Utc(2013, 4, 2, 9, 15, 27) - QelTest::Utc(2001, 1, 1))
        .count();

// The file name carries the parts in lower case and in the reverse of the order in which OpenLog
// passes them: tool, product, company, then the number.
std::string NumberedPath(long long number) {
    return std::string(kFolder) + "/tool.product.company." + std::to_string(number) + ".log";
}

// Every test gets a simulated file system and a wall clock that stands at kStart until the test
// advances it. Lines written without an advance therefore share one time stamp, and a new log
// takes kStartNumber or the first free number after it.
class LogTest : public ::testing::Test {
protected:
    // A limit of 0 asks for the default (25000 lines, 10 files) and a negative one for no limit,
    // so a test that leaves the limits out runs with the defaults.
    Log OpenLog(std::int32_t level, std::int32_t lineLimit = 0, std::int32_t fileLimit = 0,
                const char* folder = kFolder) {
        return Log::Open(S(folder), S("Company"), S("Product"), S("Tool"), level, lineLimit, fileLimit);
    }
    std::string Read(const String& path) { return root_.readFile(path.ToCFString()); }
    // Lines reach the file in batches; closing the log (its last copy) writes the rest.
    std::string Close(Log& log) {
        // The path has to be taken before the handle is replaced, because a null log has an empty
        // path. The text read back is complete only if no other copy of the log is still alive.
        const String path = log.GetPath();
        log = Log();
        return Read(path);
    }
    std::string Read(const std::string& path) { return root_.readFile(path); }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        // The pattern leaves the number open, so every numbered file of this tool in kFolder is
        // counted, whoever wrote it.
        for (const String& path : Qel::Io::ListFiles(S(kFolder), S("tool.product.company.*.log")))
            names.push_back(path.ToCFString());
        // Sorting as text gives numeric order here because all numbers near kStartNumber have the
        // same count of digits.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The lines after the session header (which ends with the application's version line: the test
    // world's main bundle has one).
    static std::string Body(const std::string& text) {
        // Searches for the last header line and cuts after its line break. Text without a header,
        // such as a file begun by a roll-over, comes back whole.
        const std::size_t header = text.find("Application version: ");
        return header == std::string::npos ? text : text.substr(text.find('\n', header) + 1);
    }

    // Members are destroyed after the test body's locals, so a log that closes at the end of a
    // test still writes into this simulated root.
    testsupport::TempRoot root_;
    QelTest::VirtualWallClock clock_{kStart};
};

TEST_F(LogTest, CreateNamesFoldersAndFileFromTheThreeParts) {
    // Each of the three parts holds characters that cannot all stay in a path: a comma, a slash, a
    // letter outside ASCII and an emoji.
    Log log = Log::Create(S("Tarvolk, Inc."), S("R\xC3\xBCr/ar\xF0\x9F\x98\x80"), S("Set-up Tool"), 2);
    ASSERT_FALSE(log.IsNull());
    // Folder names keep case, spaces and full stops, while other characters become underscores. In
    // the product the accented letter, the slash and the emoji give one underscore each, although
    // the emoji takes four bytes in UTF-8.
    const std::string folder = Qel::Io::GetLogsFolder().ToCFString() + "/Tarvolk_ Inc./R_r_ar_";
    // File names are stricter: lower case, with spaces, hyphens and full stops replaced too. The
    // full stop is kept free to separate the parts, and the company's comma and space give two
    // underscores in a row.
    const std::string name = "set_up_tool.r_r_ar_.tarvolk__inc_." + std::to_string(kStartNumber) + ".log";
    EXPECT_EQ(log.GetPath().ToCFString(), folder + "/" + name);
    const std::string text = Close(log);
    EXPECT_EQ(text.substr(0, 3), kBom);
    // The header quotes the three parts as they were passed in, not in their file name form. Logs
    // opened at level 0 get these four Info lines as well, which the line counts in later tests
    // rely on.
    EXPECT_EQ(text.substr(3), "[2013-04-02T09:15:27.042][Info]    : New 'Tarvolk, Inc.:R\xC3\xBCr/ar\xF0\x9F\x98\x80:"
                              "Set-up Tool' logging session started.\n"
                              "[2013-04-02T09:15:27.042][Info]    : Operating system: " +
                                  Qel::System::GetOsFriendlyName().ToCFString() +
                                  ".\n"
                                  "[2013-04-02T09:15:27.042][Info]    : Qel version: 0.6.0.0.\n"
                                  "[2013-04-02T09:15:27.042][Info]    : Application version: " +
                                  Qel::Version::OfCurrentApplication().ToString().ToCFString() + ".\n");

    // One empty part is enough to refuse the log, whichever of the three it is.
    for (const auto& parts : std::vector<std::vector<const char*>>{{"", "P", "C"}, {"C", "", "C"}, {"C", "P", ""}}) {
        EXPECT_TRUE(Log::Create(S(parts[0]), S(parts[1]), S(parts[2]), 3).IsNull());
    }
    // The parts are checked before any folder is made; otherwise the last case, with company and
    // product given, would have left this folder behind.
    EXPECT_FALSE(Qel::Io::DirectoryExists(Qel::Io::CombinePath(Qel::Io::GetLogsFolder(), S("C"))));
    root_.writeFile("/private/tmp/plain", "a file");
    // A plain file stands where the folder should be, so the log cannot be opened and the result
    // is null.
    EXPECT_TRUE(Log::Open(S("/private/tmp/plain"), S("C"), S("P"), S("T"), 0).IsNull());
}

TEST_F(LogTest, LinesCarryTimeTagAndTheLogsOwnFormatting) {
    // Percent rules of the format: %% prints one percent sign, %7 with only two arguments prints
    // nothing, and a lone % at the end or one before a letter is dropped, the letter with it.
    // Characters outside ASCII vanish from the format but survive in an argument. Level -2 passes
    // the filter because it is below 3, and gets its number as tag; level 4 is above 3 and writes
    // nothing.
    struct Case {
        std::int32_t level;
        const char* format;
        std::vector<const char*> arguments;
        const char* line; // null when nothing is written
    } cases[] = {
        {1, "Logging level changed.", {}, "[2013-04-02T09:15:27.042][Warning] : Logging level changed."},
        {0, "100%% done %1", {"x"}, "[2013-04-02T09:15:27.042][Error]   : 100% done x"},
        {2, "a%7b", {"one", "two"}, "[2013-04-02T09:15:27.042][Info]    : ab"},
        {3, "%2-%1-%3", {"one", "", "three"}, "[2013-04-02T09:15:27.042][Verbose] : -one-three"},
        {0, "stops here %", {}, "[2013-04-02T09:15:27.042][Error]   : stops here "},
        {0, "%q and \xC3\xA9t\xC3\xA9", {}, "[2013-04-02T09:15:27.042][Error]   :  and t"},
        {0, "%1", {"caf\xC3\xA9"}, "[2013-04-02T09:15:27.042][Error]   : caf\xC3\xA9"},
        {-2, "odd", {}, "[2013-04-02T09:15:27.042][Level -2] : odd"},
        {4, "too verbose", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each case opens a new log while the clock stands still, so it gets the next free number
        // and a file of its own. The earlier cases' lines cannot mix in.
        Log log = OpenLog(3);
        std::vector<Qel::TraceArgument> arguments(c.arguments.begin(), c.arguments.end());
        log.WriteLine(c.level, c.format, arguments.data(), static_cast<std::int32_t>(arguments.size()));
        EXPECT_EQ(Body(Close(log)), c.line ? std::string(c.line) + "\n" : "");
    }

    Log quiet = OpenLog(1);
    quiet.WriteLine(2, "info %1", S("dropped"));
    // The level is 1 already, so this writes no notice. The change to 0 further down does write
    // one, tagged with the new level.
    quiet.SetLevel(1);
    quiet.WriteRaw(2, "raw dropped");
    // Raw text passes the same level filter but gets no time, tag or percent handling, so both
    // percent signs stay. Only the line break is added.
    quiet.WriteRaw(1, "raw 100%% kept");
    quiet.SetLevel(0);
    EXPECT_EQ(quiet.GetLevel(), 0);
    EXPECT_EQ(Body(Close(quiet)), "raw 100%% kept\n[2013-04-02T09:15:27.042][Error]   : Logging level changed.\n");

    Log null;
    null.WriteLine(0, "nothing");
    null.SetLevel(3);
    // Starting from -5 shows that GetLimits on a null log really writes zeros and does not leave
    // the variables alone.
    std::int32_t lines = -5, files = -5;
    null.GetLimits(&lines, &files);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(files, 0);
    EXPECT_EQ(null.GetLevel(), 0);
    EXPECT_TRUE(null.GetPath().IsEmpty());
}

TEST_F(LogTest, TakenNumbersAreSkippedAndEveryFileStartsWithTheMark) {
    root_.writeFile(NumberedPath(kStartNumber), "taken");
    root_.writeFile(NumberedPath(kStartNumber + 1), "taken");
    // Room for four lines, and no limit on the number of files, so no purge disturbs the numbers
    // checked below.
    Log log = OpenLog(0, 4, -1);
    EXPECT_EQ(log.GetPath().ToCFString(), NumberedPath(kStartNumber + 2));
    std::int32_t lines = 0, files = 0;
    log.GetLimits(&lines, &files);
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(files, -1);
    // The header's four lines fill the file; the next one is the fifth and rolls over.
    log.WriteLine(0, "fifth");
    // The limit is tested after a line is written: the fifth line still lands in the old file and
    // then causes the move. The clock has not advanced, so the new file takes the next free
    // number.
    EXPECT_EQ(log.GetPath().ToCFString(), NumberedPath(kStartNumber + 3));
    // The old file was flushed at the roll-over.
    const std::string old = Read(NumberedPath(kStartNumber + 2));
    EXPECT_EQ(old.substr(0, 3), kBom);
    EXPECT_TRUE(old.ends_with("fifth\n\nSingle log limit reached...moving to " + NumberedPath(kStartNumber + 3) + "\n"))
        << old;
    // The roll-over counts as the new file's first line.
    for (const char* text : {"b", "c", "d"})
        log.WriteLine(0, text);
    // One for the roll-over plus b, c and d makes four, which is still within the limit. The next
    // line, e, is the fifth and moves the log on.
    EXPECT_EQ(log.GetPath().ToCFString(), NumberedPath(kStartNumber + 3));
    log.WriteLine(0, "e");
    EXPECT_EQ(log.GetPath().ToCFString(), NumberedPath(kStartNumber + 4));
    const std::string second = Read(NumberedPath(kStartNumber + 3));
    // A file begun by a roll-over has the mark, a pointer back to the file before it and an empty
    // line, but no session header.
    EXPECT_TRUE(
        second.starts_with(std::string(kBom) + "... continuing log from " + NumberedPath(kStartNumber + 2) + "\n\n["))
        << second;
    EXPECT_EQ(Read(NumberedPath(kStartNumber)), "taken");
}

TEST_F(LogTest, DefaultLimitsRollAfterLine25001AndKeepTenFiles) {
    Log log = OpenLog(0, 0, 0);
    std::int32_t lines = 0, files = 0;
    log.GetLimits(&lines, &files);
    EXPECT_EQ(lines, 25000);
    EXPECT_EQ(files, 10);
    const String first = log.GetPath();
    // The header's 4 lines and the 24996 written here make exactly 25000, which does not yet
    // exceed the limit.
    for (int i = 4; i < 25000; ++i)
        log.WriteLine(0, "line");
    EXPECT_EQ(log.GetPath(), first);
    log.WriteLine(0, "line 25001");
    EXPECT_NE(log.GetPath(), first);
    const std::string old = Read(first);
    // The two extra line breaks are the empty line and the "moving to" line that end a full file.
    EXPECT_EQ(std::count(old.begin(), old.end(), '\n'), 25001 + 2);

    // A roll-over every second: never more than ten files remain, the newest kept.
    log.SetLimits(1, 0);
    // With a limit of one line the roll-over has already used it up, so each line written here
    // exceeds it and starts another file.
    for (int i = 0; i < 24; ++i) {
        mac::Clock::advance(1000);
        log.WriteLine(0, "x");
        EXPECT_LE(Files().size(), 10u);
    }
    const std::vector<std::string> kept = Files();
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.back(), log.GetPath().ToCFString());
    // The first roll-over took number +1. Each pass then finds the clock's own second taken by the
    // current file and goes one further, so after 24 passes the newest file is +25. Ten files
    // ending there begin at +16.
    EXPECT_EQ(kept.front(), NumberedPath(kStartNumber + 16));
    // The purge is reported in the file whose opening caused it. The last roll-over removed +15,
    // so the newest file must name it, and closing the log brings that text to disk.
    EXPECT_NE(Close(log).find("Total logging file limit reached, need to purge old log files...\n"
                              "Purged an old log file: " +
                              NumberedPath(kStartNumber + 15) + "\n\n"),
              std::string::npos);
}

TEST_F(LogTest, LinesReachTheFileInBatchesOfFifty) {
    Log log = OpenLog(0, -1, -1);
    // The header's four lines and 45 more stay in the buffer; the fiftieth line flushes them all.
    for (int i = 0; i < 45; ++i)
        log.WriteLine(0, "buffered");
    // With 49 lines waiting, not even the byte order mark has been written.
    EXPECT_EQ(Read(log.GetPath()), "");
    log.WriteLine(0, "fiftieth");
    EXPECT_TRUE(Read(log.GetPath()).ends_with("fiftieth\n"));
    log.WriteLine(0, "fifty-first");
    // The fifty-first line starts a new batch, so the file still ends with the fiftieth.
    EXPECT_TRUE(Read(log.GetPath()).ends_with("fiftieth\n"));
}

TEST_F(LogTest, NegativeLimitsNeverRollOrPurge) {
    for (int i = 0; i < 5; ++i)
        root_.writeFile(NumberedPath(kStartNumber - 10 + i), "old");
    Log log = OpenLog(0, -1, -1);
    for (int i = 0; i < 100; ++i)
        log.WriteLine(0, "line");
    // The five old files and the log's own.
    EXPECT_EQ(Files().size(), 6u);
    // Any negative line limit turns roll-over off, not just -1. The limit of two files removes
    // nothing by itself, since no roll-over follows to start a purge.
    log.SetLimits(-7, 2);
    for (int i = 0; i < 100; ++i)
        log.WriteLine(0, "line");
    EXPECT_EQ(Files().size(), 6u);
}

TEST_F(LogTest, PurgeStopsAtTheCurrentFile) {
    // Both cases have three files against a limit of one. In the first the current file has the
    // lowest number, so the purge stops at once and deletes nothing; in the second it removes -5
    // and then -3 and ends at the limit.
    struct Case {
        std::vector<long long> existing; // relative to the start number
        std::int32_t fileLimit;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    } cases[] = {
        // Two newer-numbered files sort after the current one, which is the oldest.
        {{100, 101},
         1,
         {"Total logging file limit reached, need to purge old log files...\nCannot purge our current log file.\n"
          "Could not purge enough logs to return to below total logging limit size.\n\n"},
         {"Purged"}},
        // Two older files go, oldest first, and nothing more is said.
        {{-5, -3},
         1,
         {"Purged an old log file: " + std::string(kFolder) + "/tool.product.company." +
          std::to_string(kStartNumber - 5) + ".log\nPurged an old log file: "},
         {"Could not purge", "Cannot purge"}},
    };
    for (const Case& c : cases) {
        // Each case in a folder of its own.
        Qel::Io::DeleteDirectory(S(kFolder));
        for (long long offset : c.existing)
            root_.writeFile(NumberedPath(kStartNumber + offset), "old");
        // Opening the log already purges, and 100 lines are enough to keep a roll-over from adding
        // a second purge.
        Log log = OpenLog(0, 100, c.fileLimit);
        const std::string text = Close(log);
        for (const std::string& piece : c.expected)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const std::string& piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
}

// Names are compared part by part between full stops. Numbers compare by value, so 9 comes before
// 10, and other parts by character, so B comes before a and 10 before 9a. The folder plays no
// role, a name that runs out of parts comes first, and equal names give false both ways. The pair
// of 20 and 21 digits is not ordered by value: the leading 9 sorts after the 1.
TEST(LogNameOrder, NumbersAsNumbersOtherPartsByUnits) {
    struct Case {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {
        {"/x/t.p.c.9.log", "/x/t.p.c.10.log", true},
        {"/x/t.p.c.10.log", "/x/t.p.c.9.log", false},
        {"/x/t.p.c.10.log", "/x/t.p.c.10.log", false},
        {"/a/t.p.c.10.log", "/b/t.p.c.10.log", false},
        {"/x/t.p.c.B.log", "/x/t.p.c.a.log", true},
        {"/x/t.p.c.10.log", "/x/t.p.c.9a.log", true},
        {"/x/t.p.c.99999999999999999999.log", "/x/t.p.c.100000000000000000000.log", false},
        {"/x/t.p.c", "/x/t.p.c.1", true},
        {"/x/t.p.c.1", "/x/t.p.c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(Log::ComesBefore(S(c.a), S(c.b)), c.before);
    }
}

TEST_F(LogTest, TheTraceLogGetsTracesByItsLevelAndListenersGetAll) {
    QelTest::TraceRecorder recorder;
    Log log = OpenLog(0);
    Qel::SetTraceLog(log);
    // Placeholders are filled before the trace is handed on, so the log and the recorder receive
    // the same finished text.
    Qel::Trace(Qel::TraceLevelError, "failed %1 %2", S("op"), 7);
    Qel::Trace(Qel::TraceLevelVerbose, "chatter");
    // Takes the log away from tracing, so "after" reaches only the recorder. It also has to come
    // before Close, which needs the last copy to complete the file.
    Qel::SetTraceLog(Log());
    Qel::Trace(Qel::TraceLevelError, "after");
    EXPECT_EQ(Body(Close(log)), "[2013-04-02T09:15:27.042][Error]   : failed op 7\n");
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"0:failed op 7", "3:chatter", "0:after"}));
}

TEST_F(LogTest, ThreadsNeverInterleaveLinesAcrossRollOvers) {
    // Seven lines per file force a roll-over every few lines while four threads write.
    Log log = OpenLog(0, 7, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([log, t] {
            // The captured log is const inside this lambda, so each thread writes through a copy
            // of its own that leads to the same files.
            Log copy = log;
            for (int i = 0; i < 200; ++i)
                copy.WriteLine(0, "thread %1 line %2 end", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Only the flush matters here; the returned text covers just the last file.
    Close(log);
    int lines = 0;
    for (const std::string& file : Files()) {
        const std::string text = Read(file);
        std::size_t at = 0;
        // A line broken in its front part is not found and leaves the total short of 800; a line
        // broken later fails the check for " end". The match is 20 characters long, so end - 4
        // cannot fall before it.
        while ((at = text.find("][Error]   : thread ", at)) != std::string::npos) {
            const std::size_t end = text.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(text.compare(end - 4, 4, " end") == 0) << text.substr(at, end - at);
            ++lines;
            at = end;
        }
    }
    EXPECT_EQ(lines, 800);
}

} // namespace
