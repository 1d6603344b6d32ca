/*
 * Records a script's source in the journal instead of running it, and quotes text for use within a
 * script.
 */
#include "mac/AppleScript.h"

#include "mac/Journal.h"

namespace mac {

bool AppleScript::execute() const {
    Journal::record(kAppleScriptJournalKind, Value::dictionary({{"Source", source_}}));
    return true;
}

std::string AppleScript::quotedString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Without escaping backslashes, one at the end of the text would swallow the closing
        // quote.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace mac
