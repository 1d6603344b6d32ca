// Whole set-ups through the real wizard on a display, played by the keyboard from the end-to-end suite's answers
// files: the pages in the order they show, each one kept as a screenshot, and the run's end, its error, the router's
// calls and the installed files equal to the headless run's of the same answers in the same world. Back and Cancel
// pass through their prompt and the cancelling page; a failure's error details are opened and copied.

#include "setup/endtoendgui/SetupOnScreen.h"

#include "app/delegate/HSRunReport.h"

#include "mac/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace endtoendgui;
using endtoend::Link;

// A router set up before whose administrator password the set-up key does not know.
constexpr const char* kKeyOfAnOtherPassword =
    "SerialNumber=\"TVK10A1234AB12C\" WirelessSSID=\"RobinsNetwork\" "
    "WirelessPassword=\"correct horse\" AdminPassword=\"correct horse\" IsAlreadySetUp=\"true\"";
// A router set up before as the set-up key describes it.
constexpr const char* kKeyOfTheRouter =
    "SerialNumber=\"TVK10A1234AB12C\" ModelName=\"Rq230\" WirelessSSID=\"RobinsNetwork\" "
    "WirelessPassword=\"correct horse\" AdminPassword=\"correct horse\" IsAlreadySetUp=\"true\"";

struct ScreenCase {
    const char* scenario;
    const char* router;
    Link link;
    mac::Value overrides;
    const char* keyAttributes;
    bool removeInstaller;
    const char* lastPage;                   // "" when the application quits (after a Cancel)
    std::vector<std::string> passesThrough; // pages shown on the way
    std::vector<std::string> prompts;       // prompts confirmed on the way
    const char* told;                       // how the terminal is told the run ended (its first line's start)
    int status;                             // the program's exit status
};

void PrintTo(const ScreenCase& one, std::ostream* out) {
    *out << one.scenario;
}

class WholeSetUpsOnScreen : public SetupOnScreen, public testing::WithParamInterface<ScreenCase> {};

TEST_P(WholeSetUpsOnScreen, endsAsTheHeadlessRunOfTheSameAnswers) {
    const ScreenCase& one = GetParam();
    const auto prepare = [&] {
        if (one.removeInstaller)
            std::filesystem::remove(root_->host(std::string(workertest::kMedia) + "/Setup.exe"));
    };
    const RunRecord headless =
        playHeadlessFirst(one.scenario, one.router, one.link, one.overrides, one.keyAttributes, prepare);
    // What Setup's program tells its terminal of the run once the wizard ends.
    std::ostringstream told;
    HSRunReport report(told, "/log");
    const ScreenRun& run = playOnScreen(one.scenario);
    EXPECT_TRUE(run.ended) << run.problem << " after " << testing::PrintToString(run.pages) << "\n" << log_->text();
    ASSERT_FALSE(run.pages.empty());
    if (*one.lastPage) {
        EXPECT_EQ(run.pages.back(), one.lastPage) << testing::PrintToString(run.pages) << "\n" << log_->text();
    }
    EXPECT_EQ(run.quit, !*one.lastPage);
    for (const auto& expected : one.passesThrough)
        EXPECT_NE(std::find(run.pages.begin(), run.pages.end(), expected), run.pages.end())
            << expected << " not shown: " << testing::PrintToString(run.pages);
    EXPECT_EQ(run.prompts, one.prompts);
    const RunRecord screen = screenRecord();
    EXPECT_EQ(screen.outcome, headless.outcome);
    EXPECT_EQ(screen.setUp, headless.setUp);
    EXPECT_EQ(screen.code, headless.code);
    EXPECT_EQ(screen.routerCalls, headless.routerCalls);
    EXPECT_EQ(screen.files, headless.files);
    EXPECT_EQ(report.finish(0), one.status) << told.str();
    EXPECT_EQ(told.str().rfind(one.told, 0), 0u) << told.str();
    EXPECT_NE(told.str().find("Log: /log\n"), std::string::npos) << told.str();
    if (one.status == 1)
        EXPECT_NE(told.str().find("error " + std::to_string(headless.code) + ": "), std::string::npos) << told.str();
    if (one.status == 0)
        EXPECT_NE(told.str().find("Its settings, the password among them, were saved to " +
                                  root_->host(std::string(workertest::kMedia) + "/Settings/Settings.xml").string() +
                                  "\n"),
                  std::string::npos)
            << told.str();
    if (run.pages.back() != "FailurePage")
        return;
    // The failure page shows the worker's error, and its details (asked of the router afterwards) are copied
    // whole: the error, the set-up key's serial number, never the router's password.
    EXPECT_EQ(shownErrorCode(), headless.code);
    const std::optional<std::string> copied = copyErrorDetails(one.scenario);
    ASSERT_TRUE(copied) << run.problem << "\n" << log_->text();
    EXPECT_NE(copied->find(std::to_string(headless.code)), std::string::npos) << *copied;
    EXPECT_NE(copied->find("Mac OS X"), std::string::npos) << *copied;
    EXPECT_EQ(copied->find(kFactoryAdminPasswordSetting), std::string::npos) << *copied;
    // The pasteboard keeps what was copied in the process only: no journal holds it.
    std::ifstream journal(mac::Journal::file());
    const std::string journalled((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    std::istringstream lines(*copied);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.empty() || journalled.find(line) == std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, WholeSetUpsOnScreen,
    testing::Values(ScreenCase{"factory-fresh-wifi",
                               "factory-fresh.plist",
                               Link::WiFi,
                               {},
                               "",
                               false,
                               "SuccessPage",
                               {},
                               {},
                               "Set-up complete. Your network is \"",
                               0},
                    ScreenCase{"wrong-model",
                               "factory-fresh.plist",
                               Link::WiFi,
                               {},
                               "ModelName=\"Pz31\"",
                               false,
                               "FailurePage",
                               {},
                               {},
                               "Set-up failed: error 2034: Wrong model name. The set-up key is for model Pz31",
                               1},
                    ScreenCase{"no-installer",
                               "factory-fresh.plist",
                               Link::WiFi,
                               {},
                               "",
                               true,
                               "FailurePage",
                               {},
                               {},
                               "Set-up failed: error ",
                               1},
                    ScreenCase{"cancel-at-password",
                               "wrong-password.plist",
                               Link::WiFi,
                               {},
                               kKeyOfAnOtherPassword,
                               false,
                               "",
                               {"WrongAdminPasswordPage", "CancellingPage"},
                               {"cancel"},
                               // Cancelled before anything was written to the router: nothing to put back.
                               "Set-up cancelled. Nothing was changed on the router.",
                               130},
                    // The reset router is off the air for 100 s.
                    ScreenCase{"back-after-reset-wifi",
                               "factory-fresh.plist",
                               Link::WiFi,
                               mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"Seconds", 100}})}}),
                               "",
                               false,
                               "HotspotInstructionsPage",
                               {"EditGeneratedSettingsPage", "CancellingPage"},
                               {"back"},
                               "Set-up cancelled. The router was put back as it was found.",
                               130},
                    ScreenCase{"already-set-up-ethernet",
                               "already-set-up.plist",
                               Link::Cable,
                               {},
                               kKeyOfTheRouter,
                               false,
                               "SuccessPage",
                               {"DidezezingPage"},
                               {},
                               "Set-up complete. Your network is \"",
                               0}),
    [](const testing::TestParamInfo<ScreenCase>& info) {
        std::string name = info.param.scenario;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
