#pragma once
// What the headless Setup shows on the terminal: a progress bar with the current step's text, each
// question with its answer (passwords as dots), and the outcome. The bar is the pages' progress
// timer (engine/ProgressTimer.h) drawn as text: the view is the timer's bindings and its wizard
// controller, and redraws when the timer asks for an update.
//
// On a terminal the bar is redrawn in place; otherwise (a pipe, a log) a bar line is written when the
// step's text changes and at every tenth of the bar. Main thread only.

#include "engine/ProgressTimer.h"

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace headless {

inline constexpr int kProgressBarWidth = 30;

// "[#########---------------------]  30 %  Looking for your router": tick is the timer's position
// (0..1000, a tenth of a percent each), clamped.
std::string renderProgressBar(int tick, const std::string& title, int width = kProgressBarWidth);
// One dot per character (UTF-8 code point) of the text.
std::string dots(const std::string& text);
// Text this program did not write (a network name from the router, a word of an answers file) as it is
// safe to show on a terminal: control characters (C0, DEL, C1), format characters (bidirectional
// overrides, zero-width characters) and line separators escaped as \xNN (below U+0080), \uNNNN or
// \UNNNNNNNN; a byte that is not UTF-8 as \xNN. Everything else is kept.
std::string terminalText(std::string_view text);

// A question and how it was answered: the fields in the question's order (secret fields as dots),
// then the page's action.
struct ShownAnswer {
    std::string question; // the worker's notification
    std::string action;   // "answer", "cancel", "back", "quit"
    std::vector<std::pair<std::string, std::string>> fields;
    bool fromTerminal = false;
    // Nothing answered it and there was no terminal to ask on: the run is cancelled.
    bool unanswered = false;
};
std::vector<std::string> renderAnswer(const ShownAnswer& answer);

// How a run ended.
struct RunOutcome {
    enum class Kind { Succeeded, Failed, Cancelled, CancelFailed, Quit, Unfinished, RootGone };
    Kind kind = Kind::Unfinished;
    int code = 0;             // the worker's error code (Failed, CancelFailed)
    std::string errorText;    // the code's text from the error table (or the localized one)
    std::string networkName;  // Succeeded
    std::string settingsPath; // where the set-up key's settings were saved (host path)
    std::string logPath;      // the application log (host path)
    std::string detail;       // what the failing step found (Failed), or the platform root (RootGone)
    // Cancelled: what the Mac keeps of the run (a saved network, a settings file), one line each.
    std::vector<std::string> kept;
    // Succeeded, and only when asked to show it (--show-password): the new network's password.
    std::string password;
};
std::vector<std::string> renderOutcome(const RunOutcome& outcome);
// The program's exit status: 0 set up, 1 failed (or the restore failed, or the platform root was
// removed), 130 cancelled and restored or quit, 3 the run did not end.
int exitStatus(const RunOutcome& outcome);

class TerminalView : public ProgressTimerBindings, public ProgressTimerWizardController {
public:
    TerminalView(std::ostream& out, bool interactive);

    // ProgressTimerBindings, ProgressTimerWizardController.
    void setBinding(const std::string& name, const std::string& value) override;
    void scheduleCurrentStateUpdate() override;

    // While a question is open the bar is not drawn (it would overwrite the question's prompt); it is
    // drawn again on the next update once the question is closed.
    void setQuestionOpen(bool open);
    // Ends the bar's line, then writes the lines (as terminalText).
    void showLines(const std::vector<std::string>& lines);
    void showAnswer(const ShownAnswer& answer) { showLines(renderAnswer(answer)); }
    void showOutcome(const RunOutcome& outcome) { showLines(renderOutcome(outcome)); }
    // Ends the bar's line (before something else writes to the terminal).
    void breakLine();
    // The run has succeeded: the bar is drawn full with the last step's text.
    void completeBar();

private:
    std::ostream& out_;
    bool interactive_;
    std::map<std::string, std::string> bindings_;
    std::string drawn_;     // the bar as last drawn
    bool lineOpen_ = false; // a bar is drawn in place and its line not ended
    bool questionOpen_ = false;
    int lastDecile_ = -1;
    std::string lastTitle_;
};

} // namespace headless
