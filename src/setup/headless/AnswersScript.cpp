#include "setup/headless/AnswersScript.h"

#include "setup/worker/VazavevAduroroThreadObject.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace headless {

namespace {

struct QuestionInfo {
    const char* name;
    const char* fields;
    const char* text;
};

const QuestionInfo kQuestions[] = {
#define HEADLESS_QUESTION(constant, fields, text) {constant, fields, text},
#include "setup/headless/HeadlessQuestions.def"
};

const QuestionInfo* findQuestion(const std::string& name) {
    for (const QuestionInfo& q : kQuestions)
        if (name == q.name)
            return &q;
    return nullptr;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::optional<AnswerAction> actionNamed(const std::string& word) {
    if (word == "answer")
        return AnswerAction::Answer;
    if (word == "cancel")
        return AnswerAction::Cancel;
    if (word == "back")
        return AnswerAction::Back;
    if (word == "quit")
        return AnswerAction::Quit;
    return std::nullopt;
}

bool isYesNoField(const std::string& field) {
    return field == "skip" || field == "overwrite";
}

// Splits a line into tokens: words, or quoted texts with \" and \\; a token may be NAME="...".
bool tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::string token;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            const char c = line[i++];
            if (c == '"') {
                quoted = !quoted;
            } else if (quoted && c == '\\') {
                if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                    error = "only \\\" and \\\\ may follow a backslash";
                    return false;
                }
                token += line[i++];
            } else {
                token += c;
            }
        }
        if (quoted) {
            error = "a quoted text is not closed";
            return false;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

std::string parseLine(const std::string& line, int number, std::vector<ScriptedAnswer>& answers) {
    std::vector<std::string> tokens;
    std::string error;
    if (!tokenize(line, tokens, error))
        return error;
    if (tokens.empty())
        return {};
    const QuestionInfo* question = findQuestion(tokens[0]);
    if (!question)
        return "\"" + tokens[0] + "\" is not one of the worker's questions";
    if (tokens.size() < 2)
        return "no action after " + tokens[0] + " (answer, cancel, back or quit)";
    std::optional<AnswerAction> action = actionNamed(tokens[1]);
    if (!action)
        return "\"" + tokens[1] + "\" is not an action (answer, cancel, back or quit)";
    ScriptedAnswer answer{tokens[0], *action, {}, number};
    const std::vector<std::string> allowed = words(question->fields);
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        const std::size_t eq = tokens[i].find('=');
        if (eq == std::string::npos || eq == 0)
            return "\"" + tokens[i] + "\" is not FIELD=VALUE";
        const std::string field = tokens[i].substr(0, eq);
        std::string value = tokens[i].substr(eq + 1);
        if (*action != AnswerAction::Answer)
            return "only an answer gives fields";
        if (std::find(allowed.begin(), allowed.end(), field) == allowed.end())
            return tokens[0] + " takes no field \"" + field + "\"" +
                   (allowed.empty() ? std::string() : " (it takes: " + std::string(question->fields) + ")");
        if (isYesNoField(field) && value != "yes" && value != "no")
            return field + " is yes or no";
        if (!answer.fields.emplace(field, std::move(value)).second)
            return field + " is given twice";
    }
    answers.push_back(std::move(answer));
    return {};
}

bool yes(const ScriptedAnswer& answer, const char* field) {
    auto it = answer.fields.find(field);
    return it != answer.fields.end() && it->second == "yes";
}

// The field's text, or none when the script did not give it.
std::optional<std::string> field(const ScriptedAnswer& answer, const char* name) {
    auto it = answer.fields.find(name);
    if (it == answer.fields.end())
        return std::nullopt;
    return it->second;
}

} // namespace

AnswersParseResult parseAnswers(const std::string& text) {
    AnswersParseResult result;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string error = parseLine(line, number, result.answers);
        if (!error.empty()) {
            result.answers.clear();
            result.error = "line " + std::to_string(number) + ": " + error;
            return result;
        }
    }
    return result;
}

AnswersParseResult readAnswersFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        AnswersParseResult result;
        result.error = "cannot read " + file.string();
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    AnswersParseResult result = parseAnswers(text.str());
    if (!result.ok())
        result.error = file.string() + ": " + result.error;
    return result;
}

bool isQuestion(const std::string& notification) {
    return findQuestion(notification) != nullptr;
}

std::string questionText(const std::string& notification) {
    const QuestionInfo* q = findQuestion(notification);
    return q ? q->text : notification;
}

std::vector<std::string> questionFields(const std::string& notification) {
    const QuestionInfo* q = findQuestion(notification);
    return q ? words(q->fields) : std::vector<std::string>{};
}

bool isSecretField(const std::string& name) {
    return name == "password";
}

void applyAnswer(VazavevAduroroThreadObject& worker, const ScriptedAnswer& answer) {
    if (answer.action != AnswerAction::Answer)
        return;
    const std::string& q = answer.question;
    const auto put = [&](const char* name, const char* key) {
        if (auto value = field(answer, name))
            worker.setThreadObject(*value, key);
    };
    if (q == kHSCWrongAdminPassword) {
        put("password", WorkerKey::kWorkingAdminPassword);
    } else if (q == kHSCWrongWirelessSSID || q == kHSCWrongWirelessPassword || q == kHSCEditGeneratedSettings) {
        put("ssid", WorkerKey::kWorkingWirelessSSID);
        put("password", WorkerKey::kWorkingWirelessPassword);
    } else if (q == kHSCMultipleHotspotSSIDsFound) {
        put("ssid", WorkerKey::kOriginalSSID);
    } else if (q == kHSCNeedPPPoECreds) {
        worker.setPPPoEUsername(field(answer, "user").value_or(""), field(answer, "password").value_or(""));
        worker.setSkipPPPOECredentials(yes(answer, "skip"));
    } else if (q == kHSCOverwriteInstall) {
        worker.setOverwriteInstall(yes(answer, "overwrite"));
    }
}

} // namespace headless
