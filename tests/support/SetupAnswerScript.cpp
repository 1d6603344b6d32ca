/*
 * Turns a text with one instruction a line into the answers and button presses that a page harness
 * plays. LoadAnswerScript reads a file and gives its text to ParseAnswerScript, which splits each
 * line into words, checks them and adds the result to one of two lists in the order of the file;
 * applyTo then hands both lists to the harness. A line that does not fit throws an
 * AnswerScriptError, so a caller gets a whole script or none.
 */
#include "support/SetupAnswerScript.h"

#include "setup/headless/AnswersScript.h"
#include "setup/worker/WorkerKeys.h"

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace testsupport {

namespace {

// The product's own word splitting, so the tests and Setup's headless mode read a file alike.
std::vector<std::string> SplitWords(const std::string& line, int number) {
    // The splitter does not know which line it was given, so its error is thrown again with the
    // number in front.
    try {
        return headless::splitAnswerWords(line);
    } catch (const std::runtime_error& e) {
        throw AnswerScriptError("line " + std::to_string(number) + ": " + e.what());
    }
}

// An unknown word gives no value, so that the caller can report it with its line number.
std::optional<PageAction> ActionNamed(const std::string& word) {
    static const std::map<std::string, PageAction> actions = {{"answer", PageAction::Answer},
                                                              {"cancel", PageAction::Cancel},
                                                              {"back", PageAction::Back},
                                                              {"quit", PageAction::Quit}};
    auto it = actions.find(word);
    return it == actions.end() ? std::nullopt : std::optional<PageAction>(it->second);
}

bool YesOrNo(const std::string& value, int number) {
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    throw AnswerScriptError("line " + std::to_string(number) + ": \"" + value + "\" is neither yes nor no");
}

bool IsWholeNumber(const std::string& value) {
    // At most nine digits, so a number accepted here fits an int and std::stoi cannot overflow:
    // 999999999 passes, a tenth digit does not. A sign or a space is refused as well.
    if (value.empty() || value.size() > 9)
        return false;
    for (char c : value)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The answer's values: thread-dictionary entries, and the setters a page calls for the rest.
PageAnswer AnswerWithValues(std::string question, const std::vector<std::string>& words, int number) {
    PageAnswer answer{std::move(question), PageAction::Answer, {}, {}};
    // Optional, so that a value not given differs from "no" or an empty text. When a name is
    // repeated, the last one counts.
    std::optional<bool> overwrite, skip;
    std::optional<std::string> user, password;
    // Words 0 and 1 are the instruction and the question.
    for (std::size_t i = 2; i < words.size(); ++i) {
        // The split is at the first "=", so a=b=c gives the name a and the value b=c. An empty
        // value is allowed, an empty name is not.
        const auto eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0)
            throw AnswerScriptError("line " + std::to_string(number) + ": \"" + words[i] + "\" is not name=value");
        const std::string name = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        answer.written.emplace_back(name, value);
        // The first four names only fill the optionals for apply and do not enter values. A
        // DslSettings value of 8 is stored as a number, but one of ten digits stays text.
        if (name == WorkerKey::kOverwriteInstall)
            overwrite = YesOrNo(value, number);
        else if (name == WorkerKey::kSkipCredentials)
            skip = YesOrNo(value, number);
        else if (name == WorkerKey::kPPPoEUsername)
            user = value;
        else if (name == WorkerKey::kPPPoEPassword)
            password = value;
        else if (name == WorkerKey::kRegionSelected)
            answer.values[name] = mac::Value::dictionary({{"code", value}});
        else if (name.rfind("DslSettings", 0) == 0)
            answer.values[name] = IsWholeNumber(value) ? mac::Value(std::stoll(value)) : mac::Value(value);
        else
            answer.values[name] = value;
    }
    // They share one setter call; this check is what lets apply read the password whenever there
    // is a user.
    if (user.has_value() != password.has_value())
        throw AnswerScriptError("line " + std::to_string(number) + ": PPPoEUsername and PPPoEPassword go together");
    // Captured by copy, since the function runs after this one has returned. Without any of these
    // values, apply stays empty.
    if (overwrite || skip || user)
        answer.apply = [overwrite, skip, user, password](VazavevAduroroThreadObject& w) {
            if (overwrite)
                w.setOverwriteInstall(*overwrite);
            if (user)
                w.setPPPoEUsername(*user, *password);
            if (skip)
                w.setSkipPPPOECredentials(*skip);
        };
    return answer;
}

} // namespace

void AnswerScript::applyTo(SetupPageHarness& harness) const {
    harness.setScript(answers);
    for (const ButtonPress& press : presses)
        harness.actOn(press.notification, press.occurrence, press.action);
}

AnswerScript ParseAnswerScript(const std::string& text) {
    AnswerScript script;
    std::istringstream in(text);
    std::string line;
    // Blank lines count too, so the number in an error is the line's place in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> words = SplitWords(line, number);
        if (words.empty())
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (words[0] == "press") {
            std::optional<PageAction> action = words.size() == 4 ? ActionNamed(words[3]) : std::nullopt;
            // With other than four words action is empty, and the test stops before it reads
            // words[2]. IsWholeNumber comes before std::stoi, which would throw on text; a count
            // of 0 is refused.
            if (!action || *action == PageAction::Answer || !IsWholeNumber(words[2]) || std::stoi(words[2]) < 1)
                throw AnswerScriptError(where + "press takes a notification, a count from 1 and cancel, back or quit");
            script.presses.push_back({words[1], std::stoi(words[2]), *action});
            continue;
        }
        std::optional<PageAction> action = ActionNamed(words[0]);
        if (!action)
            throw AnswerScriptError(where + "unknown instruction \"" + words[0] + "\"");
        if (words.size() < 2)
            throw AnswerScriptError(where + words[0] + " names no question");
        // A press is not checked this way, as its page need not be a question.
        if (!IsWorkerQuestion(words[1]))
            throw AnswerScriptError(where + "\"" + words[1] + "\" is not a question the worker asks");
        if (*action != PageAction::Answer) {
            if (words.size() > 2)
                throw AnswerScriptError(where + words[0] + " takes no values");
            // Kept in the same list as the answers, so their order relative to each other is that
            // of the file.
            script.answers.push_back(PageAnswer{words[1], *action, {}, {}});
            continue;
        }
        script.answers.push_back(AnswerWithValues(words[1], words, number));
    }
    return script;
}

AnswerScript LoadAnswerScript(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw AnswerScriptError("cannot read " + file.string());
    std::stringstream text;
    // An empty file leaves the text empty, which parses to a script without answers or presses.
    text << in.rdbuf();
    return ParseAnswerScript(text.str());
}

} // namespace testsupport
