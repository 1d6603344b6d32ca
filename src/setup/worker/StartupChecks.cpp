/*
 * Checks at start-up whether this Mac and its user suit the application: system version,
 * administrator group, managed settings, AirPort update and system language. The checks do not
 * depend on each other, and their answers point different ways: true is the good answer for the
 * version, administrator and AirPort checks, but the bad one for the managed-user and Arabic
 * checks. A bad answer comes with an alert, except from IsUserAdmin, which leaves that to its
 * caller. Two checks read the output of a command-line tool and let the user pass when it cannot
 * be run.
 */
#include "setup/worker/StartupChecks.h"

#include "mac/Exception.h"
#include "mac/FileManager.h"
#include "mac/Host.h"
#include "mac/Task.h"
#include "mac/Value.h"
#include "mac/Workspace.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/shims/SetupShims.h"
#include "services/AlertPanels.h"
#include "text/Utf8.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace {

constexpr int kOkButton = 1;
constexpr int kTooOldTitle = 10025, kTooOldMessage = 10026;
constexpr int kTooNewTitle = 10027, kTooNewMessage = 10028;
constexpr int kAirPortTitle = 10077, kAirPortMessage = 10074;
constexpr int kNotAdminTitle = 10078, kNotAdminMessage = 10079;
constexpr int kArabicMessage = 10099;
constexpr TeskLCID::Lcid kArabicLcid = 1025;
constexpr std::int32_t kIntelArchitecture = 10;
constexpr std::int32_t kLeopard = 0x1050;

// The first character goes into the highest byte: "sysv" gives 0x73797376. The casts to an
// unsigned byte keep a negative char from spreading into the higher bits.
std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

void alert(ResourceLoader& strings, int title, int message) {
    ShowAlertPanel(strings, AlertString(strings, title), AlertString(strings, message),
                   AlertString(strings, kOkButton));
}

// The tool's standard output read to its end as ASCII; none when the tool cannot be run.
std::optional<std::string> toolOutput(const std::string& tool, std::vector<std::string> arguments) {
    try {
        mac::Task task;
        task.setLaunchPath(tool);
        task.setArguments(std::move(arguments));
        task.setStandardInputNull();
        task.setCaptureOutput(true);
        task.setCaptureError(false);
        task.launch();
        std::string out;
        // Reading comes before waiting: a tool blocked on a full pipe would never exit. Its exit
        // status is not looked at, so a tool that fails still yields whatever it printed.
        task.readToEnd(&out, nullptr);
        task.waitUntilExit();
        return out;
    } catch (const mac::Exception&) {
        return std::nullopt;
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The system version as Gestalt's 'sysv' answers it, asked once per world.
std::int32_t packedSystemVersion() {
    static std::mutex lock;
    static std::uint64_t generation = 0;
    static std::int32_t version = 0;
    std::lock_guard<std::mutex> hold(lock);
    // The stored generation is one higher than the host's, so the initial 0 means "never asked"
    // even when the host counts from 0. The lock covers both statics, which must change together.
    if (generation != mac::Host::generation() + 1) {
        version = mac::Host::gestalt(fourCharCode("sysv"));
        generation = mac::Host::generation() + 1;
    }
    return version;
}

} // namespace

bool IsSupportedOSVersion(ResourceLoader& strings) {
    VersionNumber version;
    if (const auto text = GetSystemProductVersion())
        version.Parse(text::utf8ToWide(*text));
    // Accepted are 10.6.1 up to, but not including, 10.11: 10.6.0 is too old, 10.10.5 passes,
    // 10.11.0 is too new.
    if (version < VersionNumber(10, 6, 1, 0)) {
        alert(strings, kTooOldTitle, kTooOldMessage);
        return false;
    }
    if (version >= VersionNumber(10, 11, 0, 0)) {
        alert(strings, kTooNewTitle, kTooNewMessage);
        return false;
    }
    return true;
}

bool IsUserAdmin(ResourceLoader& /*strings*/) {
    // Only a list of groups that was really read can turn this to false; no login name, no tool or
    // blank output all leave the user an administrator.
    bool admin = true;
    const std::string login = mac::Host::userName();
    if (login.empty())
        return true;
    const std::optional<std::string> output = toolOutput(kGroupsToolPath, {login});
    if (!output)
        return true;
    std::size_t begin = 0, end = output->size();
    // Trimming takes off the line end, which would otherwise stick to the last group name and
    // spoil its comparison.
    while (begin < end && isSpace((*output)[begin]))
        ++begin;
    while (end > begin && isSpace((*output)[end - 1]))
        --end;
    if (begin < end) {
        admin = false;
        const std::string trimmed = output->substr(begin, end - begin);
        std::size_t from = 0;
        // For "staff admin" (11 characters) the names start at 0 and 6; the last one finds no
        // space, ends at 11 and sets from to 12, which ends the loop. Whole names are compared, so
        // a longer name that merely begins with the group's does not count.
        while (from <= trimmed.size()) {
            std::size_t space = trimmed.find(' ', from);
            if (space == std::string::npos)
                space = trimmed.size();
            if (trimmed.compare(from, space - from, kAdministratorsGroup) == 0 &&
                space - from == std::char_traits<char>::length(kAdministratorsGroup))
                admin = true;
            from = space + 1;
        }
    }
    return admin;
}

bool IsManagedClientUser(ResourceLoader& strings) {
    const std::string login = mac::Host::userName();
    if (login.empty())
        return false;
    // The packed version has one hexadecimal digit for each of the last two parts, so 10.4.11 and
    // its like lie below 0x1050 and are asked through the directory tool.
    const std::optional<std::string> output =
        packedSystemVersion() < kLeopard ? toolOutput(kDsclToolPath, {".", "-read", "/Users/" + login, "MCXSettings"})
                                         : toolOutput(kMcxQueryToolPath, {"-user", login, "-format", "xml"});
    if (!output)
        return false;
    // The tool may print text around the property list, so only the part from the first '<' to the
    // last '>' is parsed.
    const std::size_t first = output->find('<');
    const std::size_t last = output->rfind('>');
    if (first == std::string::npos || last == std::string::npos || last < first)
        return false;
    const std::optional<mac::Value> settings = mac::tryParsePlist(output->substr(first, last - first + 1));
    // Any dictionary counts as managed, even an empty one; output that does not parse counts as
    // unmanaged.
    if (!settings || !settings->isDictionary())
        return false;
    alert(strings, kNotAdminTitle, kNotAdminMessage);
    return true;
}

bool IsAirportHardwareUpdated(ResourceLoader& strings) {
    const bool intel = mac::Host::gestalt(fourCharCode("sysa")) == kIntelArchitecture;
    // Only an Intel Mac with exactly 10.4.11 needs the update; every other system passes without a
    // look at the receipts.
    if (GetSystemProductVersion() != std::optional<std::string>("10.4.11") || !intel)
        return true;
    // The first receipt is looked for as well; only the second one decides.
    (void)mac::FileManager::fileExistsAtPath(kAirPortReceipt1);
    if (mac::FileManager::fileExistsAtPath(kAirPortReceipt2))
        return true;
    alert(strings, kAirPortTitle, kAirPortMessage);
    mac::Workspace::launchApplication(kSoftwareUpdatePath);
    return false;
}

bool IsArabicSystemLanguage(ResourceLoader& strings) {
    if (TeskLCID::systemLcid() != kArabicLcid)
        return false;
    RunAlertWithAccessoryText(strings, AlertString(strings, kArabicMessage), AlertString(strings, kOkButton));
    return true;
}
