#pragma once
// The last steps of either program's entry: the application launched with its delegate and the standard
// main menu, the main loop run until the application has terminated, then the HNAP kit ended and the
// application's exit status answered.

#include "appshell/HSAppDelegateBase.h"

#include <memory>
#include <optional>

// What a launch ended with: a status (the entry ended before the application ran: handed over, refused,
// no kit, no window) or the application launched and its delegate, which the caller keeps while the
// application runs.
struct HSLaunch {
    std::optional<int> status;
    std::shared_ptr<HSAppDelegateBase> delegate;
};
// The launch's last step, after the HNAP kit was started: the application launched with the delegate and
// the standard main menu.
HSLaunch HSLaunchWithDelegate(const std::shared_ptr<HSAppDelegateBase>& delegate);
// Once the application has terminated: ends the kit and answers the exit status.
int HSApplicationEnd();
// The launch's status, or the main loop run until the application has terminated and then its end.
int HSRunLaunched(const HSLaunch& launch);
