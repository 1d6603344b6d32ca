/*
 * Turns a finished run's RunOutcome into the lines to print and the number to exit with.
 * renderOutcome() picks the opening lines by kind, adds what is known of the router through
 * routerLine(), and closes with the log's path. exitStatus() reads the same kind, so both
 * functions need a case when a kind is added. Nothing here keeps state or prints.
 */
#include "setup/run/RunOutcome.h"

namespace setuprun {

std::string routerLine(RouterRestore router) {
    switch (router) {
    case RouterRestore::Unchanged:
        return "Nothing was changed on the router.";
    case RouterRestore::Restored:
        return "The router was put back as it was found.";
    case RouterRestore::NotRestored:
        return "The router was not put back as it was found: it may keep some of the settings set-up gave it. Run "
               "set-up again, or hold the router's reset button down for ten seconds to return it to its factory "
               "settings.";
    // Unknown yields an empty string, which sayRouter tests so that no blank line is printed.
    case RouterRestore::Unknown:
        break;
    }
    return {};
}

// The router is mentioned only when a reset is still to come; otherwise the line promises nothing
// about it.
std::string cancellingLine(bool resetAhead) {
    return resetAhead ? "Cancelling: the router is put back as it was found..." : "Cancelling: set-up is stopping...";
}

std::string stillCancellingLine(bool resetAhead) {
    return resetAhead ? "Still putting the router back: Setup ends once it is done."
                      : "Still stopping: Setup ends once it is done.";
}

std::vector<std::string> renderOutcome(const RunOutcome& outcome) {
    std::vector<std::string> lines;
    const auto sayRouter = [&] {
        if (std::string line = routerLine(outcome.router); !line.empty())
            lines.push_back(std::move(line));
    };
    // Built for every kind but printed only for Failed and CancelFailed. Code 7 with text "No
    // reply" and detail "at step 2" gives "error 7: No reply at step 2".
    std::string error = "error " + std::to_string(outcome.code) + ": " + outcome.errorText;
    // For RootGone the detail is a path, which that case puts into its own sentence.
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
        sayRouter();
        break;
    case RunOutcome::Kind::Cancelled:
        // Unknown is handled apart because joining an empty router line would leave a trailing
        // space.
        lines.push_back(outcome.router == RouterRestore::Unknown ? std::string("Set-up cancelled.")
                                                                 : "Set-up cancelled. " + routerLine(outcome.router));
        if (!outcome.kept.empty()) {
            lines.push_back("This Mac keeps:");
            for (const std::string& kept : outcome.kept)
                lines.push_back("    " + kept);
        }
        break;
    case RunOutcome::Kind::RootGone:
        // The log was inside the root: its path would name nothing.
        lines.push_back("Set-up stopped: the platform root " + outcome.detail + " was removed while it ran.");
        // Returns early to skip the log line below.
        return lines;
    case RunOutcome::Kind::Quit:
        lines.push_back("Set-up quit before it finished.");
        sayRouter();
        break;
    case RunOutcome::Kind::CancelFailed:
        lines.push_back("Set-up cancelled, but the router could not be put back: " + error);
        // The kind alone settles this line; outcome.router is not consulted.
        lines.push_back(routerLine(RouterRestore::NotRestored));
        break;
    case RunOutcome::Kind::Unfinished:
        lines.push_back("Set-up did not finish.");
        break;
    }
    if (!outcome.logPath.empty())
        lines.push_back("Log: " + outcome.logPath);
    return lines;
}

int exitStatus(const RunOutcome& outcome, int signal) {
    switch (outcome.kind) {
    case RunOutcome::Kind::Succeeded:
        return 0;
    case RunOutcome::Kind::Cancelled:
    case RunOutcome::Kind::Quit:
        // With no signal the status is 130, the same as for SIGINT (128 + 2), so a cancel from the
        // program's own controls looks like Ctrl-C to a shell.
        return signal > 0 ? 128 + signal : 130;
    case RunOutcome::Kind::Failed:
    case RunOutcome::Kind::CancelFailed:
    case RunOutcome::Kind::RootGone:
        return 1;
    case RunOutcome::Kind::Unfinished:
        break;
    }
    // Unfinished is also RunOutcome's default kind, so an outcome nobody filled in exits with 3,
    // not with success.
    return 3;
}

} // namespace setuprun
