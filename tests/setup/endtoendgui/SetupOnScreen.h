#pragma once
// The end-to-end world with the real Setup on a display: the Mac's screen is the private display's (1024 by 768),
// the application is launched in-process with the real wizard and licence window (the licence already accepted),
// and the robot plays a scenario's answers by the keyboard alone, page by page, with one screenshot per page
// (gui-screenshots/e2e-<scenario>-NN-<page>.png).

#include "app/delegate/HSApplicationMain.h"
#include "guirobot/GuiRobot.h"
#include "support/EndToEndWorld.h"
#include "support/ShellDisplay.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VazavevAduroroThreadObject;

namespace endtoendgui {

// What a run on screen did: the pages in the order they showed, and whether the worker's run ended.
struct ScreenRun {
    std::vector<std::string> pages;
    bool ended = false;
    std::string problem;
    // The application quit (the run ended without an end page).
    bool quit = false;
    // The prompts confirmed on the way ("back", "cancel", "quit"), in order.
    std::vector<std::string> prompts;
    // The answers' values no page showed a control for ("<question> <name>").
    std::vector<std::string> untyped;
};

// What a run left that the headless run of the same answers must have left too: how it ended (set up or not, and
// its error), the router's calls (method, outcome and whether a password was sent), the installed files and
// their modes.
struct RunRecord {
    std::string outcome; // as the headless suite's summary line says it: "set up", "failed 2034", "back, restored"...
    bool setUp = false;
    int code = 0;
    std::vector<std::string> routerCalls;
    std::vector<std::string> files;
};

class SetupOnScreen : public endtoend::EndToEndWorld, protected testsupport::ApplicationOnDisplay {
protected:
    mac::Value world() override;
    void SetUp() override;
    void TearDown() override;

    // Launches Setup and plays the scenario's answers through the pages until the success or the failure page.
    const ScreenRun& playOnScreen(const std::string& scenario);
    const ScreenRun& playOnScreen(const std::string& scenario, const testsupport::AnswerScript& script);

    // Plays the scenario headless in this world (the router from its scenario), records the run, then puts
    // the world back as it was before it (the root, a fresh router) for the run on screen.
    // prepare changes the world after the router is there (on both runs).
    RunRecord playHeadlessFirst(const std::string& scenario, const std::string& routerScenario, endtoend::Link link,
                                const mac::Value& overrides = {}, const std::string& keyAttributes = {},
                                const std::function<void()>& prepare = {});
    // The same with the answers given here (a scenario's variant of its file, or another folder's file).
    RunRecord playHeadlessFirst(const std::string& scenario, const testsupport::AnswerScript& script,
                                const std::string& routerScenario, endtoend::Link link, const mac::Value& overrides,
                                const std::string& keyAttributes, const std::function<void()>& prepare);
    // After a headless run in this case: the display's driver of the main loop again (the headless run started
    // the loop afresh), as before a run on screen.
    void attachDisplayAgain();
    // The record of the run just made (set up: the worker's run ended without an error).
    RunRecord record(bool setUp, int code);
    // The record of the run on screen: set up when it ended on the success page, the code the last worker run
    // recorded (0 without one), the outcome told by where the run ended.
    RunRecord screenRecord();
    // The error the last worker run started by the connecting page recorded (0 without one, or without a run).
    int workerErrorCode() const;
    // The error the failure page shows (the wizard session's; 0 without one).
    int shownErrorCode() const;

    // On the failure page: opens the error details sheet by the keyboard, waits for the router's rows, keeps a
    // screenshot, presses the sheet's copy button and closes the sheet. The text copied to the pasteboard, or
    // none with the reason in run_.problem.
    std::optional<std::string> copyErrorDetails(const std::string& scenario);

    // The page shown: its element Id ("" before the wizard).
    std::string currentPage() const;
    // Moves the focus to the button by Tab and presses it with Space.
    bool pressByKeyboard(const std::string& buttonId);
    bool pressByKeyboard(testsupport::GuiRobot& on, const std::string& buttonId);
    // Quits as a user does, by the menu's key (Control-Q) to the wizard's window, and while the worker runs
    // confirms the cancel prompt by the keyboard (Tab to its cancel button, Space); false with the problem.
    bool quitByKeyboard(const std::string& scenario);
    // Presses (a button, a key) and confirms the prompt that the press opens by Tab and Space, keeping a screenshot
    // of it; a press that opens none passes when the wizard moves on or the application quits.
    bool pressAndConfirm(const std::string& scenario, const char* what, const std::function<bool()>& press);
    // Called with each page shown before the robot answers it (a cable plugged in while a question shows).
    std::function<void(const std::string& page)> whilePageShows;
    // Whether each page shown is kept as a screenshot (a benchmark measures the pages without the robot's PNGs).
    bool keepPageScreenshots = true;

    ScreenRun run_;

    // While no worker thread exists and nothing is left to draw, the virtual clock moves a step on.
    void letTimeMoveWhenIdle() const;

private:
    // Each worker run the connecting page started, in order.
    std::vector<std::shared_ptr<VazavevAduroroThreadObject>> workers_;
};

} // namespace endtoendgui
