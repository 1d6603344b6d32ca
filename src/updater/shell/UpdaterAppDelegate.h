#pragma once
// The application delegate of the updater's build of the shell: the set-up application's start-up and
// quit order with the updater's differences. The log is the updater's own, the wizard's delegate and
// bindings are the updater's, there is no pre-launch clean-up or licence window (the licence is the
// wizard's first page) and no start metrics; the wizard begins once the Wi-Fi tool is located; the
// language choice is recorded under the management tool's metrics; and the quit leaves out what only a
// set-up run needs (its worker, the network-service conflicts, the pending metrics).
//
// Without a screen nobody could answer the licence prompt: the updater then installs only an agreement
// accepted before, and otherwise says so in its log and ends. Main thread only.

#include "appshell/HSAppDelegateBase.h"
#include "appshell/HSApplicationRun.h"

#include <string>
#include <vector>

class UpdaterAppDelegate : public HSAppDelegateBase {
public:
    UpdaterAppDelegate(ControllerFactory controllerFactory, bool onScreen);

    void launchMainWizard() override;
    void applicationWillTerminate() override;
    void persistLanguage(std::optional<int> lcid) override;

protected:
    void initLogging() override;
    std::shared_ptr<HSWizardControllerDelegateBase> initContollerDelegate() override;
    std::shared_ptr<HSBindings> createBindings() override;
    bool preLaunchSpecificProcedure() override { return true; }
    void initCommonMetrics() override {}

private:
    bool onScreen_;
};

// The Updater program's entry, after the updater's build values are applied (ApplyUpdaterBuild): the
// arguments into the argument domain, the HNAP kit, then the application with the updater's delegate
// until it terminates; answers its exit status. onScreen: the wizard's windows reach a display. The
// set-up application that started the updater has made the refusal checks.
int UpdaterApplicationMain(std::vector<std::string> arguments, HSAppDelegateBase::ControllerFactory controllerFactory,
                           bool onScreen);
// The same in two halves, for a caller that runs the main loop itself (then HSApplicationEnd).
HSLaunch UpdaterApplicationLaunch(std::vector<std::string> arguments,
                                  HSAppDelegateBase::ControllerFactory controllerFactory, bool onScreen);
