#pragma once
// The platform's script runner (NSAppleScript stand-in). There is no script language here: a script
// asked to run is recorded in the journal (kind "AppleScript", member "Source": the script's text)
// and counts as run, so what the system would have run can be seen.

#include <string>
#include <utility>

namespace mac {

inline constexpr const char* kAppleScriptJournalKind = "AppleScript";

class AppleScript {
public:
    explicit AppleScript(std::string source) : source_(std::move(source)) {}

    const std::string& source() const { return source_; }
    // Always succeeds.
    bool execute() const;

    // The text as a script's string literal: in double quotes, with backslashes and double quotes
    // escaped, so that no text can end the literal and change what the script does.
    static std::string quotedString(const std::string& text);

private:
    std::string source_;
};

} // namespace mac
