// Ctrl-C (SIGINT), SIGTERM and SIGHUP reaching Setup while the wizard is on screen do what Cancel does there: at a
// question while the worker runs, the cancel as if confirmed (the cancelling page, the router put back) and
// the application's end with the signal's status; on the licence, the licence declined and the application
// quit. A hang-up counts once, however often it comes. The signals are raised in this process, where Setup's
// program watches them (HSRunReport).

#include "setup/endtoendgui/SetupOnScreen.h"

#include "app/delegate/HSRunReport.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWizardShell.h"
#include "mac/appkit/Application.h"
#include "services/LicenceAgreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

namespace {

using namespace endtoendgui;
using endtoend::Link;

struct InterruptCase {
    int signal;
    int status;
};

std::string nameOf(int signal) {
    return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "SIGINT";
}

void PrintTo(const InterruptCase& one, std::ostream* out) {
    *out << nameOf(one.signal);
}

class InterruptOnScreen : public SetupOnScreen, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptOnScreen, atAQuestionTheRunIsCancelledAndTheRouterPutBack) {
    useRouter("factory-fresh.plist", Link::WiFi);
    std::ostringstream told;
    HSRunReport report(told, "/log");
    report.watchInterrupts();
    bool raised = false;
    whilePageShows = [&](const std::string& page) {
        if (page != "EditGeneratedSettingsPage" || raised)
            return;
        raised = true;
        std::raise(GetParam().signal);
        // The cancelling page, then the worker's restore and the application's end; a second signal while the
        // router is put back lets the restore finish.
        robot.waitFor(
            [&] {
                if (currentPage() == "CancellingPage" && run_.pages.back() != "CancellingPage") {
                    run_.pages.push_back("CancellingPage");
                    std::raise(GetParam().signal);
                }
                letTimeMoveWhenIdle();
                return mac::Application::shared().hasTerminated();
            },
            120000);
    };
    const ScreenRun& run = playOnScreen("factory-fresh-wifi");
    ASSERT_TRUE(raised) << run.problem << " after " << testing::PrintToString(run.pages);
    EXPECT_TRUE(run.quit) << run.problem << "\n" << log_->text();
    EXPECT_NE(std::find(run.pages.begin(), run.pages.end(), "CancellingPage"), run.pages.end())
        << testing::PrintToString(run.pages);
    // The worker cancelled and put the router back to its factory settings, once.
    EXPECT_TRUE(log_->contains("Cancelling setup...")) << log_->text();
    EXPECT_TRUE(log_->contains("Back/Cancel succeeded")) << log_->text();
    std::size_t restores = 0;
    for (const auto& entry : router(enginetest::kWirelessRouter).journal())
        restores += entry["Method"].asString() == "RestoreFactoryDefaults";
    EXPECT_EQ(restores, 1u);
    // The terminal hears the cancel and its outcome (a second hang-up is none of its own); the status is the
    // signal's.
    EXPECT_EQ(report.finish(0), GetParam().status) << told.str();
    EXPECT_EQ(
        told.str().rfind(
            std::string("Cancelling: the router is put back as it was found...\n") +
                (GetParam().signal == SIGHUP ? "" : "Still putting the router back: Setup ends once it is done.\n") +
                "Set-up cancelled. The router was put back as it was found.\n",
            0),
        0u)
        << told.str();
}

TEST_P(InterruptOnScreen, onTheLicenceTheApplicationQuitsAsItsCancelDoes) {
    std::ostringstream told;
    HSRunReport report(told, "/log");
    launch_ = HSApplicationLaunch({"/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup"}, HSMakeShellWizardController,
                                  HSMakeLicenceWindow);
    ASSERT_TRUE(launch_.delegate);
    ASSERT_TRUE(robot.waitFor([&] { return launch_.delegate->eulaWizard() && waitForPainted(); }));
    robot.screenshot("interrupt-licence-" +
                     std::string(GetParam().signal == SIGTERM  ? "sigterm"
                                 : GetParam().signal == SIGHUP ? "sighup"
                                                               : "sigint") +
                     ".png");
    report.watchInterrupts();
    std::raise(GetParam().signal);
    ASSERT_TRUE(robot.waitFor([] { return mac::Application::shared().hasTerminated(); }, 60000)) << log_->text();
    EXPECT_TRUE(log_->contains("EULA not accepted")) << log_->text();
    EXPECT_FALSE(IsEulaHashCurrent());
    EXPECT_EQ(report.finish(0), GetParam().status) << told.str();
    EXPECT_EQ(told.str(), "Quitting.\nSet-up quit before it finished.\nLog: /log\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptOnScreen,
                         testing::Values(InterruptCase{SIGINT, 130}, InterruptCase{SIGTERM, 143},
                                         InterruptCase{SIGHUP, 129}),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return nameOf(info.param.signal); });

} // namespace
