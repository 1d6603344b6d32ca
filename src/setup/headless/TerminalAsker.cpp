/*
 * Holds a question-and-answer exchange over a pair of streams and turns the typed lines into a
 * ScriptedAnswer. ask runs converse on a program thread and posts the result to the main loop;
 * converse shows the question, reads a choice, and goes to typeValues when values are to be typed.
 * Prompts pass through a PromptLine, whose lock and question numbers let the main thread close a
 * question while the asking thread is blocked in a read. A closed question delivers no answer,
 * while ended input delivers a cancel.
 */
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

// Whole words in lower case only: "C" or "quit " is no action, and converse then tries the line as
// one of its other choices.
std::optional<AnswerAction> actionFromLine(const std::string& line) {
    if (line == "c" || line == "cancel")
        return AnswerAction::Cancel;
    if (line == "b" || line == "back")
        return AnswerAction::Back;
    if (line == "q" || line == "quit")
        return AnswerAction::Quit;
    return std::nullopt;
}

bool isYesNoField(const std::string& key) {
    return key == "OverwriteInstall" || key == "SkipCredentials";
}

// A field that was not proposed and one proposed as empty look the same to the callers: both give
// an empty string.
std::string proposedValue(const ProposedValues& proposed, const std::string& key) {
    for (const auto& [name, value] : proposed)
        if (name == key)
            return value;
    return {};
}

// The fields typed one by one: an empty line keeps the proposed value, a value a rule refuses is asked
// again with the rule's text. False when the input ends or the question is closed.
bool typeValues(const std::string& question, const ProposedValues& proposed, std::istream& in, std::ostream& out,
                int fd, PromptLine& prompt, int asked, ScriptedAnswer& answer) {
    for (const auto& [key, label] : questionValues(question)) {
        const bool secret = isSecretValue(key), yesNo = isYesNoField(key);
        const std::string current = proposedValue(proposed, key);
        for (;;) {
            std::string text = "    " + label + (yesNo ? " (yes/no)" : "") + (secret ? " (not shown)" : "");
            if (!current.empty())
                text += secret ? " [Enter keeps it]" : " [" + setuprun::terminalText(current) + "]";
            prompt.show(asked, out, text + ": ");
            std::string line;
            if (!prompt.read(asked, in, fd, secret, line))
                return false;
            // Enter typed without echo ended no line on the terminal.
            if (secret)
                out << "\n";
            // Nothing is added for a kept field, so answer.values holds only what was typed.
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

// The first question is number 1 while closedUpTo_ starts at 0, so a new question is always open.
int PromptLine::begin() {
    std::lock_guard<std::mutex> hold(lock_);
    return ++question_;
}

void PromptLine::show(int question, std::ostream& out, const std::string& prompt) {
    std::lock_guard<std::mutex> hold(lock_);
    if (question <= closedUpTo_)
        return;
    out << prompt << std::flush;
    open_ = true;
}

// The lock is held to switch the echo off and again to restore it, but not during getline, which
// may block for as long as the user likes; otherwise interrupt() would hang on the main thread.
bool PromptLine::read(int question, std::istream& in, int fd, bool secret, std::string& line) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (question <= closedUpTo_)
            return false;
        termios saved{};
        // Without a terminal (fd is -1 by default in converse, or input is piped) the secret is
        // read like other lines and no settings are touched.
        if (secret && fd >= 0 && ::isatty(fd) && ::tcgetattr(fd, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            ::tcsetattr(fd, TCSANOW, &quiet);
            // Recorded under the lock, so that interrupt() can restore the echo while this thread
            // still waits for the line.
            quietFd_ = fd;
            saved_ = saved;
        }
    }
    const bool ok = static_cast<bool>(std::getline(in, line));
    std::lock_guard<std::mutex> hold(lock_);
    // Whichever of read and interrupt() comes first restores the settings and sets quietFd_ to -1,
    // so the other leaves the terminal alone.
    if (quietFd_ >= 0) {
        ::tcsetattr(quietFd_, TCSANOW, &saved_);
        quietFd_ = -1;
    }
    open_ = false;
    // Checked again because the question may have been closed during getline; its line is then
    // thrown away.
    return ok && question > closedUpTo_;
}

bool PromptLine::closed(int question) const {
    std::lock_guard<std::mutex> hold(lock_);
    return question <= closedUpTo_;
}

// Closing goes by number: with question 2 current, closedUpTo_ becomes 2, so 1 and 2 are both
// closed while the next begin() returns 3, which is open. A thread still blocked in getline finds
// this out once its read returns.
void PromptLine::interrupt(std::ostream& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (quietFd_ >= 0) {
        ::tcsetattr(quietFd_, TCSANOW, &saved_);
        quietFd_ = -1;
    }
    // A newline is needed only when the cursor stands behind a prompt; between prompts it would
    // leave an empty line.
    if (open_)
        out << "\n" << std::flush;
    open_ = false;
    closedUpTo_ = question_;
}

TerminalAsker::TerminalAsker(std::istream& in, std::ostream& out, int inFd) : in_(in), out_(out), inFd_(inFd) {}

// Begins a new question number on the shared prompt, or on a private one when none is given, then
// loops over the choice line until it yields an action, an accepted proposal or the typing of
// values. The result for accepted proposals is an Answer with no values.
ScriptedAnswer TerminalAsker::converse(const std::string& question, const ProposedValues& proposed, std::istream& in,
                                       std::ostream& out, int inFd, PromptLine* shared, Conversation* how) {
    PromptLine own;
    PromptLine& prompt = shared ? *shared : own;
    const int asked = prompt.begin();
    Conversation ended = Conversation::Answered;
    if (!how)
        how = &ended;
    *how = Conversation::Answered;
    // The input has ended at a prompt (its line is ended: what follows starts a line of its own), or the question
    // was closed (Ctrl-C ended the prompt's line): nothing more is asked.
    const auto stopped = [&] {
        *how = prompt.closed(asked) ? Conversation::Closed : Conversation::InputEnded;
        if (*how == Conversation::InputEnded)
            out << "\n" << std::flush;
        return ScriptedAnswer{question, AnswerAction::Cancel, {}};
    };
    ScriptedAnswer answer{question, AnswerAction::Answer, {}};
    const auto fields = questionValues(question);
    // One proposed value is enough to offer accepting and editing; a secret among the proposed
    // values is what makes "s" available.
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
        // Worked out on every pass, so "s" disappears from the prompt once the password has been
        // shown.
        const bool canReveal = secretProposed && !reveal;
        if (fields.empty())
            prompt.show(asked, out, "  Enter to go on, or c (cancel), b (back), q (quit): ");
        else if (anyProposed)
            prompt.show(asked, out,
                        std::string("  Enter to accept, e to edit") + (canReveal ? ", s to show the password" : "") +
                            ", or c (cancel), b (back), q (quit): ");
        else
            prompt.show(asked, out, "  Enter to type the values, or c (cancel), b (back), q (quit): ");
        std::string line;
        if (!prompt.read(asked, in, inFd, false, line))
            return stopped();
        if (auto action = actionFromLine(line))
            return ScriptedAnswer{question, *action, {}};
        if (line == "s" && canReveal) {
            reveal = true;
            showQuestion = true;
            continue;
        }
        if (line.empty() && (fields.empty() || anyProposed))
            return answer; // the worker keeps what it proposed
        // Enter gets here only when there are fields and none was proposed; "e" also works then,
        // though the prompt does not mention it.
        if ((line.empty() || line == "e") && !fields.empty())
            break;
        // An "s" with nothing to reveal and an "e" for a question without fields end up here too,
        // and the prompt is shown again.
        out << "  Not a choice: \"" << setuprun::terminalText(line) << "\".\n";
    }
    if (!typeValues(question, proposed, in, out, inFd, prompt, asked, answer))
        return stopped();
    // The account goes together, as the page writes it.
    const auto given = [&](const char* key) {
        return std::any_of(answer.values.begin(), answer.values.end(),
                           [key](const auto& value) { return value.first == key; });
    };
    // If only one of the two was typed, the other is added as an empty string: a new user name
    // with Enter at the password gives an answer with PPPoEPassword set to "". If neither was
    // typed, nothing is added.
    if (given("PPPoEUsername") || given("PPPoEPassword"))
        for (const char* key : {"PPPoEUsername", "PPPoEPassword"})
            if (!given(key))
                answer.values.emplace_back(key, "");
    return answer;
}

// Each line gets its newline, so an empty entry counts as Enter. When the lines run out before the
// exchange is finished, the result is a Cancel.
ScriptedAnswer TerminalAsker::answerFromLines(const std::string& question, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    std::istringstream in(text);
    std::ostringstream prompts;
    return converse(question, {}, in, prompts);
}

// Returns at once. The thread holds its own reference to the PromptLine, so that may outlive the
// asker, but the two streams are held by reference and must last as long as the thread can read or
// write.
void TerminalAsker::ask(const std::string& question, const ProposedValues& proposed,
                        std::function<void(ScriptedAnswer, bool inputEnded)> done) {
    std::istream& in = in_;
    std::ostream& out = out_;
    const int fd = inFd_;
    // One of the program's threads, joined once answered; one still waiting on the terminal at the exit is
    // left to the program's end.
    mac::ProgramThreads::start([question, proposed, done, &in, &out, fd, prompt = prompt_] {
        Conversation how = Conversation::Answered;
        ScriptedAnswer answer = converse(question, proposed, in, out, fd, prompt.get(), &how);
        // done is not called for a closed question; whoever interrupted it must carry on without
        // an answer.
        if (how == Conversation::Closed)
            return;
        const bool inputEnded = how == Conversation::InputEnded;
        mac::MainLoop::performOnMain([done, answer, inputEnded] { done(answer, inputEnded); }, false);
    });
}

// Runs on the caller's thread and does not wait for the asking thread, which may stay blocked
// until a line or the end of input arrives.
void TerminalAsker::interrupt() {
    prompt_->interrupt(out_);
}

} // namespace headless
