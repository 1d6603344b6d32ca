#pragma once
// The set-up pages' tests: pages driven headless through the page base and the real notification
// receiver, with a session made from the shipped model, the wizard's global bindings, a host that
// records the sheets a page opens (and lets the test answer them), and a small stand-in for the wizard's
// navigation (an advance records the target and, when the test lets it, moves to that page: exit of the
// old one, preparation and run of the new one, as the state navigator does).
//
// A real worker (the global one) can run a chain whose first step is the test's own code on the
// worker thread (ScriptedSteps, support/ScriptedSteps.h): it posts, asks and bails as the real steps do, in
// virtual time.

#include "appshell/AppTestSupport.h"

#include "app/progress/ProgressTimerWrapper.h"
#include "app/state/SetupWizardState.h"
#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/ObjectStore.h"
#include "mac/Value.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "support/ScriptedSteps.h"
#include "wizard/navigation/WizardNotifications.h"
#include "wizard/session/WizardSession.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

// A control as markup makes it: a button with an Id and, when given, a known button (the toolkit started).
inline std::shared_ptr<ZinqElement> controlElement(const std::string& id, const std::string& knownButton = {}) {
    ZinqInitialize();
    auto element = ZinqParser::parserWithHost(nullptr)->createElement("Button");
    element->setProperty(id, "Id");
    if (!knownButton.empty())
        element->setProperty(knownButton, "KnownButton");
    return element;
}

// A host that keeps the session and records the sheets pages open; the test closes them.
class SetupPageHost : public HSWizardHost {
public:
    wizard::WizardSessionData* sessionData() override { return session; }
    bool actionButtonProperty(const std::string& name) override { return name == "Visible"; }
    std::shared_ptr<wizard::EasyTeskSheet>
    runEasyTeskSheet(const std::string& file, HSWizardState&,
                     std::function<void(const std::shared_ptr<ZinqElement>&)> callback) override {
        sheets.push_back(file);
        pendingSheet = std::move(callback);
        return nullptr;
    }
    std::shared_ptr<wizard::TeskSheet> makeAdvancedSettingsWarningSheet() override { return nullptr; }
    bool runConfirmationAlert(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return true;
    }

    wizard::WizardSessionData* session = nullptr;
    std::vector<std::string> sheets;
    std::function<void(const std::shared_ptr<ZinqElement>&)> pendingSheet;
};

// The worker's first step is the test's code (the steps stub the screen tests share).
using testsupport::ScriptedSteps;

// A step that waits (in virtual time) until the flag is set or the user cancels, goes back or quits.
inline ScriptedSteps::Action parkUntil(std::shared_ptr<std::atomic<bool>> release,
                                       VazavevAduroroErrorCode result = kVAErrorCancelled) {
    return [release, result](VazavevAduroroThreadObject& w) {
        while (!release->load() && w.flagsClear())
            mac::Clock::sleepMs(100);
        return result;
    };
}

class SetupPageTest : public AppTest {
protected:
    SetupPageTest() {
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        std::string error;
        const auto plist = mac::readPlistFile(resourcesFolder() / "session.mom", &error);
        const auto model = plist ? mac::ObjectModel::fromPlist(*plist, &error) : std::nullopt;
        EXPECT_TRUE(model) << error;
        if (model) {
            session.initReversibleDataWithModel(*model, "Reversible");
            session.initPersistentDataWithModel(*model, "Persistent");
        }
        host->session = &session;
        advances = mac::NotificationCenter::defaultCenter().addObserver(
            wizard::kWizardShouldAdvanceNotification, [this](const mac::Notification& n) { onAdvance(n); });
    }
    ~SetupPageTest() override {
        mac::NotificationCenter::defaultCenter().removeObserver(advances);
        for (auto& [id, page] : pages)
            page->exit();
        endWorker();
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
    }

    // A page of the class, wired as the wizard wires it (bindings over the global table, loader, host),
    // then configured as the wizard does once.
    template <typename Page = SetupWizardState>
    std::shared_ptr<Page> addPage(const std::string& identifier, const std::string& view = "Page") {
        auto page = std::make_shared<Page>(identifier, view);
        page->setBindings(wizard::Bindings::bindings());
        page->bindings()->setParent(global);
        page->setResourceLoader(HSResourceLoader::resourceLoader());
        page->setHost(host);
        page->configure();
        pages[identifier] = page;
        return page;
    }

    // The page becomes current: prepared, then run (the receiver's delegate).
    void enter(const std::shared_ptr<SetupWizardState>& page) {
        current = page;
        page->prepareWithSessionData(session);
        page->run();
    }

    void userClickedNext(bool clicked = true) {
        session.persistentData()->setValue(mac::Value(clicked), kUserClickedNextOnFirstPageKey);
    }

    // As the worker posts: with its address as the object (equal ones are merged while held).
    void post(const std::string& name) {
        mac::NotificationCenter::defaultCenter().post(name, static_cast<const void*>(&session));
    }

    std::shared_ptr<const VazavevAduroroError> recordedError() {
        const std::any value = session.valueForSessionDictionaryKey(kFailurePageErrorSessionKey);
        const auto* error = std::any_cast<std::shared_ptr<const VazavevAduroroError>>(&value);
        return error ? *error : nullptr;
    }
    int recordedCode() {
        auto error = recordedError();
        return error ? static_cast<int>(error->code()) : 0;
    }

    // The global worker with the test's first step; started, its end reported to ended.
    std::shared_ptr<VazavevAduroroThreadObject> startWorker(ScriptedSteps::Action first) {
        workerSteps = std::make_shared<ScriptedSteps>(std::move(first));
        std::shared_ptr<VazavevAduroroThreadObject> w = VazavevAduroroThreadObject::globalObject();
        w->setSteps(workerSteps);
        w->setThreadEndHandler([this] { ended = true; });
        w->startThread();
        runningWorker = w;
        return w;
    }
    // Turns the main loop until the condition holds (virtual time moves with the worker's sleeps); false
    // after a generous real-time limit.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        mac::MainLoop& loop = mac::MainLoop::main();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            loop.runMode(mac::kDefaultRunLoopMode, mac::Clock::monotonicMs() + 100);
        }
        return true;
    }
    // Lets a parked worker end and waits for its thread.
    void endWorker() {
        if (!runningWorker)
            return;
        if (release)
            release->store(true);
        // Nothing the run still posts reaches a page.
        for (auto& [id, page] : pages)
            page->exit();
        NotificationReceiver::globalReceiver().setDelegate(nullptr);
        EXPECT_TRUE(pumpUntil([this] { return ended.load(); }));
        runningWorker.reset();
    }

    wizard::WizardSession session;
    std::shared_ptr<wizard::Bindings> global = wizard::Bindings::bindings();
    std::shared_ptr<SetupPageHost> host = std::make_shared<SetupPageHost>();
    std::map<std::string, std::shared_ptr<SetupWizardState>> pages;
    std::shared_ptr<SetupWizardState> current;
    // The targets of every advance, in order (an empty text for none).
    std::vector<std::string> advancedTo;
    // Whether an advance moves to its target page (when the test made one).
    bool navigate = false;
    std::shared_ptr<ScriptedSteps> workerSteps;
    std::shared_ptr<VazavevAduroroThreadObject> runningWorker;
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> ended{false};
    mac::ObserverToken advances{};

private:
    void onAdvance(const mac::Notification& n) {
        const auto* state = std::any_cast<std::shared_ptr<wizard::WizardState>>(&n.object);
        auto page = state ? std::dynamic_pointer_cast<HSWizardState>(*state) : nullptr;
        const std::optional<std::string> target = page ? page->nextStateIdentifier() : std::nullopt;
        advancedTo.push_back(target.value_or(std::string()));
        if (!navigate || !page)
            return;
        // As the navigator: after the current event, the old page leaves and the new one is entered.
        mac::MainLoop::main().perform(
            [this, page, target] {
                page->exit();
                if (target && pages.count(*target))
                    enter(pages[*target]);
            },
            false);
    }
};

} // namespace apptest
