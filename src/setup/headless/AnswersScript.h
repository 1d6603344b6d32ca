#pragma once
// The answers file of the headless Setup: the page answers of a run, one a line, in the order the
// worker asks. The same script as the headless page harness plays in the tests (a question, how the
// page ends it, what it fills in):
//
//   # comment
//   HSCEditGeneratedSettings answer
//   HSCNeedPPPoECreds answer user=robin@isp.example password="ppp secret"
//   HSCOverwriteInstall answer overwrite=yes
//   HSCUpdateSettings cancel
//
// A line is QUESTION ACTION [FIELD=VALUE ...]. QUESTION is one of the worker's questions
// (HeadlessQuestions.def), ACTION one of answer, cancel, back, quit; a value is a word or a quoted
// text ("..." with \" and \\ inside). Each question takes only its own fields (yes/no for skip and
// overwrite). A file that breaks a rule is refused whole, with its line number and why.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class VazavevAduroroThreadObject;

namespace headless {

enum class AnswerAction { Answer, Cancel, Back, Quit };

struct ScriptedAnswer {
    std::string question;
    AnswerAction action = AnswerAction::Answer;
    std::map<std::string, std::string> fields;
    int line = 0; // in its file, for messages
    bool operator==(const ScriptedAnswer& other) const {
        return question == other.question && action == other.action && fields == other.fields;
    }
};

struct AnswersParseResult {
    std::vector<ScriptedAnswer> answers;
    std::string error; // "line N: why"; empty when the file was read whole
    bool ok() const { return error.empty(); }
};

AnswersParseResult parseAnswers(const std::string& text);
AnswersParseResult readAnswersFile(const std::filesystem::path& file);

// Whether the notification is one of the worker's questions; its text and fields.
bool isQuestion(const std::string& notification);
std::string questionText(const std::string& notification);
std::vector<std::string> questionFields(const std::string& notification);
// Fields shown as dots.
bool isSecretField(const std::string& field);

// Main thread: writes an Answer's fields into the worker as the question's page does (the keys of
// the thread dictionary or the worker's setters). Nothing for the other actions.
void applyAnswer(VazavevAduroroThreadObject& worker, const ScriptedAnswer& answer);

} // namespace headless
