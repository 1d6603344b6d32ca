#include "setup/headless/TerminalAsker.h"

#include "mac/MainLoop.h"
#include "mac/ProgramThreads.h"
#include "setup/run/TerminalText.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace headless {

namespace {

std::optional<AnswerAction> actionFromLine(const std::string& line) {
    if (line == "c" || line == "cancel")
        return AnswerAction::Cancel;
    if (line == "b" || line == "back")
        return AnswerAction::Back;
    if (line == "q" || line == "quit")
        return AnswerAction::Quit;
    return std::nullopt;
}

// Reads a line with the terminal's echo off.
bool readSecretLine(std::istream& in, int fd, std::string& line) {
    termios saved{};
    const bool tty = fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(fd, TCSANOW, &quiet);
    }
    const bool ok = static_cast<bool>(std::getline(in, line));
    if (tty)
        ::tcsetattr(fd, TCSANOW, &saved);
    return ok;
}

bool isYesNoField(const std::string& key) {
    return key == "OverwriteInstall" || key == "SkipCredentials";
}

std::string proposedValue(const ProposedValues& proposed, const std::string& key) {
    for (const auto& [name, value] : proposed)
        if (name == key)
            return value;
    return {};
}

// The fields typed one by one: an empty line keeps the proposed value, a value a rule refuses is asked
// again with the rule's text. False when the input ends.
bool typeValues(const std::string& question, const ProposedValues& proposed, std::istream& in, std::ostream& out,
                int fd, ScriptedAnswer& answer) {
    for (const auto& [key, label] : questionValues(question)) {
        const bool secret = isSecretValue(key), yesNo = isYesNoField(key);
        const std::string current = proposedValue(proposed, key);
        for (;;) {
            out << "    " << label << (yesNo ? " (yes/no)" : "") << (secret ? " (not shown)" : "");
            if (!current.empty())
                out << (secret ? " [Enter keeps it]" : " [" + setuprun::terminalText(current) + "]");
            out << ": " << std::flush;
            std::string line;
            const bool ok = secret ? readSecretLine(in, fd, line) : static_cast<bool>(std::getline(in, line));
            if (secret)
                out << "\n";
            if (!ok)
                return false;
            if (line.empty())
                break;
            if (yesNo && line != "yes" && line != "no") {
                out << "    Type yes or no.\n";
                continue;
            }
            if (auto problem = answers::answerValueProblem(key, line)) {
                out << "    " << *problem << "\n";
                continue;
            }
            answer.values.emplace_back(key, line);
            break;
        }
    }
    return true;
}

} // namespace

TerminalAsker::TerminalAsker(std::istream& in, std::ostream& out, int inFd) : in_(in), out_(out), inFd_(inFd) {}

ScriptedAnswer TerminalAsker::converse(const std::string& question, const ProposedValues& proposed, std::istream& in,
                                       std::ostream& out, int inFd) {
    const ScriptedAnswer cancel{question, AnswerAction::Cancel, {}};
    ScriptedAnswer answer{question, AnswerAction::Answer, {}};
    const auto fields = questionValues(question);
    bool anyProposed = false, secretProposed = false;
    for (const auto& [key, label] : fields) {
        const bool given = !proposedValue(proposed, key).empty();
        anyProposed = anyProposed || given;
        secretProposed = secretProposed || (given && isSecretValue(key));
    }
    bool reveal = false;
    for (bool showQuestion = true;;) {
        if (showQuestion) {
            showQuestion = false;
            out << "? " << questionText(question) << "\n";
            for (const auto& [key, label] : fields) {
                const std::string value = proposedValue(proposed, key);
                if (!value.empty())
                    out << "    " << label << ": "
                        << (isSecretValue(key) && !reveal ? dots(value) : setuprun::terminalText(value)) << "\n";
            }
        }
        const bool canReveal = secretProposed && !reveal;
        if (fields.empty())
            out << "  Enter to go on, or c (cancel), b (back), q (quit): ";
        else if (anyProposed)
            out << "  Enter to accept, e to edit" << (canReveal ? ", s to show the password" : "")
                << ", or c (cancel), b (back), q (quit): ";
        else
            out << "  Enter to type the values, or c (cancel), b (back), q (quit): ";
        out << std::flush;
        std::string line;
        if (!std::getline(in, line))
            return cancel;
        if (auto action = actionFromLine(line))
            return ScriptedAnswer{question, *action, {}};
        if (line == "s" && canReveal) {
            reveal = true;
            showQuestion = true;
            continue;
        }
        if (line.empty() && (fields.empty() || anyProposed))
            return answer; // the worker keeps what it proposed
        if ((line.empty() || line == "e") && !fields.empty())
            break;
        out << "  Not a choice: \"" << setuprun::terminalText(line) << "\".\n";
    }
    if (!typeValues(question, proposed, in, out, inFd, answer))
        return cancel;
    // The account goes together, as the page writes it.
    const auto given = [&](const char* key) {
        return std::any_of(answer.values.begin(), answer.values.end(),
                           [key](const auto& value) { return value.first == key; });
    };
    if (given("PPPoEUsername") || given("PPPoEPassword"))
        for (const char* key : {"PPPoEUsername", "PPPoEPassword"})
            if (!given(key))
                answer.values.emplace_back(key, "");
    return answer;
}

ScriptedAnswer TerminalAsker::answerFromLines(const std::string& question, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    std::istringstream in(text);
    std::ostringstream prompts;
    return converse(question, {}, in, prompts);
}

void TerminalAsker::ask(const std::string& question, const ProposedValues& proposed,
                        std::function<void(ScriptedAnswer)> done) {
    std::istream& in = in_;
    std::ostream& out = out_;
    const int fd = inFd_;
    // One of the program's threads, joined once answered; one still waiting on the terminal at the exit is
    // left to the program's end.
    mac::ProgramThreads::start([question, proposed, done, &in, &out, fd] {
        ScriptedAnswer answer = converse(question, proposed, in, out, fd);
        mac::MainLoop::performOnMain([done, answer] { done(answer); }, false);
    });
}

} // namespace headless
