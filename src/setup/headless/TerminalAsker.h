#pragma once
// Asks the worker's questions that the answers file does not answer on the terminal: the question's
// text, then "go on", cancel, back or quit, then each of the values its page fills in (an empty line
// keeps what the worker has; passwords typed without echo). Lines are read on a thread of their own, so the main loop
// (and Ctrl-C) carry on while the user types; the answer is handed to the main loop. Used only when standard input is a
// terminal.

#include "setup/headless/HeadlessSetup.h"

#include <iosfwd>

namespace headless {

class TerminalAsker : public QuestionAsker {
public:
    // in is read on the asking thread; echo is switched off for secret fields when inFd is a terminal.
    TerminalAsker(std::istream& in, std::ostream& out, int inFd);
    void ask(const std::string& question, std::function<void(ScriptedAnswer)> done) override;

    // The answer the lines give (first the action line, then one line per value); a cancel when the
    // lines run out.
    static ScriptedAnswer answerFromLines(const std::string& question, const std::vector<std::string>& lines);

private:
    std::istream& in_;
    std::ostream& out_;
    int inFd_;
};

} // namespace headless
