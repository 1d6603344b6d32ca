// What the terminal shows: the bar, questions and answers with passwords as dots, the outcome and the
// exit status; the bar drawn from the progress timer in place or as lines.
#include "setup/headless/TerminalView.h"

#include "setup/headless/TerminalAsker.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using headless::RunOutcome;

TEST(TerminalView, TheBarFollowsTheTick) {
    const struct {
        int tick;
        std::string title;
        std::string shown;
    } cases[] = {
        {0, "Getting ready", "[------------------------------]   0 %  Getting ready"},
        {250, "Looking for your router", "[#######-----------------------]  25 %  Looking for your router"},
        {999, "", "[#############################-]  99 %"},
        {1000, "Finishing up", "[##############################] 100 %  Finishing up"},
        {1400, "x", "[##############################] 100 %  x"},
        {-5, "x", "[------------------------------]   0 %  x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        EXPECT_EQ(headless::renderProgressBar(c.tick, c.title), c.shown);
    }
}

TEST(TerminalView, PasswordsAreShownAsOneDotPerCharacter) {
    EXPECT_EQ(headless::dots(""), "");
    EXPECT_EQ(headless::dots("abc"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(headless::dots("\xC3\xA9t\xC3\xA9"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"); // "été"

    const std::string dots = headless::dots("ppp-secret");
    const auto lines = headless::renderAnswer(
        {"HSCNeedPPPoECreds", "answer", {{"user", "robin@isp.example"}, {"password", dots}}, false});
    const std::vector<std::string> expected = {"? Your Internet provider's user name and password.",
                                               "    user: robin@isp.example", "    password: " + dots,
                                               "  -> answer (from the answers file)"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(headless::renderAnswer({"HSCUpdateSettings", "cancel", {}, true}).back(), "  -> cancel (typed)");
    // Nothing answered it and no terminal could ask: not said to come from the answers file.
    EXPECT_EQ(headless::renderAnswer({"HSCUpdateSettings", "cancel", {}, false, true}),
              (std::vector<std::string>{"? " + headless::questionText("HSCUpdateSettings"),
                                        "  -> no answer (no terminal): cancelling"}));
}

TEST(TerminalView, TheOutcomeAndTheExitStatus) {
    const struct {
        RunOutcome outcome;
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {{RunOutcome::Kind::Succeeded,
          0,
          "",
          "AmberRiver",
          "/r/Volumes/Tarvolk/Settings/Settings.xml",
          "/r/log",
          "",
          {},
          ""},
         {"Set-up complete. Your network is \"AmberRiver\".",
          "Its settings, the password among them, were saved to /r/Volumes/Tarvolk/Settings/Settings.xml",
          "Log: /r/log"},
         0},
        // --show-password: the password too.
        {{RunOutcome::Kind::Succeeded,
          0,
          "",
          "AmberRiver",
          "/r/Volumes/Tarvolk/Settings/Settings.xml",
          "",
          "",
          {},
          "lantern-fig"},
         {"Set-up complete. Your network is \"AmberRiver\".", "Its password is \"lantern-fig\".",
          "Its settings, the password among them, were saved to /r/Volumes/Tarvolk/Settings/Settings.xml"},
         0},
        {{RunOutcome::Kind::Failed, 2034, "Wrong model name.", "", "", "/r/log", "", {}, ""},
         {"Set-up failed: error 2034: Wrong model name.", "Log: /r/log"},
         1},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {}, ""},
         {"Set-up cancelled. The router was put back as it was found."},
         130},
        {{RunOutcome::Kind::CancelFailed, 3003, "t", "", "", "", "", {}, ""},
         {"Set-up cancelled, but the router could not be restored: error 3003: t"},
         1},
        {{RunOutcome::Kind::Quit, 0, "", "", "", "", "", {}, ""}, {"Set-up quit before it finished."}, 130},
        {{RunOutcome::Kind::Unfinished, 0, "", "", "", "", "", {}, ""}, {"Set-up did not finish."}, 3},
        // What the failing step found follows the table's text.
        {{RunOutcome::Kind::Failed,
          2034,
          "Wrong model name.",
          "",
          "",
          "/r/log",
          "The set-up key is for model Pz31; the router in range is model Kv21.",
          {},
          ""},
         {"Set-up failed: error 2034: Wrong model name. The set-up key is for model Pz31; the router in range is model "
          "Kv21.",
          "Log: /r/log"},
         1},
        // The log lay in the root: no path that names nothing.
        {{RunOutcome::Kind::RootGone, 0, "", "", "", "/r/log", "/r", {}, ""},
         {"Set-up stopped: the platform root /r was removed while it ran."},
         1},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {"the settings file /r/s.xml"}, ""},
         {"Set-up cancelled. The router was put back as it was found.",
          "This Mac keeps:", "    the settings file /r/s.xml"},
         130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(headless::renderOutcome(c.outcome), c.lines);
        EXPECT_EQ(headless::exitStatus(c.outcome), c.status);
    }
}

// The timer's bindings as a run sets them: a line per step and per tenth of the bar when the output is
// no terminal; in place on a terminal, ended before anything else is written; full once set up.
TEST(TerminalView, TheBarIsDrawnFromTheTimersBindings) {
    const auto feed = [](headless::TerminalView& view) {
        view.setBinding(kProgressBarTextVisibleBinding, "false");
        view.scheduleCurrentStateUpdate(); // hidden: nothing drawn
        view.setBinding(kProgressBarTextVisibleBinding, "true");
        view.setBinding(kProgressBarTitleTextBinding, "Getting ready");
        for (const char* tick : {"0", "10", "20", "110", "110"}) {
            view.setBinding(kProgressBarProgressBinding, tick);
            view.scheduleCurrentStateUpdate();
        }
        view.setBinding(kProgressBarTitleTextBinding, "Looking for your router");
        view.scheduleCurrentStateUpdate();
        view.showLines({"? a question"});
        view.completeBar();
    };
    std::ostringstream lines;
    headless::TerminalView piped(lines, false);
    feed(piped);
    EXPECT_EQ(lines.str(), "[------------------------------]   0 %  Getting ready\n"
                           "[###---------------------------]  11 %  Getting ready\n"
                           "[###---------------------------]  11 %  Looking for your router\n"
                           "? a question\n"
                           "[##############################] 100 %  Looking for your router\n");

    std::ostringstream tty;
    headless::TerminalView inPlace(tty, true);
    feed(inPlace);
    EXPECT_EQ(tty.str(), "\r[------------------------------]   0 %  Getting ready\x1b[K"
                         "\r[------------------------------]   1 %  Getting ready\x1b[K"
                         "\r[------------------------------]   2 %  Getting ready\x1b[K"
                         "\r[###---------------------------]  11 %  Getting ready\x1b[K"
                         "\r[###---------------------------]  11 %  Looking for your router\x1b[K"
                         "\n? a question\n"
                         "\r[##############################] 100 %  Looking for your router\x1b[K");
}

// Text from the router or an answers file cannot drive the terminal: control and format characters
// are shown escaped, the rest as it is.
TEST(TerminalView, ControlAndFormatCharactersAreShownEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Home Net", "Home Net"},
        {"caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"a\x1b[2Jb\rc\td\x7f", "a\\x1b[2Jb\\x0dc\\x09d\\x7f"},
        {"\xC2\x9b"
         "2J \xC2\x85",
         "\\u009b2J \\u0085"}, // C1: CSI, NEL
        {"abc\xE2\x80\xAE"
         "cod.exe",
         "abc\\u202ecod.exe"},                                               // right-to-left override
        {"\xE2\x81\xA6x\xE2\x80\x8B\xEF\xBB\xBF", "\\u2066x\\u200b\\ufeff"}, // isolate, zero width, BOM
        {"\xE2\x80\xA8", "\\u2028"},                                         // line separator
        {"\xF3\xA0\x80\x81", "\\U000e0001"},                                 // language tag
        {"bad\xFF\xC3", "bad\\xff\\xc3"},                                    // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(headless::terminalText(c.text), c.shown);
    }
    // Every line the view writes goes through it: a network name the router holds, for one.
    std::ostringstream out;
    headless::TerminalView view(out, true);
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::Succeeded;
    outcome.networkName = "Net\xC2\x9b\xE2\x80\xAE";
    view.showOutcome(outcome);
    EXPECT_EQ(out.str(), "Set-up complete. Your network is \"Net\\u009b\\u202e\".\n");
}

// While a question waits for its answer the bar is not drawn over it; afterwards it is drawn again.
TEST(TerminalView, TheBarWaitsWhileAQuestionIsOpen) {
    std::ostringstream tty;
    headless::TerminalView view(tty, true);
    view.setBinding(kProgressBarTextVisibleBinding, "true");
    view.setBinding(kProgressBarTitleTextBinding, "Configuring your router");
    view.setBinding(kProgressBarProgressBinding, "750");
    view.scheduleCurrentStateUpdate();
    view.setQuestionOpen(true);
    tty << "? the question: ";
    for (const char* tick : {"750", "751", "760"}) {
        view.setBinding(kProgressBarProgressBinding, tick);
        view.scheduleCurrentStateUpdate();
    }
    EXPECT_EQ(tty.str(), "\r[######################--------]  75 %  Configuring your router\x1b[K\n? the question: ");
    view.setQuestionOpen(false);
    view.scheduleCurrentStateUpdate();
    const std::string redrawn = "\r[######################--------]  76 %  Configuring your router\x1b[K";
    EXPECT_EQ(tty.str().substr(tty.str().size() - redrawn.size()), redrawn);
}

// A question the terminal answers: the proposed values first (passwords as dots until asked), Enter
// takes them, typed ones pass the engine's rules before they are taken.
TEST(TerminalAsker, TheQuestionShowsTheProposedValuesAndChecksTypedOnes) {
    using headless::AnswerAction;
    const headless::ProposedValues generated = {{"WorkingWirelessSSID", "Amber River"},
                                                {"WorkingWirelessPassword", "gentle-otter-42"}};
    const std::string dots = headless::dots("gentle-otter-42");
    const struct {
        std::string input;
        headless::ScriptedAnswer answer;
        std::vector<std::string> shown;    // pieces of the output, in order
        std::vector<std::string> notShown; // pieces it never holds
    } cases[] = {
        {"\n",
         {"HSCEditGeneratedSettings", AnswerAction::Answer, {}},
         {"? The new network's name and password.\n    network: Amber River\n    password: " + dots + "\n",
          "Enter to accept, e to edit, s to show the password, or c (cancel), b (back), q (quit): "},
         {"gentle-otter-42"}},
        {"s\n\n",
         {"HSCEditGeneratedSettings", AnswerAction::Answer, {}},
         {"    password: " + dots + "\n", "    password: gentle-otter-42\n",
          "Enter to accept, e to edit, or c (cancel)"},
         {}},
        {"e\nHome\nabc\nlong enough\n",
         {"HSCEditGeneratedSettings",
          AnswerAction::Answer,
          {{"WorkingWirelessSSID", "Home"}, {"WorkingWirelessPassword", "long enough"}}},
         {"    network [Amber River]: ", "    password (not shown) [Enter keeps it]: ",
          "\n    A wireless password has 8 to 63 characters: ASCII letters, digits, spaces and signs other than /, < "
          "and >.\n    password (not shown) [Enter keeps it]: "},
         {"gentle-otter-42"}},
        {"e\n" + std::string(33, 'n') + "\n\n\n",
         {"HSCEditGeneratedSettings", AnswerAction::Answer, {}},
         {"    A network name has 1 to 32 characters: ASCII letters, digits, spaces and signs.\n    network "},
         {}},
        {"x\nq\n", {"HSCEditGeneratedSettings", AnswerAction::Quit, {}}, {"  Not a choice: \"x\".\n"}, {}},
        {"e\nHome\n", {"HSCEditGeneratedSettings", AnswerAction::Cancel, {}}, {}, {}}, // input ended half-way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(headless::TerminalAsker::converse("HSCEditGeneratedSettings", generated, in, out), c.answer);
        std::size_t at = 0;
        for (const std::string& piece : c.shown) {
            const std::size_t found = out.str().find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\n--- in ---\n" << out.str();
            at = found == std::string::npos ? at : found + piece.size();
        }
        for (const std::string& piece : c.notShown)
            EXPECT_EQ(out.str().find(piece), std::string::npos) << out.str();
    }
    // A proposed value from the router is shown escaped.
    std::istringstream in("\n");
    std::ostringstream out;
    headless::TerminalAsker::converse("HSCWrongWirelessSSID", {{"WorkingWirelessSSID", "x\x1b[2J"}}, in, out);
    EXPECT_NE(out.str().find("    network: x\\x1b[2J\n"), std::string::npos) << out.str();
}

// A question typed on the terminal: the first line chooses, then one line per field.
TEST(TerminalAsker, TheLinesGiveTheAnswer) {
    using headless::AnswerAction;
    const struct {
        std::string question;
        std::vector<std::string> lines;
        headless::ScriptedAnswer answer;
    } cases[] = {
        {"HSCUpdateSettings", {""}, {"HSCUpdateSettings", AnswerAction::Answer, {}}},
        {"HSCUpdateSettings", {"c"}, {"HSCUpdateSettings", AnswerAction::Cancel, {}}},
        {"HSCUpdateSettings", {"back"}, {"HSCUpdateSettings", AnswerAction::Back, {}}},
        {"HSCUpdateSettings", {"q"}, {"HSCUpdateSettings", AnswerAction::Quit, {}}},
        {"HSCUpdateSettings", {}, {"HSCUpdateSettings", AnswerAction::Cancel, {}}},
        {"HSCNeedPPPoECreds",
         {"", "robin", "secret", "no"},
         {"HSCNeedPPPoECreds",
          AnswerAction::Answer,
          {{"PPPoEUsername", "robin"}, {"PPPoEPassword", "secret"}, {"SkipCredentials", "no"}}}},
        // The account goes together; a yes/no value that is neither is asked again.
        {"HSCNeedPPPoECreds",
         {"", "robin", "", "perhaps", "no"},
         {"HSCNeedPPPoECreds",
          AnswerAction::Answer,
          {{"PPPoEUsername", "robin"}, {"SkipCredentials", "no"}, {"PPPoEPassword", ""}}}},
        {"HSCNeedPPPoECreds", {"", "robin", "", "perhaps"}, {"HSCNeedPPPoECreds", AnswerAction::Cancel, {}}},
        // An empty line keeps what the worker has.
        {"HSCEditGeneratedSettings", {"", "", ""}, {"HSCEditGeneratedSettings", AnswerAction::Answer, {}}},
        {"HSCEditGeneratedSettings",
         {"", "Home"},
         {"HSCEditGeneratedSettings", AnswerAction::Cancel, {}}}, // input ended half-way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question + " " + std::to_string(c.lines.size()));
        EXPECT_EQ(headless::TerminalAsker::answerFromLines(c.question, c.lines), c.answer);
    }
}

} // namespace
