// The Setup program. For now it opens the application log in the simulated Mac and reports
// where things are; the wizard comes later.

#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/UserDefaults.h"
#include "platform/log/TeskLog.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    mac::UserDefaults::standard().setArguments(args);

    TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
    TeskLogSetLevel(kTeskLogInfo);
    TeskLog(kTeskLogInfo, "Running as %@ (uid %d) on OS %@", mac::Host::userName(), mac::Host::userID(),
            mac::Host::systemVersion());

    std::string logFolder = TeskLogDirectory("Tarvolk", "Tarvolk Rurarud");
    std::printf("Platform root: %s\n", mac::PlatformRoot::path().c_str());
    std::printf("Application log: %s/tarvolk.tarvolkrurarud.setup.log\n", mac::PlatformRoot::map(logFolder).c_str());
    std::printf("Log enabled: %s\n", TeskLogIsEnabled() ? "yes" : "no");
    return TeskLogIsEnabled() ? 0 : 1;
}
