#pragma once
// Asks the worker's questions that the answers file does not answer on the terminal. The question
// shows its text and the values the worker proposes (a generated network name and password; passwords
// as dots until the user asks to see them); Enter accepts them, "e" types new ones (an empty line keeps
// the proposed value; passwords typed without echo), "c", "b" and "q" are Cancel, Back and quit. A typed
// network name or password is checked with the engine's rules before it is taken: a refused one shows
// the rule and is asked again. Lines are read on a thread of their own, so the main loop (and Ctrl-C)
// carry on while the user types; the answer is handed to the main loop. Used only when standard input is
// a terminal.
//
// Ctrl-C while a question waits (interrupt(), on the main thread) ends the prompt's line, so that what is said
// next starts a line of its own (the terminal shows "^C" after the prompt), turns the echo back on when a password
// was being typed, and closes the question: a line typed later answers nothing and asks nothing more.

#include "setup/headless/HeadlessSetup.h"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <termios.h>

namespace headless {

// The prompt a question waits on, shared by the asking thread and the main thread (Ctrl-C).
class PromptLine {
public:
    // A new question begins: its number.
    int begin();
    // Writes the prompt; nothing once the question was closed.
    void show(int question, std::ostream& out, const std::string& prompt);
    // Reads the prompt's line (with the echo off for a secret, when fd is a terminal); false when the input ended
    // or the question was closed meanwhile.
    bool read(int question, std::istream& in, int fd, bool secret, std::string& line);
    bool closed(int question) const;
    // Ctrl-C: the open prompt's line is ended on out, the echo put back, the current question closed.
    void interrupt(std::ostream& out);

private:
    mutable std::mutex lock_;
    int question_ = 0;
    int closedUpTo_ = 0;
    bool open_ = false; // a prompt is shown and its line not read yet
    int quietFd_ = -1;  // the terminal whose echo is off for a secret, and its settings before
    termios saved_{};
};

// How a conversation ended.
enum class Conversation { Answered, InputEnded, Closed };

class TerminalAsker : public QuestionAsker {
public:
    // in is read on the asking thread; echo is switched off for secret fields when inFd is a terminal.
    TerminalAsker(std::istream& in, std::ostream& out, int inFd);
    void ask(const std::string& question, const ProposedValues& proposed,
             std::function<void(ScriptedAnswer, bool inputEnded)> done) override;
    void interrupt() override;

    // The whole exchange for one question on the given streams (what ask does on its thread); a cancel
    // when the input ends first (how says InputEnded) or the question is closed (Closed).
    static ScriptedAnswer converse(const std::string& question, const ProposedValues& proposed, std::istream& in,
                                   std::ostream& out, int inFd = -1, PromptLine* prompt = nullptr,
                                   Conversation* how = nullptr);
    // converse over the lines, with nothing proposed and the prompts dropped.
    static ScriptedAnswer answerFromLines(const std::string& question, const std::vector<std::string>& lines);

private:
    std::istream& in_;
    std::ostream& out_;
    int inFd_;
    std::shared_ptr<PromptLine> prompt_ = std::make_shared<PromptLine>();
};

} // namespace headless
