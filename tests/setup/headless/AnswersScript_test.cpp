// The answers file: the lines a run's script is made of, and the lines refused with where and why.
#include "setup/headless/AnswersScript.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using headless::AnswerAction;
using headless::ScriptedAnswer;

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
    EXPECT_EQ(parsed.presses, (std::vector<headless::ScriptedPress>{{"HSCProgressBar", 3, AnswerAction::Cancel}}));
}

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
        {"answer HSCNeedPPPoECreds OriginalSSID=a OriginalSSID=b", "line 1: OriginalSSID is given twice"},
        {"answer HSCNeedPPPoECreds PPPoEPassword=\"open", "line 1: a quoted value is not closed"},
        {"press HSCProgressBar 0 cancel", "line 1: press takes a notification, a count from 1 and cancel"},
        {"press HSCProgressBar 2 answer", "line 1: press takes a notification, a count from 1 and cancel"},
        {"press HSCProgressBar 2", "line 1: press takes a notification, a count from 1 and cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = headless::parseAnswers(c.text);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << parsed.error;
        EXPECT_TRUE(parsed.answers.empty());
    }
}

TEST(AnswersScript, AFileNamesItselfInItsErrors) {
    const auto folder = std::filesystem::temp_directory_path() / ("rs-answers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "broken.answers";
    std::ofstream(file) << "answer HSCEditGeneratedSettings\nanswer nonsense\n";
    const auto parsed = headless::readAnswersFile(file);
    EXPECT_EQ(parsed.error, file.string() + ": line 2: \"nonsense\" is not a question the worker asks");
    const auto missing = headless::readAnswersFile(folder / "missing.answers");
    EXPECT_EQ(missing.error, "cannot read " + (folder / "missing.answers").string());
    std::filesystem::remove_all(folder);
}

// The demo world ships an answers file per scenario; each one is a valid script.
TEST(AnswersScript, EveryDemoScenarioHasAnAnswersFileThatReads) {
    const auto folder = testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "scenarios";
    int scenarios = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".plist")
            continue;
        ++scenarios;
        auto answers = entry.path();
        answers.replace_extension(".answers");
        SCOPED_TRACE(answers.string());
        const auto parsed = headless::readAnswersFile(answers);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
    }
    EXPECT_GE(scenarios, 3);
}

} // namespace
