/*
 * Reads a script of prepared answers and button presses for a set-up run without a user, and
 * describes its instructions and questions in words. A file is checked, read up to a size limit
 * and parsed line by line: each line is split into words, and the words become an answer or a
 * press stored with its line number. A bad line throws a LineError, which the parser turns into a
 * refused script, so callers see an error text and not an exception. The known questions come from
 * a .def table that both the parser and the describing functions search.
 */
#include "setup/headless/AnswersScript.h"

#include "setup/run/TerminalText.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace headless {

namespace {

struct QuestionInfo {
    const char* name;
    const char* values;
    const char* text;
};

const QuestionInfo kQuestions[] = {
#define HEADLESS_QUESTION(constant, values, text) {constant, values, text},
#include "setup/headless/HeadlessQuestions.def"
};

const QuestionInfo* findQuestion(const std::string& name) {
    for (const QuestionInfo& q : kQuestions)
        if (name == q.name)
            return &q;
    return nullptr;
}

// A word of the file as an error shows it.
std::string quoted(const std::string& word) {
    return "\"" + setuprun::terminalText(word) + "\"";
}

// A line that cannot be used.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits at white space, with double quotes holding spaces together. Quotes may open inside a
// word, so a"b c"d gives the one word ab cd, and "" gives an empty word because inWord is set
// before the quote is handled. A # starts a comment just at the beginning of a word: a#b stays
// whole.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash escapes the next character inside quotes and is an ordinary character
            // outside them. One at the very end of the line is kept as text, and the line is then
            // refused because its quote is still open.
            if (c == '\\' && i + 1 < line.size())
                word += line[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == '#' && !inWord)
            break;
        // The cast matters because std::isspace is undefined for negative values, which bytes
        // above 127 have where char is signed.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified, so it
            // is cleared before the next one is collected.
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    if (quoted)
        throw LineError("a quoted value is not closed");
    if (inWord)
        words.push_back(std::move(word));
    return words;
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

bool isYesNo(const std::string& key) {
    return key == WorkerKey::kOverwriteInstall || key == WorkerKey::kSkipCredentials;
}

// Builds an answer from "answer question name=value ...". words[1] must exist, which parseLine
// checks first. With no values given the answer simply carries none.
ScriptedAnswer answerWithValues(const std::vector<std::string>& words) {
    ScriptedAnswer answer{words[1], AnswerAction::Answer, {}};
    bool user = false, password = false;
    for (std::size_t i = 2; i < words.size(); ++i) {
        // The split is at the first equals sign, so a=b=c gives the value b=c. "=x" is refused for
        // its missing name, while "a=" passes on an empty value for answerValueProblem to judge.
        const auto eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0)
            throw LineError(quoted(words[i]) + " is not name=value");
        const std::string name = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        if (!answers::isAnswerField(name))
            throw LineError("unknown field " + quoted(name));
        if (isYesNo(name) && value != "yes" && value != "no")
            throw LineError(quoted(value) + " is neither yes nor no");
        if (auto problem = answers::answerValueProblem(name, value))
            throw LineError(name + ": " + *problem);
        for (const auto& given : answer.values)
            if (given.first == name)
                throw LineError(name + " is given twice");
        user = user || name == WorkerKey::kPPPoEUsername;
        password = password || name == WorkerKey::kPPPoEPassword;
        answer.values.emplace_back(name, value);
    }
    // The two differ when exactly one of them was given; both or neither is accepted.
    if (user != password)
        throw LineError("PPPoEUsername and PPPoEPassword go together");
    return answer;
}

// Adds one instruction to the script. words must not be empty. Answers and presses each have a
// list of line numbers beside them, and an entry goes into both lists together so that the same
// index fits both.
void parseLine(const std::vector<std::string>& words, int number, AnswersScript& script) {
    if (words[0] == "press") {
        // The order of the tests matters. The word count guards words[2] and words[3], and
        // isWholeNumberText comes before std::stoi, which throws something other than LineError
        // for text that is no number and would escape the handler in parseAnswers. "press X 2
        // back" is accepted; a count of 0 is not.
        std::optional<AnswerAction> action = words.size() == 4 ? actionNamed(words[3]) : std::nullopt;
        if (!action || *action == AnswerAction::Answer || !answers::isWholeNumberText(words[2]) ||
            std::stoi(words[2]) < 1)
            throw LineError("press takes a notification, a count from 1 and cancel, back or quit");
        script.presses.push_back({words[1], std::stoi(words[2]), *action});
        script.pressLines.push_back(number);
        return;
    }
    std::optional<AnswerAction> action = actionNamed(words[0]);
    if (!action)
        throw LineError("unknown instruction " + quoted(words[0]));
    if (words.size() < 2)
        throw LineError(words[0] + " names no question");
    if (!isQuestion(words[1]))
        throw LineError(quoted(words[1]) + " is not a question the worker asks");
    if (*action != AnswerAction::Answer) {
        if (words.size() > 2)
            throw LineError(words[0] + " takes no values");
        script.answers.push_back({words[1], *action, {}});
    } else {
        script.answers.push_back(answerWithValues(words));
    }
    script.answerLines.push_back(number);
}

// A script that was not read, with why.
AnswersScript refusedScript(std::string why) {
    AnswersScript script;
    script.error = std::move(why);
    return script;
}

// What kind of file a path names that is no regular file, for a refusal.
std::string notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

} // namespace

// LineError is private to this file, so a caller can catch an unclosed quote only as
// std::runtime_error or one of its bases.
std::vector<std::string> splitAnswerWords(const std::string& line) {
    return splitWords(line);
}

AnswersScript parseAnswers(const std::string& text) {
    AnswersScript script;
    std::istringstream in(text);
    int number = 0;
    // Checked here as well as bounded in readAnswersFile, since the text may come from elsewhere.
    if (text.size() > kMaxAnswersFileBytes)
        return refusedScript("the file is larger than " + std::to_string(kMaxAnswersFileBytes) + " bytes");
    // Blank and comment lines are counted too, so the numbers match what an editor shows. Each
    // line is split by itself, so a quoted value cannot run over a line end. A carriage return
    // before the newline counts as white space outside quotes.
    for (std::string line; std::getline(in, line);) {
        ++number;
        try {
            if (line.size() > kMaxAnswersLineBytes)
                throw LineError("longer than " + std::to_string(kMaxAnswersLineBytes) + " bytes");
            const std::vector<std::string> words = splitWords(line);
            if (!words.empty())
                parseLine(words, number, script);
        } catch (const LineError& e) {
            // A fresh script is answered, so the instructions of earlier good lines are dropped
            // with it.
            return refusedScript("line " + std::to_string(number) + ": " + e.what());
        }
    }
    return script;
}

AnswersScript readAnswersFile(const std::filesystem::path& file) {
    const auto refusedKind = [&file](mode_t mode) {
        return refusedScript(file.string() + ": is " + notRegular(mode) + ", not a regular file");
    };
    // Looked at before it is opened: a FIFO is not opened at all (its writer would take the open as a reader),
    // nor a device (opening one may act on it).
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(file.c_str(), &info) != 0)
        return refusedScript("cannot read " + file.string());
    if (!S_ISREG(info.st_mode))
        return refusedKind(info.st_mode);
    // Opened without waiting (the file may have been replaced by a FIFO since) and looked at again through the
    // same descriptor: only a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refusedScript("cannot read " + file.string());
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return refusedScript("cannot read " + file.string());
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refusedKind(info.st_mode);
    }
    // Read up to one byte past the limit: a file that big is refused without holding more.
    std::string text(kMaxAnswersFileBytes + 1, '\0');
    std::size_t size = 0;
    // read may give fewer bytes than asked for, so the loop goes on until end of file or a full
    // buffer. An interrupted call is simply repeated.
    while (size < text.size()) {
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return refusedScript("cannot read " + file.string());
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Cuts the buffer to the bytes that were read. If the file was over the limit, one byte too
    // many is left, and that is what makes parseAnswers refuse it.
    text.resize(size);
    AnswersScript script = parseAnswers(text);
    if (!script.ok())
        script.error = file.string() + ": " + script.error;
    return script;
}

namespace {

// A line number of 0 or less means there is no line to name and gives no prefix.
std::string linePrefix(int line) {
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

} // namespace

const char* actionWord(AnswerAction action) {
    switch (action) {
    case AnswerAction::Answer:
        return "answer";
    case AnswerAction::Cancel:
        return "cancel";
    case AnswerAction::Back:
        return "back";
    case AnswerAction::Quit:
        return "quit";
    }
    return "answer";
}

// Names the action and the question but none of the values, so a password in the answer does not
// get into the text.
std::string describeAnswerLine(int line, const ScriptedAnswer& answer) {
    return linePrefix(line) + actionWord(answer.action) + " " + answer.question;
}

std::string describePressLine(int line, const ScriptedPress& press) {
    return linePrefix(line) + "press " + press.notification + " " + std::to_string(press.occurrence) + " " +
           actionWord(press.action);
}

bool isQuestion(const std::string& notification) {
    return findQuestion(notification) != nullptr;
}

// An unknown notification is answered with its own name, so there is still something to show.
std::string questionText(const std::string& notification) {
    const QuestionInfo* q = findQuestion(notification);
    return q ? q->text : notification;
}

// The table holds the values as one string of pairs parted by spaces, each split at its first
// colon: "a:b" gives a and b, while "a" without a colon gives a for both halves. An unknown
// question gives an empty list.
std::vector<std::pair<std::string, std::string>> questionValues(const std::string& notification) {
    std::vector<std::pair<std::string, std::string>> out;
    const QuestionInfo* q = findQuestion(notification);
    if (!q)
        return out;
    std::istringstream in(q->values);
    for (std::string pair; in >> pair;) {
        const auto colon = pair.find(':');
        out.emplace_back(pair.substr(0, colon), colon == std::string::npos ? pair : pair.substr(colon + 1));
    }
    return out;
}

// Goes by the ending, with case: "Password" itself counts, "password" does not. The length test
// comes first because the subtraction would wrap around for a shorter key.
bool isSecretValue(const std::string& key) {
    return key.size() >= 8 && key.compare(key.size() - 8, 8, "Password") == 0;
}

} // namespace headless
