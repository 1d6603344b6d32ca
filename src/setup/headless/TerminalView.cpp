#include "setup/headless/TerminalView.h"

#include "setup/headless/AnswersScript.h"

#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <unicode/uchar.h>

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

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[16];
    while (!text.empty()) {
        const text::Utf8Char c = text::decodeUtf8Char(text);
        if (c.scan != text::Utf8Scan::Ok) {
            for (std::size_t i = 0; i < c.length; ++i) {
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
                out += escape;
            }
            text.remove_prefix(c.length);
            continue;
        }
        const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c.value)));
        const bool unsafe = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
                            category == U_PARAGRAPH_SEPARATOR;
        if (!unsafe) {
            out.append(text.substr(0, c.length));
        } else {
            const unsigned value = static_cast<unsigned>(c.value);
            std::snprintf(escape, sizeof escape,
                          value < 0x80      ? "\\x%02x"
                          : value <= 0xFFFF ? "\\u%04x"
                                            : "\\U%08x",
                          value);
            out += escape;
        }
        text.remove_prefix(c.length);
    }
    return out;
}

std::vector<std::string> renderAnswer(const ShownAnswer& answer) {
    std::vector<std::string> lines;
    lines.push_back("? " + questionText(answer.question));
    for (const auto& [name, value] : answer.fields)
        lines.push_back("    " + name + ": " + value);
    if (answer.unanswered)
        lines.push_back("  -> no answer (no terminal): cancelling");
    else
        lines.push_back(std::string("  -> ") + answer.action +
                        (answer.fromTerminal ? " (typed)" : " (from the answers file)"));
    return lines;
}

std::vector<std::string> renderOutcome(const RunOutcome& outcome) {
    std::vector<std::string> lines;
    std::string error = "error " + std::to_string(outcome.code) + ": " + outcome.errorText;
    if (!outcome.detail.empty() && outcome.kind != RunOutcome::Kind::RootGone)
        error += " " + outcome.detail;
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        lines.push_back("Set-up complete. Your network is \"" + outcome.networkName + "\".");
        if (!outcome.password.empty())
            lines.push_back("Its password is \"" + outcome.password + "\".");
        if (!outcome.settingsPath.empty())
            lines.push_back("Its settings, the password among them, were saved to " + outcome.settingsPath);
        break;
    case RunOutcome::Kind::Failed:
        lines.push_back("Set-up failed: " + error);
        break;
    case RunOutcome::Kind::Cancelled:
        lines.push_back("Set-up cancelled. The router was put back as it was found.");
        if (!outcome.kept.empty()) {
            lines.push_back("This Mac keeps:");
            for (const std::string& kept : outcome.kept)
                lines.push_back("    " + kept);
        }
        break;
    case RunOutcome::Kind::RootGone:
        // The log was inside the root: its path would name nothing.
        lines.push_back("Set-up stopped: the platform root " + outcome.detail + " was removed while it ran.");
        return lines;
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
    case RunOutcome::Kind::RootGone:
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

void TerminalView::setQuestionOpen(bool open) {
    if (open)
        breakLine();
    questionOpen_ = open;
}

void TerminalView::scheduleCurrentStateUpdate() {
    if (questionOpen_ || bindings_[kProgressBarTextVisibleBinding] != "true")
        return;
    const int tick = toInt(bindings_[kProgressBarProgressBinding]);
    const std::string title = terminalText(bindings_[kProgressBarTitleTextBinding]);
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
        out_ << terminalText(line) << "\n";
    out_ << std::flush;
}

} // namespace headless
