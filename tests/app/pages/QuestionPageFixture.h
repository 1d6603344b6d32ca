#pragma once
// The question pages' tests: the set-up pages' fixture with the wizard's real content file (the build's
// English copy) in a wizard window without a screen, and a worker whose first step asks one question
// and keeps what the page answered. Everything runs in virtual time. WirelessPages adds the wireless
// network's name and password rule as a table of cases, which the two pages that ask for the pair share.

#include "app/SetupPageTestSupport.h"

#include "mac/Bundle.h"
#include "platform/setup/HSSettings.h"
#include "support/RecordingZinqHost.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"

#include <fstream>
#include <sstream>

namespace pagetest {

// A frame as the wizard's: content area of a fixed width, button row, popup layer.
inline const char* const kQuestionPageFrame = R"(<?xml version="1.0" encoding="utf-8"?>
<Window Title="Frame" BackgroundColor="#e8e8e8">
  <OverlapPanel>
    <VerticalPanel Id="MainLayer" InnerPaddingLeft="16" InnerPaddingRight="16" InnerPaddingTop="16"
                   InnerPaddingBottom="12" PaddingBetweenChildren="8">
      <OverlapPanel Id="DialogContent" MinWidth="560" MaxWidth="560" MinHeight="360"/>
      <HorizontalPanel Id="DialogButtons" HorizontalAlignment="Right" PaddingBetweenChildren="8"/>
    </VerticalPanel>
    <OverlapPanel Id="PopupLayer" Collapsed="true"><OverlapPanel Id="PopupContainer"/></OverlapPanel>
  </OverlapPanel>
</Window>
)";

// The wizard window's client as the controller is: the page on screen answers the tree's bindings (its
// own table over the global one), its control hits, double clicks and text changes.
class PageZinqHost : public testsupport::RecordingZinqHost {
public:
    std::optional<std::string> resolveBinding(const std::string& name) override {
        RecordingZinqHost::resolveBinding(name);
        if (name == "layout_direction")
            return layoutDirection;
        auto shown = page.lock();
        if (shown && shown->bindings())
            return shown->bindings()->valueForBinding(name);
        auto wizardWide = global.lock();
        return wizardWide ? wizardWide->valueForBinding(name) : std::nullopt;
    }
    void controlHit(const std::shared_ptr<ZinqElement>& element) override {
        RecordingZinqHost::controlHit(element);
        if (auto shown = page.lock())
            shown->handleControlHit(element);
    }
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override {
        RecordingZinqHost::controlDoubleClicked(element);
        if (auto shown = page.lock())
            shown->handleControlDoubleClicked(element);
    }
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override {
        RecordingZinqHost::canElement(element, changeTextTo);
        auto shown = page.lock();
        return !shown || shown->canElementChangeTextTo(element, changeTextTo);
    }

    std::weak_ptr<wizard::WizardState> page;
    // The wizard's global table, when no page is shown.
    std::weak_ptr<wizard::Bindings> global;
    std::string layoutDirection = "LeftToRight";
};

// What the worker found in its dictionary once the page had answered.
struct WorkerAnswers {
    std::mutex mutex;
    bool answered = false;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;
};

class QuestionPageTest : public apptest::SetupPageTest {
protected:
    void SetUp() override {
        ZinqInitialize();
        zinqHost_->global = global;
        loadWizard("1033");
        ASSERT_TRUE(wizard_ && wizard_->actionButton());
        HSSettings::resetSharedSettings();
        // Back and Next show as in the wizard, where the instructions page shows them for every page.
        global->setValuesForBindings({{"CancelButtonText", "Cancel"},
                                      {"BackButtonText", "Back"},
                                      {"NextButtonText", "Next"},
                                      {"BackNextButtonsVisible", "true"},
                                      {"NextButtonVisible", "true"},
                                      {"BackButtonVisible", "true"},
                                      {"NextButtonCollapsed", "false"},
                                      {"BackButtonCollapsed", "false"}});
    }

    void TearDown() override {
        // A question nobody answered ends as a Cancel.
        if (runningWorker && runningWorker->threadExists()) {
            runningWorker->signalCANCEL();
            EXPECT_TRUE(waitFor([this] { return ended.load(); }));
        }
        HSSettings::resetSharedSettings();
        if (wizard_)
            wizard_->invalidate();
        wizard_.reset();
        ZinqTerminate();
    }

    // A new wizard window with the build's content of that language.
    void loadWizard(const std::string& lcid) {
        const std::string resources = mac::Bundle::main()->resourcePath();
        root_.writeFile(resources + "/QuestionFrame.zinq", kQuestionPageFrame);
        std::ifstream built(std::string(RS_BINARY_DIR) + "/resources/lcid/" + lcid + "/VazavevAduroro.zinq");
        std::stringstream content;
        content << built.rdbuf();
        ASSERT_FALSE(content.str().empty()) << "the build's content file for " << lcid;
        root_.writeFile(resources + "/VazavevAduroro.zinq", content.str());
        if (wizard_)
            wizard_->invalidate();
        wizard_ = wizard::TeskWizard::teskWizardWithFrame(resources + "/QuestionFrame.zinq",
                                                          resources + "/VazavevAduroro.zinq", {}, zinqHost_);
    }

    // Turns the main loop until the condition holds (the screen's tests turn GLib's).
    virtual bool waitFor(const std::function<bool()>& condition) { return pumpUntil(condition); }

    // A page of the class, wired and configured as the wizard does, in the wizard window.
    template <typename Page> std::shared_ptr<Page> makePage(const std::string& view) {
        auto page = addPage<Page>(view + "StateIdentifier", view);
        page->setTeskWizard(wizard_);
        return page;
    }

    // Starts a fresh global worker whose first step sets the values of before, asks the question and keeps
    // the answer keys' values; returns once it waits for the page.
    void askQuestion(const char* question, std::function<void(VazavevAduroroThreadObject&)> before = {}) {
        auto answers = answers_ = std::make_shared<WorkerAnswers>();
        // The last run's worker lets go of the global place only after its thread has gone.
        VazavevAduroroThreadObject::invalidateGlobalObject();
        ended = false;
        startWorker([question, before, answers](VazavevAduroroThreadObject& w) {
            if (before)
                before(w);
            const bool answered = w.ask(question, false);
            std::lock_guard<std::mutex> hold(answers->mutex);
            answers->answered = answered;
            for (const char* key :
                 {WorkerKey::kWorkingAdminPassword, WorkerKey::kPPPoEUsername, WorkerKey::kPPPoEPassword,
                  WorkerKey::kOriginalSSID, WorkerKey::kWorkingWirelessSSID, WorkerKey::kWorkingWirelessPassword})
                answers->texts[key] = w.stringThreadValueForKey(key);
            for (const char* key : {WorkerKey::kSkipCredentials, WorkerKey::kOverwriteInstall})
                answers->flags[key] = w.boolThreadValueForKey(key);
            // The run ends here, as after a failure: nothing further is asked of the Mac.
            return VazavevAduroroErrorCode(kVAErrorCouldNotConnect);
        });
        ASSERT_TRUE(waitFor([this] { return runningWorker->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }));
    }

    // After the page's answer: the run ends; whether the worker took an answer.
    bool workerTookAnswer() {
        EXPECT_TRUE(waitFor([this] { return ended.load(); }));
        std::lock_guard<std::mutex> hold(answers_->mutex);
        return answers_->answered;
    }
    std::string answeredText(const std::string& key) {
        std::lock_guard<std::mutex> hold(answers_->mutex);
        return answers_->texts[key];
    }
    bool answeredFlag(const std::string& key) {
        std::lock_guard<std::mutex> hold(answers_->mutex);
        return answers_->flags[key];
    }
    // Whether the worker still waits for the page after two seconds (virtual time).
    bool workerStillWaits() {
        const std::uint64_t until = mac::Clock::monotonicMs() + 2000;
        waitFor([until] { return mac::Clock::monotonicMs() >= until; });
        return runningWorker->threadRunning() && runningWorker->boolThreadValueForKey(WorkerKey::kWaitForUserInput);
    }

    // The user types into an edit: the page approves the change, then the edit holds the text.
    void type(wizard::WizardState& page, const std::string& elementId, const std::string& text) {
        auto element = page.findStateElementWithId(elementId);
        ASSERT_TRUE(element) << elementId;
        EXPECT_TRUE(page.canElementChangeTextTo(element, text));
        element->setProperty(text, "Text");
    }
    std::string pageBinding(HSWizardState& page, const std::string& name) {
        return page.bindings()->valueForBinding(name).value_or("(none)");
    }
    std::string globalBinding(const std::string& name) { return global->valueForBinding(name).value_or("(none)"); }

    std::shared_ptr<PageZinqHost> zinqHost_ = std::make_shared<PageZinqHost>();
    std::shared_ptr<wizard::TeskWizard> wizard_;
    std::shared_ptr<WorkerAnswers> answers_ = std::make_shared<WorkerAnswers>();
};

inline const std::string kName32(32, 'n');
inline const std::string kPassword63(63, 'p');

struct PairCase {
    std::string ssid, password;
    bool next;
};

inline const PairCase kPairCases[] = {
    {"Home", "sesame-home", true},         {kName32, kPassword63, true},       {"  Home  ", " sesame-home \n", true},
    {kName32 + "n", "sesame-home", false}, {"Home", "sesame7", false},         {"Home", kPassword63 + "p", false},
    {"Home", "sesame/home", false},        {"Home", "sesame<home", false},     {"", "sesame-home", false},
    {"   ", "sesame-home", false},         {"Home\x01", "sesame-home", false},
};

class WirelessPages : public QuestionPageTest {
protected:
    template <typename Page> void pairRule(Page& page, const std::string& ssidEdit, const std::string& passwordEdit) {
        for (const PairCase& c : kPairCases) {
            SCOPED_TRACE(c.ssid + "|" + c.password);
            type(page, passwordEdit, c.password);
            type(page, ssidEdit, c.ssid);
            EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), c.next ? "true" : "false") << "name typed last";
            type(page, ssidEdit, c.ssid);
            type(page, passwordEdit, c.password);
            EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), c.next ? "true" : "false") << "password typed last";
        }
        // A valid password typed while the name is not valid leaves Next disabled.
        type(page, ssidEdit, kName32 + "n");
        type(page, passwordEdit, "sesame-home");
        EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), "false");
    }
};

} // namespace pagetest
