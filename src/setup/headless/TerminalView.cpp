#include "setup/headless/TerminalView.h"

#include "setup/headless/AnswersScript.h"

#include <algorithm>
#include <cstdio>

namespace headless {

namespace {

constexpr const char* kDot = "\xE2\x80\xA2"; // U+2022

int toInt(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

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
    lines.push_back(std::string("  -> ") + answer.action +
                    (answer.fromTerminal ? " (typed)" : " (from the answers file)"));
    return lines;
}

std::vector<std::string> renderOutcome(const RunOutcome& outcome) {
    std::vector<std::string> lines;
    const std::string error = "error " + std::to_string(outcome.code) + ": " + outcome.errorText;
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        lines.push_back("Set-up complete. Your network is \"" + outcome.networkName + "\".");
        if (!outcome.settingsPath.empty())
            lines.push_back("Its settings were saved to " + outcome.settingsPath);
        break;
    case RunOutcome::Kind::Failed:
        lines.push_back("Set-up failed: " + error);
        break;
    case RunOutcome::Kind::Cancelled:
        lines.push_back("Set-up cancelled. The router was put back as it was found.");
        break;
    case RunOutcome::Kind::Quit:
        lines.push_back("Set-up quit before it finished.");
        break;
    case RunOutcome::Kind::CancelFailed:
        lines.push_back("Set-up cancelled, but the router could not be restored: " + error);
        break;
    case RunOutcome::Kind::Unfinished:
        lines.push_back("Set-up did not finish.");
        break;
    }
    if (!outcome.logPath.empty())
        lines.push_back("Log: " + outcome.logPath);
    return lines;
}

int exitStatus(const RunOutcome& outcome) {
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        return 0;
    case RunOutcome::Kind::Cancelled:
    case RunOutcome::Kind::Quit:
        return 130;
    case RunOutcome::Kind::Failed:
    case RunOutcome::Kind::CancelFailed:
        return 1;
    case RunOutcome::Kind::Unfinished:
        break;
    }
    return 3;
}

TerminalView::TerminalView(std::ostream& out, bool interactive) : out_(out), interactive_(interactive) {}

void TerminalView::setBinding(const std::string& name, const std::string& value) {
    bindings_[name] = value;
}

void TerminalView::scheduleCurrentStateUpdate() {
    if (bindings_[kProgressBarTextVisibleBinding] != "true")
        return;
    const int tick = toInt(bindings_[kProgressBarProgressBinding]);
    const std::string& title = bindings_[kProgressBarTitleTextBinding];
    const std::string bar = renderProgressBar(tick, title);
    if (bar == drawn_)
        return;
    drawn_ = bar;
    if (interactive_) {
        out_ << "\r" << bar << "\x1b[K" << std::flush;
        lineOpen_ = true;
        return;
    }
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
    scheduleCurrentStateUpdate();
}

void TerminalView::breakLine() {
    if (lineOpen_) {
        out_ << "\n";
        lineOpen_ = false;
        drawn_.clear(); // drawn again below what follows
    }
}

void TerminalView::showLines(const std::vector<std::string>& lines) {
    breakLine();
    for (const std::string& line : lines)
        out_ << line << "\n";
    out_ << std::flush;
}

} // namespace headless
