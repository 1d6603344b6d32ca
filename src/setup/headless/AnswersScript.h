#pragma once
// The answers file of the headless Setup: a run's page answers kept as text, the same script the
// tests' page harness plays (one scenario per file). One instruction a line; "#" starts a comment;
// blank lines are skipped; words are separated by spaces, a value with spaces is written in double
// quotes (a backslash takes the next character as it is).
//
//   answer <question> [Name=value ...]   the page answers the question (each time the worker asks it,
//                                        the first line naming it that is not used yet)
//   cancel <question>                    the user presses Cancel on the question's page
//   back <question>                      ... Back
//   quit <question>                      ... quits the application
//   press <notification> <n> <cancel|back|quit>
//                                        the user presses the button while the page of the n-th such
//                                        notification shows (1 for the first), a question or not
//
// The values of an answer are what the page writes before it resumes the worker (their names and what
// each one writes: setup/worker/answers/WorkerAnswer.h); any other name is refused (a misspelt field would otherwise be
// dropped silently). Network names and passwords must pass the engine's rules (HotspotTextRules) the router's pages
// apply, as typed ones do; no value holds a control character (NUL among them). A file that breaks a rule is refused
// whole, with the line's number and why; so is a line longer than kMaxAnswersLineBytes, a file larger than
// kMaxAnswersFileBytes, and anything but a regular file (a FIFO, a folder, a device), at once.

#include "setup/worker/answers/WorkerAnswer.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace headless {

inline constexpr std::size_t kMaxAnswersLineBytes = 4096;
inline constexpr std::size_t kMaxAnswersFileBytes = 64 * 1024;

// A line's answer is the worker's answer record, as the pages give it.
using answers::AnswerAction;
using answers::ScriptedAnswer;

// A button pressed while the page of a notification shows.
struct ScriptedPress {
    std::string notification;
    int occurrence = 1;
    AnswerAction action = AnswerAction::Cancel;
    bool operator==(const ScriptedPress&) const = default;
};

struct AnswersScript {
    std::vector<ScriptedAnswer> answers;
    std::vector<ScriptedPress> presses;
    std::string error; // "line N: why"; empty when the text was read whole
    // The file's line of each answer and of each press, in their order (empty for a script made in code).
    std::vector<int> answerLines;
    std::vector<int> pressLines;
    bool ok() const { return error.empty(); }
};

// An action's word in an answers file and on the terminal: "answer", "cancel", "back", "quit".
const char* actionWord(AnswerAction action);

// How the run's warning names a line: "line N: answer QUESTION", "line N: press NOTIFICATION N cancel" (never
// the values, which may be passwords); without "line N: " for 0.
std::string describeAnswerLine(int line, const ScriptedAnswer& answer);
std::string describePressLine(int line, const ScriptedPress& press);

// One line's words: spaces separate them, double quotes keep spaces (\\ escapes inside quotes), a "#"
// outside a word ends the line. Throws std::runtime_error when a quoted value is not closed.
std::vector<std::string> splitAnswerWords(const std::string& line);

AnswersScript parseAnswers(const std::string& text);
AnswersScript readAnswersFile(const std::filesystem::path& file);

// Whether the notification is one of the worker's questions; its text; the values its page fills in
// (thread-dictionary keys) with the terminal's names for them.
bool isQuestion(const std::string& notification);
std::string questionText(const std::string& notification);
std::vector<std::pair<std::string, std::string>> questionValues(const std::string& notification);
// Values shown as dots.
bool isSecretValue(const std::string& key);

} // namespace headless
