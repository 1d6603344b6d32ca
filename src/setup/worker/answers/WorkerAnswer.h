#pragma once
// An answer to one of the worker's questions, as every front end gives it: the wizard's pages, the
// headless Setup's answers file and terminal, the tests' page harness. Its values are what the question's
// page writes before it resumes the worker:
//   OverwriteInstall=yes|no              the answer to the overwrite question
//   PPPoEUsername=... PPPoEPassword=...  the PPP account (both written together)
//   SkipCredentials=yes|no               the user skipped the PPP account
//   DslSettingsVpi, DslSettingsVci, DslSettingsMux, DslSettingsType, DslSettingsIp, DslSettingsSubnet,
//   DslSettingsGateway, DslSettingsDNS   the DSL line's settings (whole numbers are written as numbers)
//   RegionSelected, IspSelected, WorkingAdminPassword, WorkingWirelessSSID, WorkingWirelessPassword,
//   OriginalSSID                         written as text under that thread-dictionary key
// Values are written as given: a page trims what the user typed before it answers.

#include <optional>
#include <string>
#include <utility>
#include <vector>

class VazavevAduroroThreadObject;

namespace answers {

// What the page does: answers the question, or presses Cancel, Back or quits the application.
enum class AnswerAction { Answer, Cancel, Back, Quit };

struct ScriptedAnswer {
    std::string question; // the worker's notification
    AnswerAction action = AnswerAction::Answer;
    std::vector<std::pair<std::string, std::string>> values; // in the order given
    bool operator==(const ScriptedAnswer&) const = default;
};

// Whether a page writes the field (the names an answer may give).
bool isAnswerField(const std::string& key);
// The rule a value breaks, as the rule's sentence; none when it passes (the network names and the
// wireless and administrator passwords pass the engine's HotspotTextRules, the DSL name server must be a
// host address, and no value holds a control character: C0, DEL or C1, NUL among them). A control character is
// said first, before any rule of the field itself.
std::optional<std::string> answerValueProblem(const std::string& key, const std::string& value);
// A whole number as the DSL fields give them: 1 to 9 decimal digits.
bool isWholeNumberText(const std::string& value);

// Main thread: writes an Answer's values into the worker as the question's page does (the keys of the
// thread dictionary or the worker's setters). Nothing for the other actions.
void applyAnswer(VazavevAduroroThreadObject& worker, const ScriptedAnswer& answer);

} // namespace answers
