#pragma once
// A headless set-up wizard for the page tests: the state directory's real pages (bindings under one
// global table, the shared resource loader, the page tests' recording host), the session of the shipped
// model, the real state navigator (so Back rolls the session back as in the application) and the real
// notification receiver; the main loop in virtual time. The test starts at a page, presses buttons as
// the wizard controller routes them (the page first, then Next and Back) and posts the worker's
// notifications as the worker does.

#include "app/SetupPageTestSupport.h"
#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/WorkerQuestionPageState.h"
#include "appshell/HSWizardState.h"
#include "mac/Bundle.h"
#include "mac/NotificationCenter.h"
#include "mac/ObjectStore.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/NotificationReceiver.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/navigation/StateNavigator.h"
#include "wizard/navigation/WizardNotifications.h"
#include "wizard/session/WizardSession.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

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
        for (const SetupStateDirectory::Row& row : SetupStateDirectory::rows())
            if (!ownPage(row.className))
                states[row.identifier] = std::make_shared<HSWizardState>(
                    row.identifier, SetupStateDirectory::viewIdentifierForClass(row.className));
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

} // namespace pagestest
