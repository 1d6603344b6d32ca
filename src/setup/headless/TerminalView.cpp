/*
 * Renders Setup's progress and messages as text lines. Values arrive through setBinding and are
 * merely stored; scheduleCurrentStateUpdate reads them, builds the bar and writes it if it differs
 * from the last one. Message output goes through showLines, which first ends a bar drawn in place,
 * so the two never share a line. An open question holds the bar back for a while, and the outcome
 * stops it for good.
 */
#include "setup/headless/TerminalView.h"

#include "setup/headless/AnswersScript.h"
#include "setup/run/TerminalText.h"

#include <algorithm>
#include <cstdio>

namespace headless {

namespace {

constexpr const char* kDot = "\xE2\x80\xA2"; // U+2022

// A binding not set yet is an empty string, for which std::stoi throws; that and an out-of-range
// number count as 0.
int toInt(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// Both divisions round down, so the bar is full only at 1000: with width 30, tick 300 fills 9
// places and shows 30 %, and tick 999 fills 29 and shows 99 %.
std::string renderProgressBar(int tick, const std::string& title, int width) {
    tick = std::clamp(tick, 0, 1000);
    const int filled = tick * width / 1000;
    std::string bar(1, '[');
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '-');
    bar += ']';
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d %%", tick / 10);
    bar += " ";
    bar += percent;
    if (!title.empty())
        bar += "  " + title;
    return bar;
}

std::string dots(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) // one per code point: skip continuation bytes
            out += kDot;
    return out;
}

std::vector<std::string> renderAnswer(const ShownAnswer& answer) {
    std::vector<std::string> lines;
    lines.push_back("? " + questionText(answer.question));
    for (const auto& [name, value] : answer.fields)
        lines.push_back("    " + name + ": " + value);
    if (answer.unanswered)
        lines.push_back("  -> no answer (" + answer.whyUnanswered + "): cancelling");
    else
        lines.push_back(std::string("  -> ") + answer.action +
                        (answer.fromTerminal ? " (typed)" : " (from the answers file)"));
    return lines;
}

TerminalView::TerminalView(std::ostream& out, bool interactive) : out_(out), interactive_(interactive) {}

void TerminalView::setBinding(const std::string& name, const std::string& value) {
    bindings_[name] = value;
}

void TerminalView::setQuestionOpen(bool open) {
    if (open)
        breakLine();
    questionOpen_ = open;
}

void TerminalView::scheduleCurrentStateUpdate() {
    // A binding that was never set reads as empty, so no bar appears until its visibility is
    // exactly "true".
    if (closed_ || questionOpen_ || bindings_[kProgressBarTextVisibleBinding] != "true")
        return;
    const int tick = toInt(bindings_[kProgressBarProgressBinding]);
    const std::string title = setuprun::terminalText(bindings_[kProgressBarTitleTextBinding]);
    const std::string bar = renderProgressBar(tick, title);
    if (bar == drawn_)
        return;
    drawn_ = bar;
    if (interactive_) {
        // The carriage return goes back over the old bar, and the escape sequence erases what is
        // left of a longer one.
        out_ << "\r" << bar << "\x1b[K" << std::flush;
        lineOpen_ = true;
        return;
    }
    // Runs from 0 to 10. With the title unchanged, ticks 310 and 390 both give 3, so only the
    // first writes a line; lastDecile_ starts at -1, so the first bar is always written.
    const int decile = std::clamp(tick, 0, 1000) / 100;
    if (title == lastTitle_ && decile == lastDecile_)
        return;
    lastTitle_ = title;
    lastDecile_ = decile;
    out_ << bar << "\n" << std::flush;
}

void TerminalView::completeBar() {
    if (bindings_[kProgressBarTextVisibleBinding] != "true")
        return;
    bindings_[kProgressBarProgressBinding] = "1000";
    // Goes through the usual update, so nothing is drawn while a question is open or after the
    // outcome.
    scheduleCurrentStateUpdate();
}

void TerminalView::breakLine() {
    if (lineOpen_) {
        out_ << "\n";
        lineOpen_ = false;
        drawn_.clear(); // drawn again below what follows
    }
}

void TerminalView::showOutcome(const setuprun::RunOutcome& outcome) {
    showLines(setuprun::renderOutcome(outcome));
    // Set after the lines are written; bar updates that the timer still asks for are then ignored.
    closed_ = true;
}

void TerminalView::showInterruptLine(const std::string& line) {
    // With no bar open, the cursor's line may hold just the echoed "^C", which is erased. An open
    // bar is left for showLines to end with a newline.
    if (interactive_ && !lineOpen_)
        out_ << "\r\x1b[K";
    showLines({line});
}

void TerminalView::showLines(const std::vector<std::string>& lines) {
    breakLine();
    for (const std::string& line : lines)
        out_ << setuprun::terminalText(line) << "\n";
    out_ << std::flush;
}

} // namespace headless
