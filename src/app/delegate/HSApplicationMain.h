#pragma once
// The set-up application's entry without --headless: hands over to the installed management tool when
// started as "Setup" from the installed bundle, refuses unsupported systems and users, rewrites the
// command line into the argument domain, starts the HNAP kit and runs the application until it
// terminates. The wizard's hosts give the two factories; without a controller factory there is no
// window to show, and the entry says so and ends with status 3 once the refusal checks have passed.

#include "app/delegate/HSAppDelegate.h"
#include "appshell/HSApplicationRun.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

int HSApplicationMain(std::vector<std::string> arguments, HSAppDelegate::ControllerFactory controllerFactory,
                      HSAppDelegate::LicenceWindowFactory licenceWindowFactory);

// The entry in two halves, for a caller that runs the main loop itself: the launch ends with a status
// (handed over, refused, no kit, no window) or with the application launched and its delegate, which the
// caller keeps while the application runs; once it has terminated, HSApplicationEnd (HSApplicationRun.h)
// ends the kit and answers the exit status.
HSLaunch HSApplicationLaunch(std::vector<std::string> arguments, HSAppDelegate::ControllerFactory controllerFactory,
                             HSAppDelegate::LicenceWindowFactory licenceWindowFactory);

// Status of an entry that has no wizard window to show.
inline constexpr int kNoWizardWindowStatus = 3;
