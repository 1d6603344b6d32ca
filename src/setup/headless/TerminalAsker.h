#pragma once
// Asks the worker's questions that the answers file does not answer on the terminal. The question
// shows its text and the values the worker proposes (a generated network name and password; passwords
// as dots until the user asks to see them); Enter accepts them, "e" types new ones (an empty line keeps
// the proposed value; passwords typed without echo), "c", "b" and "q" are Cancel, Back and quit. A typed
// network name or password is checked with the engine's rules before it is taken: a refused one shows
// the rule and is asked again. Lines are read on a thread of their own, so the main loop (and Ctrl-C)
// carry on while the user types; the answer is handed to the main loop. Used only when standard input is
// a terminal.

#include "setup/headless/HeadlessSetup.h"

#include <iosfwd>

namespace headless {

class TerminalAsker : public QuestionAsker {
public:
    // in is read on the asking thread; echo is switched off for secret fields when inFd is a terminal.
    TerminalAsker(std::istream& in, std::ostream& out, int inFd);
    void ask(const std::string& question, const ProposedValues& proposed,
             std::function<void(ScriptedAnswer)> done) override;

    // The whole exchange for one question on the given streams (what ask does on its thread); a cancel
    // when the input ends first.
    static ScriptedAnswer converse(const std::string& question, const ProposedValues& proposed, std::istream& in,
                                   std::ostream& out, int inFd = -1);
    // converse over the lines, with nothing proposed and the prompts dropped.
    static ScriptedAnswer answerFromLines(const std::string& question, const std::vector<std::string>& lines);

private:
    std::istream& in_;
    std::ostream& out_;
    int inFd_;
};

} // namespace headless
