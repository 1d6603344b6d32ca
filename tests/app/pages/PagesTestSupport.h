#pragma once
// A headless set-up wizard for the page tests: the state directory's real pages (bindings under one
// global table, the shared resource loader, the page tests' recording host), the session of the shipped
// model, the real state navigator (so Back rolls the session back as in the application) and the real
// notification receiver; the main loop in virtual time. The test starts at a page, presses buttons as
// the wizard controller routes them (the page first, then Next and Back) and posts the worker's
// notifications as the worker does.
//
// Also the fixtures several page files share: the cable sequence and the worker's questions in that wizard
// (CablePagesTest), the instructions, connecting and missing-adapter pages over the page base's support
// (ConnectingPagesTest), and the success and failure pages with the set-up key's and the installed
// product's settings (EndPagesTest).

#include "app/SetupPageTestSupport.h"
#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/pages/DidezezingPageState.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/SetupPages.h"
#include "app/pages/WorkerQuestionPageState.h"
#include "appshell/HSWizardState.h"
#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/ObjectStore.h"
#include "mac/Workspace.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/InstallLocations.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/navigation/StateNavigator.h"
#include "wizard/navigation/WizardNotifications.h"
#include "wizard/session/WizardSession.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pagestest {

// The set-up key's settings beside the running bundle.
inline void writeSiblingSettings(testsupport::TempRoot& root, const std::string& model, bool alreadySetUp) {
    const std::string bundle = mac::Bundle::main()->bundlePath();
    const std::string folder = bundle.substr(0, bundle.find_last_of('/'));
    root.writeFile(folder + "/Settings/Settings.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings ModelName=\"" + model +
                       "\" IsAlreadySetUp=\"" + (alreadySetUp ? "true" : "false") + "\"/>\n");
    HSSettings::resetSharedSettings();
}

// The pages these tests are about.
inline bool ownPage(const std::string& className) {
    static const std::set<std::string> pages = {
        "HotspotPreemptiveUpdatePageState",
        "HotspotInstructionsWiredUnplugFromPCPageState",
        "HotspotInstructionsWiredUnplugFromModemPageState",
        "HotspotInstructionsPowerupPageState",
        "HotspotInstructionsPlugIncludedIntoHotspotPageState",
        "HotspotInstructionsPlugIncludedIntoModemPageState",
        "LANCableInstructionsPageState",
        "WANCableInstructionsPageState",
        "PowerOnAirportPageState",
        "ConflictingGatewaysPageState",
        "RebootModemPageState",
    };
    return pages.count(className) != 0;
}

class PagesWizard {
public:
    PagesWizard() {
        ZinqInitialize();
        NotificationReceiver::globalReceiver().reset();
        auto loader = HSResourceLoader::resourceLoader();
        session = std::make_shared<wizard::WizardSession>();
        const auto path = mac::Bundle::main()->pathForResource("session", "mom");
        std::string error;
        auto model = path ? mac::ObjectModel::load(*path, &error) : std::nullopt;
        EXPECT_TRUE(model) << error;
        if (model) {
            session->initReversibleDataWithModel(*model, "Reversible");
            session->initPersistentDataWithModel(*model, "Persistent");
        }
        host->session = session.get();
        states = SetupStateDirectory(loader).statesByIdentifier();
        // The other pages stand still: plain pages showing their views, so that nothing of theirs (a
        // worker started, a metric sent) runs under these tests.
        for (const SetupPage& row : SetupPageTable())
            if (!ownPage(row.className))
                states[row.identifier] = std::make_shared<HSWizardState>(row.identifier, row.pane);
        for (auto& [identifier, state] : states) {
            auto table = wizard::Bindings::bindings();
            table->setParent(global);
            state->setBindings(table);
            state->setResourceLoader(loader);
            if (auto page = std::dynamic_pointer_cast<HSWizardState>(state))
                page->setHost(host);
        }
        navigator.setStateMap(states);
        navigator.setWizardSession(session);
        for (const auto& state : navigator.states())
            state->configure();
        ended = mac::NotificationCenter::defaultCenter().addObserver(wizard::kNavigatedToNilStateNotification,
                                                                     [this](const auto&) { ++endings; });
    }
    ~PagesWizard() {
        if (auto page = navigator.currentState())
            page->exit();
        mac::NotificationCenter::defaultCenter().removeObserver(ended);
        NotificationReceiver::globalReceiver().reset();
    }
    PagesWizard(const PagesWizard&) = delete;
    PagesWizard& operator=(const PagesWizard&) = delete;

    template <class Page = wizard::WizardState> std::shared_ptr<Page> page(const std::string& identifier) {
        auto it = states.find(identifier);
        return it == states.end() ? nullptr : std::dynamic_pointer_cast<Page>(it->second);
    }
    std::string current() const {
        auto state = navigator.currentState();
        return state ? state->stateIdentifier() : std::string("(none)");
    }
    std::optional<std::string> binding(const std::string& name) const {
        auto state = navigator.currentState();
        return state && state->bindings() ? state->bindings()->valueForBinding(name) : std::nullopt;
    }

    // The session's persistent switch the set-up pages share.
    void setPersistent(const std::string& key, bool value) {
        if (auto data = session->persistentData())
            data->setValue(mac::Value(value), key);
    }

    void start(const std::string& identifier) {
        session->setInitialStateIdentifier(identifier);
        navigator.setInitialStateIdentifier(identifier);
        navigator.setCurrentStateToInitialState();
        mac::MainLoop::main().drain();
    }

    // A press of a button with that known button (or of an element with that Id), routed as the wizard
    // controller routes it: the current page, then Next and Back.
    void press(const std::string& knownButton, const std::string& elementId = {}) {
        auto element = ZinqParser::parserWithHost(nullptr)->createElement("Button");
        if (!knownButton.empty())
            element->setProperty(knownButton, "KnownButton");
        if (!elementId.empty())
            element->setProperty(elementId, "Id");
        auto state = navigator.currentState();
        if (state && !state->handleControlHit(element)) {
            if (knownButton == "Next")
                navigator.advanceStateByUserAction();
            else if (knownButton == "Back")
                navigator.rollBackStateByUserAction();
        }
        mac::MainLoop::main().drain();
    }

    // A worker notification, delivered as the worker posts it.
    void post(const std::string& name) {
        mac::NotificationCenter::defaultCenter().post(name);
        mac::MainLoop::main().drain();
    }

    std::shared_ptr<wizard::Bindings> global = wizard::Bindings::bindings();
    std::shared_ptr<wizard::WizardSession> session;
    std::shared_ptr<apptest::SetupPageHost> host = std::make_shared<apptest::SetupPageHost>();
    std::map<std::string, std::shared_ptr<wizard::WizardState>> states;
    wizard::StateNavigator navigator;
    mac::ObserverToken ended{};
    int endings = 0;
};

// The cable instruction sequence and the worker's cable, power and network questions in the headless wizard,
// with the set-up key of a mainstream model and the first page's Next clicked.
class CablePagesTest : public apptest::AppTest {
protected:
    static constexpr const char* kUnplugFromPC = "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier";
    static constexpr const char* kUnplugFromModem = "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier";
    static constexpr const char* kPowerup = "HotspotInstructionsPowerupPageStateIdentifier";
    static constexpr const char* kPlugIntoHotspot = "HotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier";
    static constexpr const char* kPlugIntoModem = "HotspotInstructionsPlugIncludedIntoModemPageStateIdentifier";
    static constexpr const char* kInstructions = "HotspotInstructionsPageStateIdentifier";
    static constexpr const char* kConnecting = "DidezezingPageStateIdentifier";
    static constexpr const char* kFailurePage = "FailurePageStateIdentifier";
    static constexpr const char* kLANPage = "LANCableInstructionsPageStateIdentifier";
    static constexpr const char* kWANPage = "WANCableInstructionsStateIdentifier";
    static constexpr const char* kAirportPage = "PowerOnAirportPageStateIdentifier";
    static constexpr const char* kGatewaysPage = "ConflictingGatewaysPageStateIdentifier";
    static constexpr const char* kModemPage = "RebootModemPageStateIdentifier";

    CablePagesTest() {
        VazavevAduroroThreadObject::invalidateGlobalObject();
        writeSiblingSettings(root_, "Vd52", false);
        wizard.setPersistent("userclickednextonfirstpage", true);
    }
    ~CablePagesTest() override { VazavevAduroroThreadObject::invalidateGlobalObject(); }

    // Reaches the page as the set-up does: from the instructions page into the sequence (at its first
    // step), then Next by Next.
    void walkTo(const std::string& target) {
        wizard.start(kInstructions);
        wizard.page<HSWizardState>(kInstructions)->autoAdvanceToState(std::string(kUnplugFromPC));
        mac::MainLoop::main().drain();
        for (int steps = 0; wizard.current() != target && steps < 5; ++steps)
            wizard.press("Next");
        ASSERT_EQ(wizard.current(), target);
    }

    PagesWizard wizard;
};

// The instructions, connecting and missing-adapter pages, each made on its own over the page base's support.
class ConnectingPagesTest : public apptest::SetupPageTest {
protected:
    ConnectingPagesTest() { ZinqInitialize(); }
    ~ConnectingPagesTest() override { DidezezingPageState::setStepsFactory({}); }

    // The connecting page's worker runs the test's first step.
    void useSteps(apptest::ScriptedSteps::Action first) {
        DidezezingPageState::setStepsFactory([this, first] {
            workerSteps = std::make_shared<apptest::ScriptedSteps>(first);
            return workerSteps;
        });
    }
    // The worker the connecting page started, followed to its end.
    std::shared_ptr<VazavevAduroroThreadObject> followWorker() {
        runningWorker = VazavevAduroroThreadObject::globalObject();
        runningWorker->setThreadEndHandler([this] { ended = true; });
        return runningWorker;
    }
};

// The success and failure pages, with the set-up key's and the installed product's settings files.
class EndPagesTest : public apptest::SetupPageTest {
protected:
    EndPagesTest() {
        ZinqInitialize();
        HSSettings::resetSharedSettings();
    }
    ~EndPagesTest() override { HSSettings::resetSharedSettings(); }

    static std::string settingsXml(const std::string& attributes) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings " + attributes + "></Settings>\n";
    }
    // The set-up key's and the installed product's settings (no attributes: no file), and the installed tool.
    void layOut(const std::string& keyAttributes, const std::string& installedAttributes) {
        if (!keyAttributes.empty())
            root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(), settingsXml(keyAttributes));
        if (!installedAttributes.empty())
            root_.writeFile(HSSettings::settingsFilePathForInstalledTool(), settingsXml(installedAttributes));
        root_.writeFile(GetInstalledToolExecutablePath(), "#!/bin/sh\n");
        // The user's alone, whatever the umask: the page starts no tool that others could have changed.
        for (const std::string& item :
             {GetApplicationBundlePath(), GetApplicationBundlePath() + "/Contents",
              GetApplicationBundlePath() + "/Contents/MacOS", GetInstalledToolExecutablePath()})
            std::filesystem::permissions(root_.host(item), std::filesystem::perms(0755));
        HSSettings::resetSharedSettings();
    }
    static std::size_t launches() { return mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind).size(); }
};

} // namespace pagestest
