// How a run's end is told on the terminal, by the headless Setup and the wizard's program alike: the
// outcome's lines and the exit status.
#include "setup/run/RunOutcome.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using setuprun::RunOutcome;

// What a run that may have left new settings on the router says: the state and what to do.
const std::string kNotRestored =
    "The router was not put back as it was found: it may keep some of the settings set-up gave it. Run set-up again, "
    "or hold the router's reset button down for ten seconds to return it to its factory settings.";

TEST(RunOutcome, TheLinesAndTheExitStatus) {
    const struct {
        RunOutcome outcome;
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {{RunOutcome::Kind::Succeeded,
          0,
          "",
          "AmberRiver",
          "/r/Volumes/Tarvolk/Settings/Settings.xml",
          "/r/log",
          "",
          {},
          ""},
         {"Set-up complete. Your network is \"AmberRiver\".",
          "Its settings, the password among them, were saved to /r/Volumes/Tarvolk/Settings/Settings.xml",
          "Log: /r/log"},
         0},
        // --show-password: the password too.
        {{RunOutcome::Kind::Succeeded,
          0,
          "",
          "AmberRiver",
          "/r/Volumes/Tarvolk/Settings/Settings.xml",
          "",
          "",
          {},
          "lantern-fig"},
         {"Set-up complete. Your network is \"AmberRiver\".", "Its password is \"lantern-fig\".",
          "Its settings, the password among them, were saved to /r/Volumes/Tarvolk/Settings/Settings.xml"},
         0},
        {{RunOutcome::Kind::Failed, 2034, "Wrong model name.", "", "", "/r/log", "", {}, ""},
         {"Set-up failed: error 2034: Wrong model name.", "Log: /r/log"},
         1},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {}, "", RouterRestore::Restored},
         {"Set-up cancelled. The router was put back as it was found."},
         130},
        {{RunOutcome::Kind::CancelFailed, 3003, "t", "", "", "", "", {}, "", RouterRestore::NotRestored},
         {"Set-up cancelled, but the router could not be put back: error 3003: t", kNotRestored},
         1},
        {{RunOutcome::Kind::Quit, 0, "", "", "", "", "", {}, ""}, {"Set-up quit before it finished."}, 130},
        {{RunOutcome::Kind::Unfinished, 0, "", "", "", "", "", {}, ""}, {"Set-up did not finish."}, 3},
        // What the failing step found follows the table's text.
        {{RunOutcome::Kind::Failed,
          2034,
          "Wrong model name.",
          "",
          "",
          "/r/log",
          "The set-up key is for model Pz31; the router in range is model Kv21.",
          {},
          ""},
         {"Set-up failed: error 2034: Wrong model name. The set-up key is for model Pz31; the router in range is model "
          "Kv21.",
          "Log: /r/log"},
         1},
        // The log lay in the root: no path that names nothing.
        {{RunOutcome::Kind::RootGone, 0, "", "", "", "/r/log", "/r", {}, ""},
         {"Set-up stopped: the platform root /r was removed while it ran."},
         1},
        {{RunOutcome::Kind::Cancelled,
          0,
          "",
          "",
          "",
          "",
          "",
          {"the settings file /r/s.xml"},
          "",
          RouterRestore::Restored},
         {"Set-up cancelled. The router was put back as it was found.",
          "This Mac keeps:", "    the settings file /r/s.xml"},
         130},
        // Each end says what it left of the router as far as it is known, and claims nothing more.
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {}, "", RouterRestore::Unchanged},
         {"Set-up cancelled. Nothing was changed on the router."},
         130},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {}, "", RouterRestore::NotRestored},
         {"Set-up cancelled. " + kNotRestored},
         130},
        {{RunOutcome::Kind::Cancelled, 0, "", "", "", "", "", {}, "", RouterRestore::Unknown},
         {"Set-up cancelled."},
         130},
        {{RunOutcome::Kind::Failed, 2034, "Wrong model name.", "", "", "", "", {}, "", RouterRestore::Unchanged},
         {"Set-up failed: error 2034: Wrong model name.", "Nothing was changed on the router."},
         1},
        {{RunOutcome::Kind::Failed, 2041, "t", "", "", "", "", {}, "", RouterRestore::Restored},
         {"Set-up failed: error 2041: t", "The router was put back as it was found."},
         1},
        {{RunOutcome::Kind::Failed, 3005, "t", "", "", "/r/log", "", {}, "", RouterRestore::NotRestored},
         {"Set-up failed: error 3005: t", kNotRestored, "Log: /r/log"},
         1},
        {{RunOutcome::Kind::Quit, 0, "", "", "", "", "", {}, "", RouterRestore::NotRestored},
         {"Set-up quit before it finished.", kNotRestored},
         130},
        {{RunOutcome::Kind::Quit, 0, "", "", "", "", "", {}, "", RouterRestore::Unchanged},
         {"Set-up quit before it finished.", "Nothing was changed on the router."},
         130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(setuprun::renderOutcome(c.outcome), c.lines);
        EXPECT_EQ(setuprun::exitStatus(c.outcome), c.status);
    }
}

// While a run is being cancelled the terminal says the router is put back only when the run's end resets it.
TEST(RunOutcome, TheCancellingLinesClaimAResetOnlyWhenOneIsAhead) {
    EXPECT_EQ(setuprun::cancellingLine(true), "Cancelling: the router is put back as it was found...");
    EXPECT_EQ(setuprun::cancellingLine(false), "Cancelling: set-up is stopping...");
    EXPECT_EQ(setuprun::stillCancellingLine(true), "Still putting the router back: Setup ends once it is done.");
    EXPECT_EQ(setuprun::stillCancellingLine(false), "Still stopping: Setup ends once it is done.");
}

// Cancelled or quit on a signal, the program ends with the shell's status for it; another end keeps its own.
TEST(RunOutcome, TheStatusAfterASignal) {
    const struct {
        RunOutcome::Kind kind;
        int signal, status;
    } cases[] = {
        {RunOutcome::Kind::Cancelled, SIGINT, 130}, {RunOutcome::Kind::Cancelled, SIGTERM, 143},
        {RunOutcome::Kind::Cancelled, SIGHUP, 129}, {RunOutcome::Kind::Quit, SIGTERM, 143},
        {RunOutcome::Kind::Quit, SIGHUP, 129},      {RunOutcome::Kind::Cancelled, 0, 130},
        {RunOutcome::Kind::Succeeded, SIGTERM, 0},  {RunOutcome::Kind::CancelFailed, SIGHUP, 1},
        {RunOutcome::Kind::Failed, SIGINT, 1},      {RunOutcome::Kind::Unfinished, SIGTERM, 3},
    };
    for (const auto& c : cases) {
        RunOutcome outcome;
        outcome.kind = c.kind;
        EXPECT_EQ(setuprun::exitStatus(outcome, c.signal), c.status) << static_cast<int>(c.kind) << " " << c.signal;
    }
}

} // namespace
