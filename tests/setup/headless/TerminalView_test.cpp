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
}

TEST(TerminalView, TheOutcomeAndTheExitStatus) {
    const struct {
        RunOutcome outcome;
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {{RunOutcome::Kind::Succeeded, 0, "", "AmberRiver", "/r/Volumes/Tarvolk/Settings/Settings.xml", "/r/log"},
         {"Set-up complete. Your network is \"AmberRiver\".",
          "Its settings were saved to /r/Volumes/Tarvolk/Settings/Settings.xml", "Log: /r/log"},
         0},
        {{RunOutcome::Kind::Failed, 2034, "Wrong model name.", "", "", "/r/log"},
         {"Set-up failed: error 2034: Wrong model name.", "Log: /r/log"},
         1},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", ""},
         {"Set-up cancelled. The router was put back as it was found."},
         130},
        {{RunOutcome::Kind::CancelFailed, 3003, "t", "", "", ""},
         {"Set-up cancelled, but the router could not be restored: error 3003: t"},
         1},
        {{RunOutcome::Kind::Quit, 0, "", "", "", ""}, {"Set-up quit before it finished."}, 130},
        {{RunOutcome::Kind::Unfinished, 0, "", "", "", ""}, {"Set-up did not finish."}, 3},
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
        // The account goes together; a yes/no value that is neither is not given.
        {"HSCNeedPPPoECreds",
         {"", "robin", "", "perhaps"},
         {"HSCNeedPPPoECreds", AnswerAction::Answer, {{"PPPoEUsername", "robin"}, {"PPPoEPassword", ""}}}},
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
