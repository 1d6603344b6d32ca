#pragma once
// A page harness's answers kept in a text file, one scenario per file, so that a headless run of the
// application can play the same answers as the tests.
//
// One instruction a line; "#" starts a comment; blank lines are skipped. Words are separated by spaces;
// a value with spaces is written in double quotes (\" and \\ inside them).
//
//   answer <question> [name=value ...]   the page answers the question (the next one the worker asks)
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
//   RegionSelected=<code>                the DSL region picked, by its code ({ code = <code>; })
//   IspSelected=<name>                   the provider picked in that region (its settings are the page's
//                                        to fill in; a file may give them with the DslSettings values)
//   any other name                       written as text under that thread-dictionary key
//                                        (WorkingAdminPassword, WorkingWirelessSSID,
//                                        WorkingWirelessPassword, OriginalSSID, ...)

#include "support/SetupPageHarness.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct ButtonPress {
    std::string notification;
    int occurrence = 1;
    PageAction action = PageAction::Cancel;
};

struct AnswerScript {
    std::vector<PageAnswer> answers;
    std::vector<ButtonPress> presses;

    // Hands the answers and the button presses to the harness.
    void applyTo(SetupPageHarness& harness) const;
};

// A line the script cannot use: the line's number and what is wrong with it.
class AnswerScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

AnswerScript ParseAnswerScript(const std::string& text);
AnswerScript LoadAnswerScript(const std::filesystem::path& file);

} // namespace testsupport
