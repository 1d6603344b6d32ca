#pragma once
// Setup's application delegate: the shared start-up and quit (HSAppDelegateBase) with the set-up
// application's own steps. Its log is "Setup"'s; its wizard is the set-up wizard (its delegate, bindings
// and pages); a removed install is cleaned up before the licence gate; the start metrics are recorded;
// the main wizard begins once the Wi-Fi tool is located, the bundle dequarantined and network-service
// conflicts resolved; the quit stops a running set-up worker, reverts the conflicts' resolution and sends
// the pending metrics. The program's entry (HSApplicationMain) also asks it to rewrite the command line and
// to make the refusal checks. Main thread only.

#include "appshell/HSAppDelegateBase.h"

#include <optional>
#include <string>
#include <vector>

class ResourceLoader;

class HSAppDelegate : public HSAppDelegateBase {
public:
    using HSAppDelegateBase::HSAppDelegateBase;

    // Program entry, before the application starts.
    // "/xml" becomes "-xml"; "/mode" or "mode" becomes "-mode", and a following argument that begins
    // with "-" loses that dash to its second character. Every argument is examined once, in order.
    static void rewriteArguments(std::vector<std::string>& arguments);
    // The log level a "GlobalTrace" switch value names (exact words; anything else is Error).
    static int logLevelForTrace(const std::optional<std::string>& trace);
    // The refusal checks in their order; false after the first that fails (its message in the system log).
    static bool passesStartupChecks(::ResourceLoader& strings);

    void applicationWillTerminate() override;
    void launchMainWizard() override;
    void persistLanguage(std::optional<int> lcid) override;

    // Ctrl-C (SIGINT, SIGTERM) reached the application: it does what Cancel does where the user is. The
    // licence: declined, the application quits. A page while the worker's chain runs: the cancel confirmed,
    // the router put back on the cancelling page, then the application quits (a further Ctrl-C lets the
    // restore finish). Anywhere else the application quits as its Quit command does.
    enum class InterruptAnswer { Quitting, Cancelling, StillCancelling };
    InterruptAnswer interruptRun();

protected:
    void initLogging() override;
    std::shared_ptr<HSWizardControllerDelegateBase> initContollerDelegate() override;
    std::shared_ptr<HSBindings> createBindings() override;
    // Clean-up of a removed install, then the licence gate.
    bool preLaunchSpecificProcedure() override;
    void initCommonMetrics() override;
};
