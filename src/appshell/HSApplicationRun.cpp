/*
 * Launches the application with its delegate and menu, which must be set before finishLaunching,
 * then runs it to its exit status.
 */
#include "appshell/HSApplicationRun.h"

#include "hnap/object/ZekCallLock.h"
#include "mac/MainLoop.h"

HSLaunch HSLaunchWithDelegate(const std::shared_ptr<HSAppDelegateBase>& delegate) {
    auto& application = mac::Application::shared();
    application.setDelegate(delegate);
    application.setMainMenu(HSAppDelegateBase::makeMainMenu());
    application.finishLaunching();
    return {std::nullopt, delegate};
}

int HSApplicationEnd() {
    Zek::Terminate();
    return mac::Application::shared().exitStatus();
}

int HSRunLaunched(const HSLaunch& launch) {
    if (launch.status)
        return *launch.status;
    // Enters the loop again if it returns before the application has terminated.
    while (!mac::Application::shared().hasTerminated())
        mac::MainLoop::main().run();
    return HSApplicationEnd();
}
