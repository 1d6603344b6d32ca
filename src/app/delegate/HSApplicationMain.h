#pragma once
// The set-up application's entry without --headless: hands over to the installed management tool when
// started as "Setup" from the installed bundle, refuses unsupported systems and users, rewrites the
// command line into the argument domain, starts the HNAP kit and runs the application until it
// terminates. The wizard's hosts give the two factories; without a controller factory there is no
// window to show, and the entry says so and ends with status 3 once the refusal checks have passed.

#include "app/delegate/HSAppDelegate.h"

#include <memory>
#include <string>
#include <vector>

int HSApplicationMain(std::vector<std::string> arguments, HSAppDelegate::ControllerFactory controllerFactory,
                      HSAppDelegate::LicenceWindowFactory licenceWindowFactory);

// Runs the application with the delegate and the standard main menu until it terminates, after the HNAP
// kit was started; ends the kit and answers the application's exit status.
int HSRunApplication(const std::shared_ptr<HSAppDelegate>& delegate);

// Status of an entry that has no wizard window to show.
inline constexpr int kNoWizardWindowStatus = 3;
