#pragma once
// What the headless Setup shows on the terminal: a progress bar with the current step's text, each
// question with its answer (passwords as dots), and the outcome. The bar is the pages' progress
// timer (engine/ProgressTimer.h) drawn as text: the view is the timer's bindings and its wizard
// controller, and redraws when the timer asks for an update.
//
// On a terminal the bar is redrawn in place; otherwise (a pipe, a log) a bar line is written when the
// step's text changes and at every tenth of the bar. Main thread only.

#include "engine/ProgressTimer.h"
#include "setup/run/RunOutcome.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace headless {

inline constexpr int kProgressBarWidth = 30;

// "[#########---------------------]  30 %  Looking for your router": tick is the timer's position
// (0..1000, a tenth of a percent each), clamped.
std::string renderProgressBar(int tick, const std::string& title, int width = kProgressBarWidth);
// One dot per character (UTF-8 code point) of the text.
std::string dots(const std::string& text);

// A question and how it was answered: the fields in the question's order (secret fields as dots),
// then the page's action.
struct ShownAnswer {
    std::string question; // the worker's notification
    std::string action;   // "answer", "cancel", "back", "quit"
    std::vector<std::pair<std::string, std::string>> fields;
    bool fromTerminal = false;
    // Nothing answered it (why: there was no terminal to ask on, or its input had ended): the run is cancelled.
    bool unanswered = false;
    std::string whyUnanswered = "no terminal";
};
std::vector<std::string> renderAnswer(const ShownAnswer& answer);

class TerminalView : public ProgressTimerBindings, public ProgressTimerWizardController {
public:
    TerminalView(std::ostream& out, bool interactive);

    // ProgressTimerBindings, ProgressTimerWizardController.
    void setBinding(const std::string& name, const std::string& value) override;
    void scheduleCurrentStateUpdate() override;

    // While a question is open the bar is not drawn (it would overwrite the question's prompt); it is
    // drawn again on the next update once the question is closed.
    void setQuestionOpen(bool open);
    // Ends the bar's line, then writes the lines (as setuprun::terminalText).
    void showLines(const std::vector<std::string>& lines);
    void showAnswer(const ShownAnswer& answer) { showLines(renderAnswer(answer)); }
    // A line said for Ctrl-C: on a terminal it starts a line of its own, without the "^C" the terminal may have
    // echoed at the start of the current one (an echo after the bar stays, its line ended).
    void showInterruptLine(const std::string& line);
    // The outcome closes the view: the bar is not drawn after it.
    void showOutcome(const setuprun::RunOutcome& outcome);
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
    bool closed_ = false;
    int lastDecile_ = -1;
    std::string lastTitle_;
};

} // namespace headless
