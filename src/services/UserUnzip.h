#pragma once
// The user's unzip ("/usr/bin/unzip"), run as a task of the user and waited for.

#include <functional>
#include <string>

enum class UserUnzipOutcome { Unpacked, Failed, Stopped };

struct UserUnzipRun {
    UserUnzipOutcome outcome = UserUnzipOutcome::Failed;
    // unzip's exit status (-1 when it did not run or did not exit by itself).
    int status = -1;
};

// Unpacks package into folder, with workingFolder as the current folder, and waits until unzip has
// ended. unzip is a real process the clock cannot see: while it runs, virtual time is held where it
// is (a reached alarm) and the looks are paced by the host's clock. stopQuestion, when given, is
// asked at each look; a yes ends unzip and answers Stopped. Unpacked only for an exit status of 0; a
// task that cannot be launched is logged and answers Failed.
UserUnzipRun RunUserUnzip(const std::string& package, const std::string& folder, const std::string& workingFolder,
                          const std::function<bool()>& stopQuestion = {});
