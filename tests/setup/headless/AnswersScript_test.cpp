// The answers file: the lines a run's script is made of, and the lines refused with where and why.
#include "setup/headless/AnswersScript.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using headless::AnswerAction;
using headless::ScriptedAnswer;

// One text mixes the shapes a line may have: a comment, a blank line, indentation, doubled spaces,
// a trailing comment, a CRLF ending and quoted values. Answers and presses come out in two
// separate lists, each in file order.
TEST(AnswersScript, LinesBecomeAnswersAndPressesInOrder) {
    const auto parsed = headless::parseAnswers(
        "# a comment\n"
        "\n"
        "answer HSCNeedPPPoECreds PPPoEUsername=robin@isp.example PPPoEPassword=\"p p \\\"q\\\\\"\n"
        "  answer   HSCEditGeneratedSettings   # keeps what was generated\r\n"
        "answer HSCOverwriteInstall OverwriteInstall=no\n"
        "cancel HSCUpdateSettings\n"
        "back HSCWrongAdminPassword\n"
        "quit HSCNeedLANCable\n"
        "answer HSCNeedPPPoECreds SkipCredentials=yes\n"
        "answer HSCMultipleHotspotSSIDsFound OriginalSSID=\"Tarvolk AB12C\"\n"
        "answer HSCNeedDSLSettings DslSettingsVpi=8 DslSettingsType=LLC\n"
        "press HSCProgressBar 3 cancel\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // HSCNeedPPPoECreds stands here twice, first with credentials and later with SkipCredentials,
    // since a question may have several lines and none replaces an earlier one. Cancel, back and
    // quit carry no values, and neither does a bare answer.
    const std::vector<ScriptedAnswer> expected = {
        {"HSCNeedPPPoECreds",
         AnswerAction::Answer,
         {{"PPPoEUsername", "robin@isp.example"}, {"PPPoEPassword", "p p \"q\\"}}},
        {"HSCEditGeneratedSettings", AnswerAction::Answer, {}},
        {"HSCOverwriteInstall", AnswerAction::Answer, {{"OverwriteInstall", "no"}}},
        {"HSCUpdateSettings", AnswerAction::Cancel, {}},
        {"HSCWrongAdminPassword", AnswerAction::Back, {}},
        {"HSCNeedLANCable", AnswerAction::Quit, {}},
        {"HSCNeedPPPoECreds", AnswerAction::Answer, {{"SkipCredentials", "yes"}}},
        {"HSCMultipleHotspotSSIDsFound", AnswerAction::Answer, {{"OriginalSSID", "Tarvolk AB12C"}}},
        {"HSCNeedDSLSettings", AnswerAction::Answer, {{"DslSettingsVpi", "8"}, {"DslSettingsType", "LLC"}}},
    };
    EXPECT_EQ(parsed.answers, expected);
    // The press is missing from the answers above: it has a list of its own, with its count read
    // as the number 3.
    EXPECT_EQ(parsed.presses, (std::vector<headless::ScriptedPress>{{"HSCProgressBar", 3, AnswerAction::Cancel}}));
}

// The parser stops at a broken line and hands back one error, which begins with the line's number
// counted from 1.
TEST(AnswersScript, ABrokenLineRefusesTheFileWithItsLineAndReason) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"answer HSCProgressBar", "line 1: \"HSCProgressBar\" is not a question the worker asks"},
        {"# ok\nanswer", "line 2: answer names no question"},
        {"reply HSCEditGeneratedSettings", "line 1: unknown instruction \"reply\""},
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID", "line 1: \"WorkingWirelessSSID\" is not name=value"},
        {"answer HSCEditGeneratedSettings =x", "line 1: \"=x\" is not name=value"},
        {"cancel HSCUpdateSettings OverwriteInstall=yes", "line 1: cancel takes no values"},
        {"answer HSCOverwriteInstall OverwriteInstall=maybe", "line 1: \"maybe\" is neither yes nor no"},
        {"answer HSCNeedPPPoECreds PPPoEUsername=a", "line 1: PPPoEUsername and PPPoEPassword go together"},
        {"answer HSCMultipleHotspotSSIDsFound OriginalSSID=a OriginalSSID=b", "line 1: OriginalSSID is given twice"},
        {"answer HSCNeedPPPoECreds PPPoEPassword=\"open", "line 1: a quoted value is not closed"},
        {"press HSCProgressBar 0 cancel", "line 1: press takes a notification, a count from 1 and cancel"},
        {"press HSCProgressBar 2 answer", "line 1: press takes a notification, a count from 1 and cancel"},
        {"press HSCProgressBar 2", "line 1: press takes a notification, a count from 1 and cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = headless::parseAnswers(c.text);
        EXPECT_FALSE(parsed.ok());
        // Only the start of the message is compared, so a table entry may leave out its tail. A
        // message shorter than the entry still fails, because substr stops at its end, and so does
        // an empty one.
        EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << parsed.error;
        // A refused text gives no answers, so a caller cannot run part of a script by mistake.
        EXPECT_TRUE(parsed.answers.empty());
    }
}

// A misspelt field, or a name or password the router's own rules refuse, stops the file before the run
// starts (the router would answer with an unknown error, or the field be dropped silently).
TEST(AnswersScript, AFieldOrValueTheRouterWouldRefuseIsRefusedWithItsLine) {
    // Forty letters are eight more than a network name may have. The parentheses matter: braces
    // would make a string of two characters.
    const std::string name40(40, 'n');
    // The full wording of the wireless password and network name rules is spelt out once each, and
    // later entries give only its beginning. The 64-letter password is one past the limit of 63,
    // and the three-letter one is below the minimum of 8.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"# ok\nanswer HSCEditGeneratedSettings WorkingWirelesSSID=Home",
         "line 2: unknown field \"WorkingWirelesSSID\""},
        {"answer HSCOverwriteInstall Overwrite=yes", "line 1: unknown field \"Overwrite\""},
        {"answer HSCEditGeneratedSettings WorkingWirelessPassword=abc",
         "line 1: WorkingWirelessPassword: A wireless password has 8 to 63 characters: ASCII letters, digits, "
         "spaces and signs other than /, < and >."},
        {"answer HSCEditGeneratedSettings WorkingWirelessPassword=" + std::string(64, 'p'),
         "line 1: WorkingWirelessPassword: A wireless password has 8 to 63"},
        {"answer HSCEditGeneratedSettings WorkingWirelessPassword=\"abc</defgh\"",
         "line 1: WorkingWirelessPassword: A wireless password has 8 to 63"},
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=" + name40,
         "line 1: WorkingWirelessSSID: A network name has 1 to 32 characters: ASCII letters, digits, spaces and "
         "signs."},
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=\"   \"",
         "line 1: WorkingWirelessSSID: A network name has 1 to 32"},
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=\"caf\xC3\xA9\"",
         "line 1: WorkingWirelessSSID: A network name has 1 to 32"},
        // The escape is what to take out: said before the name's own rule.
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=\"a\x1b[2Jb\"",
         "line 1: WorkingWirelessSSID: the value holds a control character (\\x1b)"},
        {"answer HSCMultipleHotspotSSIDsFound OriginalSSID=" + name40, "line 1: OriginalSSID: A network name has"},
        {"answer HSCWrongAdminPassword WorkingAdminPassword=\"\"",
         "line 1: WorkingAdminPassword: An administrator password has 1 to 63 characters"},
        {"answer HSCWrongAdminPassword WorkingAdminPassword=a>b",
         "line 1: WorkingAdminPassword: An administrator password has 1 to 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = headless::parseAnswers(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << parsed.error;
    }
    // The longest and shortest values the rules take pass.
    const auto edges = headless::parseAnswers(
        "answer HSCEditGeneratedSettings WorkingWirelessSSID=" + std::string(32, 'n') +
        " WorkingWirelessPassword=\"8 chars!\"\nanswer HSCWrongAdminPassword WorkingAdminPassword=" +
        std::string(63, 'a') + "\nanswer HSCNeedDSLSettings RegionSelected=DE IspSelected=x DslSettingsIp=1.2.3.4\n");
    // These values sit on the limits: a network name of 32 letters, "8 chars!" with exactly eight
    // characters counting its space, and an administrator password of 63. The last line adds
    // settings fields that must be known names for its question.
    EXPECT_TRUE(edges.ok()) << edges.error;
}

// A word of the file that an error shows reaches the terminal escaped; lines and files are bounded.
TEST(AnswersScript, ErrorsShowTheFilesWordsEscapedAndSizesAreBounded) {
    // Some literals are split after a hex escape because C++ takes every hex digit that follows:
    // without the break, the e of "evil" or the 2 of "2J" would join the escape. The overlong line
    // is a # and 4096 letters, 4097 bytes in all, so being a comment does not exempt it. The last
    // text is only newlines, so no single line is too long and just the file limit can refuse it.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"\x1b]0;owned\x07 HSCUpdateSettings", "line 1: unknown instruction \"\\x1b]0;owned\\x07\""},
        {"answer \"HSC\xE2\x80\xAE"
         "evil\"",
         "line 1: \"HSC\\u202eevil\" is not a question the worker asks"},
        {"answer HSCEditGeneratedSettings \"\xC2\x9b"
         "2J=x\"",
         "line 1: unknown field \"\\u009b2J\""},
        {"# fine\n#" + std::string(headless::kMaxAnswersLineBytes, 'x') + "\n", "line 2: longer than 4096 bytes"},
        {std::string(headless::kMaxAnswersFileBytes + 1, '\n'), "the file is larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        // The trace shows the expected error, not the text, which holds raw control bytes or tens
        // of thousands of characters.
        SCOPED_TRACE(c.error);
        const auto parsed = headless::parseAnswers(c.text);
        EXPECT_EQ(parsed.error, c.error);
        // An ESC byte must reach the message only as the four printable characters \x1b, or
        // printing the error would let the file drive the terminal.
        EXPECT_EQ(parsed.error.find('\x1b'), std::string::npos);
    }
    // A file read from disk stops one byte past the limit: a huge file costs no more than that.
    const auto folder = std::filesystem::temp_directory_path() / ("rs-answers-big-" + std::to_string(::getpid()));
    // The process id in the folder's name keeps test processes running at the same time out of
    // each other's files.
    std::filesystem::create_directories(folder);
    const auto file = folder / "huge.answers";
    {
        // The inner block closes the stream, so the whole text is on disk before it is read back.
        std::ofstream out(file, std::ios::binary);
        out << "answer HSCNeedPPPoECreds PPPoEUsername=u PPPoEPassword=";
        // Eight mebibytes on a single line break both limits at once: 128 times the 65536 bytes of
        // a file, and far more than the 4096 of a line.
        out << std::string(8 * 1024 * 1024, 'v') << "\n";
    }
    // The file's size is what gets reported, not the length of its line, and the path stands in
    // front.
    EXPECT_EQ(headless::readAnswersFile(file).error, file.string() + ": the file is larger than 65536 bytes");
    std::filesystem::remove_all(folder);
}

TEST(AnswersScript, AFileNamesItselfInItsErrors) {
    const auto folder = std::filesystem::temp_directory_path() / ("rs-answers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "broken.answers";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the read below.
    std::ofstream(file) << "answer HSCEditGeneratedSettings\nanswer nonsense\n";
    const auto parsed = headless::readAnswersFile(file);
    // The order is path, line, reason. The valid first line does not save the file.
    EXPECT_EQ(parsed.error, file.string() + ": line 2: \"nonsense\" is not a question the worker asks");
    // A file that cannot be read has no line to name, so its message holds just the path.
    const auto missing = headless::readAnswersFile(folder / "missing.answers");
    EXPECT_EQ(missing.error, "cannot read " + (folder / "missing.answers").string());
    std::filesystem::remove_all(folder);
}

// The demo world ships an answers file per scenario; each one is a valid script.
TEST(AnswersScript, EveryDemoScenarioHasAnAnswersFileThatReads) {
    // The scenarios are read from the source tree itself, so a newly added one is covered without
    // touching this test.
    const auto folder = testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "scenarios";
    int scenarios = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The loop goes by the .plist files, not the .answers files: a scenario lacking its
        // answers file then fails as unreadable instead of being passed over.
        if (entry.path().extension() != ".plist")
            continue;
        ++scenarios;
        auto answers = entry.path();
        // For example, factory-fresh.plist leads to factory-fresh.answers beside it.
        answers.replace_extension(".answers");
        SCOPED_TRACE(answers.string());
        const auto parsed = headless::readAnswersFile(answers);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
    }
    // Without a minimum, a folder with no scenarios would pass, as the loop would check nothing.
    EXPECT_GE(scenarios, 3);
}

// No value holds a control character: a NUL once passed the network name's rule (the rule saw the text up to
// it) and reached the router and the settings file.
TEST(AnswersScript, AValueWithAControlCharacterIsRefusedWithItsLine) {
    using namespace std::string_literals;
    // The s suffix keeps the text past the NUL. Built from a plain literal, the string would end
    // at Home, and the error would be about an unclosed quote. The last case breaks two rules,
    // with 40 letters and a \x01, and shows that the control character is the one reported.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=\"Home\0Net\""s,
         "line 1: WorkingWirelessSSID: the value holds a control character (\\x00)"},
        {"# ok\nanswer HSCWrongAdminPassword WorkingAdminPassword=\"adm\0in\""s,
         "line 2: WorkingAdminPassword: the value holds a control character (\\x00)"},
        {"answer HSCNeedPPPoECreds PPPoEUsername=\"robin\tisp\" PPPoEPassword=secret",
         "line 1: PPPoEUsername: the value holds a control character (\\x09)"},
        {"answer HSCNeedPPPoECreds PPPoEUsername=robin PPPoEPassword=\"se\x7f"
         "cret\"",
         "line 1: PPPoEPassword: the value holds a control character (\\x7f)"},
        {"answer HSCNeedDSLSettings IspSelected=\"a\xC2\x85"
         "b\"",
         "line 1: IspSelected: the value holds a control character (\\u0085)"},
        {"answer HSCNeedPPPoECreds PPPoEUsername=\"robin\x1b[2J\" PPPoEPassword=secret",
         "line 1: PPPoEUsername: the value holds a control character (\\x1b)"},
        // The network's name and password say so too, not their length or letters rule.
        {"answer HSCEditGeneratedSettings WorkingWirelessSSID=\"Home\tNet\"",
         "line 1: WorkingWirelessSSID: the value holds a control character (\\x09)"},
        {"answer HSCEditGeneratedSettings WorkingWirelessPassword=\"blue\x1b[2Jkettle\"",
         "line 1: WorkingWirelessPassword: the value holds a control character (\\x1b)"},
        {"answer HSCWrongWirelessSSID WorkingWirelessSSID=\"" + std::string(40, 'n') + "\x01\"",
         "line 1: WorkingWirelessSSID: the value holds a control character (\\x01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto parsed = headless::parseAnswers(c.text);
        // The whole message is compared here, so nothing may follow the escaped character, the
        // value's text least of all.
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_TRUE(parsed.answers.empty());
    }
    // Letters beyond ASCII that are no control characters stay where a field takes them.
    EXPECT_TRUE(headless::parseAnswers("answer HSCNeedPPPoECreds PPPoEUsername=ren\xC3\xA9 PPPoEPassword=x").ok());
}

// Each answer and press keeps the line it came from, for the run's warning about lines never used (which
// names no value: a value may be a password).
TEST(AnswersScript, EachLineKeepsItsNumber) {
    const auto parsed = headless::parseAnswers("# mine\n"
                                               "answer HSCNeedPPPoECreds PPPoEUsername=u PPPoEPassword=secret\n"
                                               "\n"
                                               "press HSCProgressBar 2 cancel\n"
                                               "quit HSCNeedLANCable\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(parsed.answerLines, (std::vector<int>{2, 5}));
    EXPECT_EQ(parsed.pressLines, (std::vector<int>{4}));
    // The description stops after the question, leaving out the user name and password the line
    // gave.
    EXPECT_EQ(headless::describeAnswerLine(2, parsed.answers[0]), "line 2: answer HSCNeedPPPoECreds");
    EXPECT_EQ(headless::describeAnswerLine(5, parsed.answers[1]), "line 5: quit HSCNeedLANCable");
    EXPECT_EQ(headless::describePressLine(4, parsed.presses[0]), "line 4: press HSCProgressBar 2 cancel");
    EXPECT_EQ(headless::describeAnswerLine(0, parsed.answers[1]), "quit HSCNeedLANCable");
}

// Only a regular file is read: a FIFO no one writes to, a folder and a device are refused at once, as not a
// regular file. The FIFO is not even opened (a writer waiting on it would take that open as its reader's).
TEST(AnswersScript, AnythingButARegularFileIsRefusedAtOnce) {
    const auto folder = std::filesystem::temp_directory_path() / ("rs-answers-kinds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "sub");
    const auto fifo = folder / "answers.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Non-blocking, because the final read expects no event at all and would otherwise wait for
    // ever when the test is going well.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    // The watch is set before the first read starts, so an open of the FIFO cannot slip by unseen.
    ASSERT_GE(::inotify_add_watch(opens, fifo.c_str(), IN_OPEN), 0);
    const struct {
        std::filesystem::path file;
        std::string why;
    } cases[] = {
        {fifo, "is a FIFO, not a regular file"},
        {folder / "sub", "is a folder, not a regular file"},
        {"/dev/null", "is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Read beside the test: a read that waits for a writer is let go (by one that opens and closes)
        // once the test has given up on it.
        auto done = std::make_shared<std::promise<headless::AnswersScript>>();
        // The future is taken before the thread starts; the promise itself is shared with the
        // thread.
        std::future<headless::AnswersScript> read = done->get_future();
        // The thread is detached because joining a read stuck on the FIFO would hang the test. It
        // therefore owns what it uses: a share of the promise and its own copy of the path, both
        // good after this loop has moved on.
        std::thread([done, file = c.file] { done->set_value(headless::readAnswersFile(file)); }).detach();
        // The minute is only an upper bound for a loaded machine; a refusal made at once ends the
        // wait at once.
        if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits for a writer";
            // Opening a FIFO for writing releases a reader blocked in its own open, and closing it
            // again gives that reader end of file. With O_NONBLOCK this open fails instead of
            // blocking when no reader is there.
            const int writer = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            // The released read still has to finish and set its result before it can be taken
            // below.
            read.wait();
        }
        const auto script = read.get();
        EXPECT_EQ(script.error, c.file.string() + ": " + c.why);
        EXPECT_TRUE(script.answers.empty());
    }
    // There is room for one event and the longest file name it can carry. With a buffer too small
    // for the event, the read would fail too, and an open would look like none.
    char event[sizeof(inotify_event) + 256];
    // With nothing queued, the non-blocking read returns -1; a positive count means that an open
    // was recorded.
    EXPECT_LT(::read(opens, event, sizeof event), 0) << "the FIFO was opened";
    ::close(opens);
    std::filesystem::remove_all(folder);
}

// A DNS server may be written as a dotted address or as a plain number, and either form must name
// a host.
TEST(AnswersScript, ADnsServerThatIsNoHostAddressIsRefused) {
    // Refused are the zero address in both forms, a loopback address, one from the reserved range
    // at 240 and a name that is no address.
    for (const char* dns : {"0.0.0.0", "0", "127.0.0.1", "240.0.0.1", "dns.example"}) {
        SCOPED_TRACE(dns);
        const auto parsed = headless::parseAnswers(std::string("answer HSCNeedDSLSettings DslSettingsDNS=") + dns);
        EXPECT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error.find("line 1: DslSettingsDNS: the DNS server must be a host address"), std::string::npos)
            << parsed.error;
    }
    // The accepted pair also has one value in each form, so the refusal of "0" above is about its
    // value, not about being a plain number.
    for (const char* dns : {"192.168.1.1", "16885952"}) {
        SCOPED_TRACE(dns);
        EXPECT_TRUE(headless::parseAnswers(std::string("answer HSCNeedDSLSettings DslSettingsDNS=") + dns).ok());
    }
}

} // namespace
