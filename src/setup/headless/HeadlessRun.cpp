#include "setup/headless/HeadlessRun.h"

#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "setup/headless/HeadlessSetup.h"
#include "setup/headless/PlistResourceLoader.h"
#include "setup/headless/TerminalAsker.h"
#include "setup/run/InterruptWatcher.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerSetupSteps.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace headless {

const char* const kHeadlessUsage =
    "usage: Setup --headless [--answers FILE [--check]] [--time real|N] [--show-password]\n"
    "       Setup [--time real|N]   (the wizard)";

std::optional<std::string> parseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options) {
    bool timed = false;
    std::vector<std::string> others;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--headless") {
            options.headless = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--show-password") {
            options.showPassword = true;
        } else if (a == "--answers") {
            if (!hasValue)
                return "--answers needs a file";
            options.answersFile = args[++i];
        } else if (a == "--check") {
            options.checkAnswers = true;
        } else if (a == "--time") {
            if (!hasValue)
                return "--time needs \"real\" or a scale";
            timed = true;
            const std::string& value = args[++i];
            if (value == "real") {
                options.timeScale = 1.0;
                continue;
            }
            char* end = nullptr;
            const double scale = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(scale) || scale <= 0)
                return "--time takes \"real\" or a positive number, not \"" + value + "\"";
            options.timeScale = scale;
        } else if (a.rfind("--", 0) != 0) {
            others.push_back(a);
        } else {
            return "unknown option " + a;
        }
    }
    if (options.headless) {
        if (!others.empty())
            return "unknown option " + others.front();
        if (options.checkAnswers && options.answersFile.empty())
            return "--check needs --answers FILE";
        return std::nullopt;
    }
    if (!options.answersFile.empty() || options.checkAnswers || options.showPassword)
        return "--answers, --check and --show-password belong to --headless";
    // The wizard keeps the true pace unless --time is given; its own arguments ("-xml FILE") are the
    // application's.
    if (!timed)
        options.timeScale = 1.0;
    options.applicationArguments = {args.empty() ? std::string("Setup") : args.front()};
    options.applicationArguments.insert(options.applicationArguments.end(), others.begin(), others.end());
    return std::nullopt;
}

namespace {

// The run's privileged helper controller ends with the run, as the application's ends with the application:
// whatever it holds (a granted right kept after a failed blessing, its connection) goes while the process
// is whole, never at its exit.
struct HelperControllerEnd {
    HelperControllerEnd() = default;
    HelperControllerEnd(const HelperControllerEnd&) = delete;
    HelperControllerEnd& operator=(const HelperControllerEnd&) = delete;
    ~HelperControllerEnd() { SMJobBlessAppController::helperAppController()->invalidate(); }
};

} // namespace

setuprun::RunOutcome runHeadlessSetup(const AnswersScript& script, HeadlessEnvironment& environment) {
    const HelperControllerEnd helperEnd;
    TerminalView view(environment.out, environment.interactive);
    const auto fail = [&](const std::string& why) {
        TeskLog(kTeskLogError, "Headless set-up cannot start: %s", why);
        setuprun::RunOutcome outcome;
        outcome.kind = setuprun::RunOutcome::Kind::Failed;
        outcome.errorText = why;
        outcome.logPath = environment.logPath;
        // Nothing has reached the router yet.
        outcome.router = RouterRestore::Unchanged;
        view.showOutcome(outcome);
        return outcome;
    };
    // Signals are watched from the start: one that comes while the helper is blessed does not end the program
    // with nothing said. Handed over before the set-up runs, it quits it before it starts; queued for the run's
    // loop, it cancels it as it starts.
    HeadlessSetup* running = nullptr;
    bool quitBeforeStart = false;
    setuprun::InterruptWatcher watcher([&running, &quitBeforeStart, &environment](int signal) {
        if (environment.interruptedBy == 0)
            environment.interruptedBy = signal;
        if (running)
            running->interrupt();
        else
            quitBeforeStart = true;
    });
    std::string why;
    std::shared_ptr<ResourceLoader> loader = PlistResourceLoader::fromMainBundle(environment.lcid, &why);
    if (!loader)
        return fail(why);
    if (!SMJobBlessAppController::helperAppController()->isValid(true))
        return fail("the privileged helper could not be installed or reached");
    if (quitBeforeStart) {
        setuprun::RunOutcome outcome;
        outcome.kind = setuprun::RunOutcome::Kind::Quit;
        outcome.logPath = environment.logPath;
        view.showOutcome(outcome);
        return outcome;
    }

    std::shared_ptr<VazavevAduroroThreadObject> worker = VazavevAduroroThreadObject::globalObject();
    worker->setSteps(std::make_shared<WorkerSetupSteps>());
    worker->setExpectedRouterType(RouterType::Router);
    worker->setCurrentLCID(environment.lcid);

    HeadlessSetup setup(worker, loader, view);
    setup.setScript(script);
    setup.setLogPath(environment.logPath);
    setup.setShowPassword(environment.showPassword);
    setup.setObserver(environment.observer);
    if (environment.in)
        setup.setAsker(std::make_shared<TerminalAsker>(*environment.in, environment.out, environment.inFd));
    running = &setup;
    const setuprun::RunOutcome outcome = setup.run();
    running = nullptr;
    return outcome;
}

} // namespace headless
