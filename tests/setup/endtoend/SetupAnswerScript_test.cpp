// The answers files: what a line asks of the harness, the lines refused with their line number, and
// every scenario's file readable.

#include "support/SetupAnswerScript.h"

#include "support/EndToEndWorld.h"

#include <gtest/gtest.h>

namespace {

using testsupport::AnswerScriptError;
using testsupport::PageAction;
using testsupport::ParseAnswerScript;

// Four of the five instructions land in answers, in file order; the press goes to a list of its
// own. The comment line and the blank line leave no entry, so the indexes below count
// instructions, not lines.
TEST(SetupAnswerScript, AnswersValuesAndButtonPresses) {
    const auto script =
        ParseAnswerScript("# a comment\n"
                          "\n"
                          "answer HSCWrongAdminPassword WorkingAdminPassword=\"two words \\\"quoted\\\"\"\n"
                          "  cancel HSCWrongAdminPassword   # after the wrong answer\n"
                          "answer HSCNeedDSLSettings PPPoEUsername=u@isp PPPoEPassword=p#1 "
                          "DslSettingsVpi=8 DslSettingsMux=LLC RegionSelected=DE\n"
                          "answer HSCOverwriteInstall OverwriteInstall=no\n"
                          "press HSCNeedWANCable 2 back\n");
    // Fatal on a wrong count, because the checks below index the vector unchecked.
    ASSERT_EQ(script.answers.size(), 4u);
    EXPECT_EQ(script.answers[0].question, "HSCWrongAdminPassword");
    EXPECT_EQ(script.answers[0].action, PageAction::Answer);
    // The parser sees "two words \"quoted\"": the outer quotes hold the blank inside one value and
    // are dropped, and each \" becomes a plain quote. any_cast needs the exact stored type, so
    // text kept as a mac::Value would throw here.
    EXPECT_EQ(std::any_cast<std::string>(script.answers[0].values.at("WorkingAdminPassword")), "two words \"quoted\"");
    EXPECT_EQ(script.answers[1].action, PageAction::Cancel);
    EXPECT_TRUE(script.answers[1].values.empty());
    // A "#" inside a word belongs to the word; numbers of the DSL settings are numbers.
    EXPECT_EQ(std::any_cast<mac::Value>(script.answers[2].values.at("DslSettingsVpi")), mac::Value(8));
    EXPECT_EQ(std::any_cast<mac::Value>(script.answers[2].values.at("DslSettingsMux")), mac::Value("LLC"));
    // The region is stored as a dictionary with the typed DE under "code", not as bare text.
    EXPECT_EQ(std::any_cast<mac::Value>(script.answers[2].values.at("RegionSelected"))["code"], mac::Value("DE"));
    EXPECT_EQ(script.answers[2].values.count("PPPoEUsername"), 0u) << "the account goes through the setter";
    // apply is a callable run against the worker; this checks only that one is set, not what it
    // does.
    EXPECT_TRUE(script.answers[2].apply);
    EXPECT_TRUE(script.answers[3].apply);
    ASSERT_EQ(script.presses.size(), 1u);
    EXPECT_EQ(script.presses[0].notification, "HSCNeedWANCable");
    // Occurrences count from 1; the refusal test below has 0 turned down.
    EXPECT_EQ(script.presses[0].occurrence, 2);
    EXPECT_EQ(script.presses[0].action, PageAction::Back);
}

TEST(SetupAnswerScript, LinesItCannotUseAreRefusedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"skip HSCNeedWANCable", "line 1: unknown instruction"},
        {"\nanswer", "line 2: answer names no question"},
        {"answer HSCProgressBar", "is not a question"},
        {"cancel HSCNeedWANCable WorkingAdminPassword=x", "takes no values"},
        {"answer HSCWrongAdminPassword WorkingAdminPassword", "is not name=value"},
        {"answer HSCWrongAdminPassword WorkingAdminPassword=\"open", "not closed"},
        {"answer HSCOverwriteInstall OverwriteInstall=maybe", "neither yes nor no"},
        {"answer HSCNeedPPPoECreds PPPoEUsername=u", "go together"},
        {"press HSCNeedWANCable 0 cancel", "press takes"},
        {"press HSCNeedWANCable 1 answer", "press takes"},
        {"press HSCNeedWANCable", "press takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseAnswerScript(c.text);
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const AnswerScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened gives the same error type as a bad line, not an empty script.
    EXPECT_THROW(testsupport::LoadAnswerScript("/nonexistent/none.answers"), AnswerScriptError);
}

TEST(SetupAnswerScript, EveryScenarioFileIsReadable) {
    const auto folder = endtoend::EndToEndWorld::scenarioFileFolder();
    // Counted so that a folder without any .answers file fails the test instead of passing with
    // nothing checked.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".answers")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        // Only loads each file; no scenario is played here.
        EXPECT_NO_THROW(testsupport::LoadAnswerScript(entry.path()));
    }
    EXPECT_GT(files, 0u);
}

} // namespace
