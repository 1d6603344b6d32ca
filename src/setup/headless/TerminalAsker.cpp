#include "setup/headless/TerminalAsker.h"

#include "mac/MainLoop.h"

#include <istream>
#include <ostream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace headless {

namespace {

AnswerAction actionFromLine(const std::string& line) {
    if (line == "c" || line == "cancel")
        return AnswerAction::Cancel;
    if (line == "b" || line == "back")
        return AnswerAction::Back;
    if (line == "q" || line == "quit")
        return AnswerAction::Quit;
    return AnswerAction::Answer;
}

// Reads a line with the terminal's echo off.
bool readSecretLine(std::istream& in, int fd, std::string& line) {
    termios saved{};
    const bool tty = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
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

bool isYesNoQuestion(const std::string& key) {
    return key == "OverwriteInstall" || key == "SkipCredentials";
}

} // namespace

TerminalAsker::TerminalAsker(std::istream& in, std::ostream& out, int inFd) : in_(in), out_(out), inFd_(inFd) {}

ScriptedAnswer TerminalAsker::answerFromLines(const std::string& question, const std::vector<std::string>& lines) {
    ScriptedAnswer answer{question, AnswerAction::Cancel, {}};
    if (lines.empty())
        return answer;
    answer.action = actionFromLine(lines[0]);
    if (answer.action != AnswerAction::Answer)
        return answer;
    const auto values = questionValues(question);
    bool account = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i + 1 >= lines.size())
            return ScriptedAnswer{question, AnswerAction::Cancel, {}};
        const std::string& key = values[i].first;
        const std::string& line = lines[i + 1];
        if (line.empty() || (isYesNoQuestion(key) && line != "yes" && line != "no"))
            continue;
        account = account || key == "PPPoEUsername" || key == "PPPoEPassword";
        answer.values.emplace_back(key, line);
    }
    // The account goes together, as the page writes it.
    if (account)
        for (const char* key : {"PPPoEUsername", "PPPoEPassword"}) {
            bool given = false;
            for (const auto& value : answer.values)
                given = given || value.first == key;
            if (!given)
                answer.values.emplace_back(key, "");
        }
    return answer;
}

void TerminalAsker::ask(const std::string& question, std::function<void(ScriptedAnswer)> done) {
    std::istream& in = in_;
    std::ostream& out = out_;
    const int fd = inFd_;
    std::thread([question, done, &in, &out, fd] {
        std::vector<std::string> lines;
        out << "? " << questionText(question) << "\n"
            << "  Enter to go on, or c (cancel), b (back), q (quit): " << std::flush;
        std::string line;
        if (std::getline(in, line)) {
            lines.push_back(line);
            if (actionFromLine(line) == AnswerAction::Answer) {
                for (const auto& [key, label] : questionValues(question)) {
                    const bool secret = isSecretValue(key);
                    out << "    " << label << (isYesNoQuestion(key) ? " (yes/no)" : "")
                        << (secret ? " (not shown)" : "") << ": " << std::flush;
                    const bool ok = secret ? readSecretLine(in, fd, line) : static_cast<bool>(std::getline(in, line));
                    if (secret)
                        out << "\n";
                    if (!ok)
                        break;
                    lines.push_back(line);
                }
            }
        }
        ScriptedAnswer answer = answerFromLines(question, lines);
        mac::MainLoop::performOnMain([done, answer] { done(answer); }, false);
    }).detach();
}

} // namespace headless
