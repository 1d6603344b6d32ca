#pragma once
// Shared pieces of the wizard's tests: a main loop in virtual time in a fresh platform root with the
// application log open, the session's models, and a wizard window and controller that record what
// pages ask of them.

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/ObjectStore.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"
#include "wizard/state/WizardPageHosts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wizardtest {

// The model both stores of the tests' sessions use: "Reversible" and "Persistent" with a text "trail".
inline mac::ObjectModel sessionModel() {
    mac::ObjectModel model;
    model.addEntity("Reversible", {{"trail", {mac::AttributeType::String, mac::Value("")}},
                                   {"count", {mac::AttributeType::Integer, mac::Value(0)}}});
    model.addEntity("Persistent", {{"trail", {mac::AttributeType::String, mac::Value("")}}});
    return model;
}

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
    }
    void TearDown() override { mac::MainLoop::main().reset(); }

    // Runs fn as one event of the main loop, then everything it queued (a page's run, the end of the event).
    void event(std::function<void()> fn) {
        mac::MainLoop::main().perform(std::move(fn), false);
        mac::MainLoop::main().drain();
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::TempRoot root_;
    testsupport::AppLog log_;
};

// A wizard window that notes each request in a shared journal.
class RecordingWindow : public wizard::WizardPageWindow {
public:
    explicit RecordingWindow(std::vector<std::string>& journal) : journal_(journal) {}
    void scheduleUpdate() override { ++updates; }
    std::shared_ptr<ZinqElement> findElementWithPath(const std::vector<std::string>& idPath) override {
        std::string path;
        for (const auto& id : idPath)
            path += "/" + id;
        journal_.push_back("find:" + path);
        return nullptr;
    }
    void commitInputControls() override { journal_.push_back("commitInput"); }
    void setDeferUpdate(bool defer) override { journal_.push_back(defer ? "defer" : "undefer"); }
    void showPaneWithId(const std::optional<std::string>& paneId) override {
        journal_.push_back("show:" + paneId.value_or("(none)"));
    }
    std::shared_ptr<ZinqHost> zinqHost() override { return nullptr; }

    int updates = 0;

private:
    std::vector<std::string>& journal_;
};

// The controller's button-binding answers, switchable.
class ButtonController : public wizard::WizardPageController {
public:
    bool buttonsUseEnabledBinding() override { return useEnabled; }
    std::string bindingForNextButtonEnabled() override { return "NextButtonEnabled"; }
    std::string bindingForNextButtonDisabled() override { return "NextButtonDisabled"; }
    std::string bindingForBackButtonEnabled() override { return "BackButtonEnabled"; }
    std::string bindingForBackButtonDisabled() override { return "BackButtonDisabled"; }

    bool useEnabled = true;
};

} // namespace wizardtest
