// The Updater program, without its window for now: it installs the bundle it runs from as the product
// when the licence agreement it carries was accepted before, launches the installed management tool
// and ends. An agreement not yet accepted needs the prompt page, so nothing is installed then.

#include "mac/MainLoop.h"
#include "mac/UserDefaults.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "updater/UpdaterBuild.h"
#include "updater/UpdaterFlow.h"

#include <string>
#include <vector>

namespace {

constexpr int kHelperValidationTries = 3;

bool validateHelperTool() {
    auto helper = SMJobBlessAppController::helperAppController();
    for (int attempt = 0; attempt < kHelperValidationTries; ++attempt)
        if (helper->isValid(true))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    mac::UserDefaults::standard().setArguments(std::vector<std::string>(argv, argv + argc));
    mac::MainLoop::setMainThread();
    if (!validateHelperTool())
        return 0;
    InitUpdaterLogging(UpdaterLogLevel());

    auto flow = UpdaterFlow::create({}, [] { mac::MainLoop::main().stop(); });
    flow->start();
    if (flow->page() == UpdaterFlow::Page::Prompt) {
        TeskLog(kTeskLogError, "The licence agreement has not been accepted: nothing is installed without its prompt");
        return 0;
    }
    mac::MainLoop::main().run();
    return 0;
}
