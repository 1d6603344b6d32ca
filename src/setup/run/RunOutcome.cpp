#include "setup/run/RunOutcome.h"

namespace setuprun {

std::vector<std::string> renderOutcome(const RunOutcome& outcome) {
    std::vector<std::string> lines;
    std::string error = "error " + std::to_string(outcome.code) + ": " + outcome.errorText;
    if (!outcome.detail.empty() && outcome.kind != RunOutcome::Kind::RootGone)
        error += " " + outcome.detail;
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        lines.push_back("Set-up complete. Your network is \"" + outcome.networkName + "\".");
        if (!outcome.password.empty())
            lines.push_back("Its password is \"" + outcome.password + "\".");
        if (!outcome.settingsPath.empty())
            lines.push_back("Its settings, the password among them, were saved to " + outcome.settingsPath);
        break;
    case RunOutcome::Kind::Failed:
        lines.push_back("Set-up failed: " + error);
        break;
    case RunOutcome::Kind::Cancelled:
        lines.push_back("Set-up cancelled. The router was put back as it was found.");
        if (!outcome.kept.empty()) {
            lines.push_back("This Mac keeps:");
            for (const std::string& kept : outcome.kept)
                lines.push_back("    " + kept);
        }
        break;
    case RunOutcome::Kind::RootGone:
        // The log was inside the root: its path would name nothing.
        lines.push_back("Set-up stopped: the platform root " + outcome.detail + " was removed while it ran.");
        return lines;
    case RunOutcome::Kind::Quit:
        lines.push_back("Set-up quit before it finished.");
        break;
    case RunOutcome::Kind::CancelFailed:
        lines.push_back("Set-up cancelled, but the router could not be restored: " + error);
        break;
    case RunOutcome::Kind::Unfinished:
        lines.push_back("Set-up did not finish.");
        break;
    }
    if (!outcome.logPath.empty())
        lines.push_back("Log: " + outcome.logPath);
    return lines;
}

int exitStatus(const RunOutcome& outcome) {
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        return 0;
    case RunOutcome::Kind::Cancelled:
    case RunOutcome::Kind::Quit:
        return 130;
    case RunOutcome::Kind::Failed:
    case RunOutcome::Kind::CancelFailed:
    case RunOutcome::Kind::RootGone:
        return 1;
    case RunOutcome::Kind::Unfinished:
        break;
    }
    return 3;
}

} // namespace setuprun
