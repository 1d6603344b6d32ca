#pragma once
// The answers file of the headless Setup: a run's page answers kept as text, the same script the
// tests' page harness plays (one scenario per file). One instruction a line; "#" starts a comment;
// blank lines are skipped; words are separated by spaces, a value with spaces is written in double
// quotes (a backslash takes the next character as it is).
//
//   answer <question> [Name=value ...]   the page answers the question (the next one the worker asks)
//   cancel <question>                    the user presses Cancel on the question's page
//   back <question>                      ... Back
//   quit <question>                      ... quits the application
//   press <notification> <n> <cancel|back|quit>
//                                        the user presses the button while the page of the n-th such
//                                        notification shows (1 for the first), a question or not
//
// The values of an answer are what the page writes before it resumes the worker:
//   OverwriteInstall=yes|no              the answer to the overwrite question
//   PPPoEUsername=... PPPoEPassword=...  the PPP account (both written together)
//   SkipCredentials=yes|no               the user skipped the PPP account
//   DslSettingsVpi, DslSettingsVci, DslSettingsMux, DslSettingsType, DslSettingsIp, DslSettingsSubnet,
//   DslSettingsGateway, DslSettingsDNS   the DSL line's settings (whole numbers are written as numbers)
//   RegionSelected, IspSelected, WorkingAdminPassword, WorkingWirelessSSID, WorkingWirelessPassword,
//   OriginalSSID                         written as text under that thread-dictionary key
// Any other name is refused (a misspelt field would otherwise be dropped silently). Network names and
// passwords must pass the engine's rules (HotspotTextRules) the router's pages apply, as typed ones do.
// A file that breaks a rule is refused whole, with the line's number and why; so is a line longer than
// kMaxAnswersLineBytes or a file larger than kMaxAnswersFileBytes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VazavevAduroroThreadObject;

namespace headless {

inline constexpr std::size_t kMaxAnswersLineBytes = 4096;
inline constexpr std::size_t kMaxAnswersFileBytes = 64 * 1024;

enum class AnswerAction { Answer, Cancel, Back, Quit };

struct ScriptedAnswer {
    std::string question;
    AnswerAction action = AnswerAction::Answer;
    std::vector<std::pair<std::string, std::string>> values; // in the file's order
    bool operator==(const ScriptedAnswer&) const = default;
};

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
    bool ok() const { return error.empty(); }
};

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
// Whether a page writes the field (the names an answer may give).
bool isAnswerField(const std::string& key);
// The rule a value breaks, as the rule's sentence; none when it passes or the field has no rule (the
// network names and the wireless and administrator passwords have one).
std::optional<std::string> answerValueProblem(const std::string& key, const std::string& value);
// Values shown as dots.
bool isSecretValue(const std::string& key);

// Main thread: writes an Answer's values into the worker as the question's page does (the keys of the
// thread dictionary or the worker's setters). Nothing for the other actions.
void applyAnswer(VazavevAduroroThreadObject& worker, const ScriptedAnswer& answer);

} // namespace headless
