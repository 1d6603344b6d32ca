// The answers file: the lines a run's script is made of, and the lines refused with where and why.
#include "setup/headless/AnswersScript.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using headless::AnswerAction;
using headless::ScriptedAnswer;

TEST(AnswersScript, LinesBecomeAnswersInOrder) {
    const auto parsed =
        headless::parseAnswers("# a comment\n"
                               "\n"
                               "HSCNeedPPPoECreds answer user=robin@isp.example password=\"p p \\\"q\\\\\"\n"
                               "  HSCEditGeneratedSettings   answer   # keeps what was generated\r\n"
                               "HSCOverwriteInstall answer overwrite=no\n"
                               "HSCUpdateSettings cancel\n"
                               "HSCWrongAdminPassword back\n"
                               "HSCNeedLANCable quit\n"
                               "HSCNeedPPPoECreds answer skip=yes\n"
                               "HSCMultipleHotspotSSIDsFound answer ssid=\"Tarvolk AB12C\"");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const std::vector<ScriptedAnswer> expected = {
        {"HSCNeedPPPoECreds", AnswerAction::Answer, {{"user", "robin@isp.example"}, {"password", "p p \"q\\"}}},
        {"HSCEditGeneratedSettings", AnswerAction::Answer, {}},
        {"HSCOverwriteInstall", AnswerAction::Answer, {{"overwrite", "no"}}},
        {"HSCUpdateSettings", AnswerAction::Cancel, {}},
        {"HSCWrongAdminPassword", AnswerAction::Back, {}},
        {"HSCNeedLANCable", AnswerAction::Quit, {}},
        {"HSCNeedPPPoECreds", AnswerAction::Answer, {{"skip", "yes"}}},
        {"HSCMultipleHotspotSSIDsFound", AnswerAction::Answer, {{"ssid", "Tarvolk AB12C"}}},
    };
    EXPECT_EQ(parsed.answers, expected);
    EXPECT_EQ(parsed.answers[1].line, 4);
}

TEST(AnswersScript, ABrokenLineRefusesTheFileWithItsLineAndReason) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"HSCProgressBar answer", "line 1: \"HSCProgressBar\" is not one of the worker's questions"},
        {"# ok\nHSCEditGeneratedSettings", "line 2: no action after HSCEditGeneratedSettings"},
        {"HSCEditGeneratedSettings yes", "line 1: \"yes\" is not an action"},
        {"HSCEditGeneratedSettings answer ssid", "line 1: \"ssid\" is not FIELD=VALUE"},
        {"HSCEditGeneratedSettings answer =x", "line 1: \"=x\" is not FIELD=VALUE"},
        {"HSCUpdateSettings answer ssid=x", "line 1: HSCUpdateSettings takes no field \"ssid\""},
        {"HSCWrongAdminPassword answer user=x",
         "line 1: HSCWrongAdminPassword takes no field \"user\" (it takes: password)"},
        {"HSCOverwriteInstall answer overwrite=maybe", "line 1: overwrite is yes or no"},
        {"HSCNeedPPPoECreds answer user=a user=b", "line 1: user is given twice"},
        {"HSCNeedPPPoECreds cancel user=a", "line 1: only an answer gives fields"},
        {"HSCNeedPPPoECreds answer password=\"open", "line 1: a quoted text is not closed"},
        {"HSCNeedPPPoECreds answer password=\"a\\b\"", "line 1: only \\\" and \\\\ may follow a backslash"},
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
    std::ofstream(file) << "HSCEditGeneratedSettings answer\nnonsense answer\n";
    const auto parsed = headless::readAnswersFile(file);
    EXPECT_EQ(parsed.error, file.string() + ": line 2: \"nonsense\" is not one of the worker's questions");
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
