// Whole set-ups through the real wizard on a display, played by the keyboard from the end-to-end suite's answers
// files: the pages in the order they show, each one kept as a screenshot, and the run's end, the router's calls
// and the installed files equal to the headless run's of the same answers in the same world.

#include "setup/endtoendgui/SetupOnScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace endtoendgui;
using endtoend::Link;

struct ScreenCase {
    const char* scenario;
    const char* router;
    Link link;
    mac::Value overrides;
    const char* keyAttributes;
    bool removeInstaller;
    const char* lastPage; // "" when the run ends elsewhere than the success or the failure page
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
    const ScreenRun& run = playOnScreen(one.scenario);
    EXPECT_TRUE(run.ended) << run.problem << " after " << testing::PrintToString(run.pages) << "\n" << log_->text();
    ASSERT_FALSE(run.pages.empty());
    if (*one.lastPage)
        EXPECT_EQ(run.pages.back(), one.lastPage) << testing::PrintToString(run.pages) << "\n" << log_->text();
    const RunRecord screen = record(run.pages.back() == "SuccessPage", 0);
    EXPECT_EQ(screen.setUp, headless.setUp);
    EXPECT_EQ(screen.routerCalls, headless.routerCalls);
    EXPECT_EQ(screen.files, headless.files);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, WholeSetUpsOnScreen,
    testing::Values(
        ScreenCase{"factory-fresh-wifi", "factory-fresh.plist", Link::WiFi, {}, "", false, "SuccessPage"},
        ScreenCase{"wrong-model", "factory-fresh.plist", Link::WiFi, {}, "ModelName=\"Pz31\"", false, "FailurePage"},
        ScreenCase{"no-installer", "factory-fresh.plist", Link::WiFi, {}, "", true, "FailurePage"}),
    [](const testing::TestParamInfo<ScreenCase>& info) {
        std::string name = info.param.scenario;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
