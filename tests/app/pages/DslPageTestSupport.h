#pragma once
// The DSL pages' tests: the six pages wired as the wizard wires them, over the real wizard content file
// as the build writes it for a language, in a window that finds elements by Id and makes rows with a
// recording host; a real worker whose chain asks the DSL question and keeps the answer it read. The
// region and provider pages' tests share DslRegionPagesTest; the line, type and address pages' tests share
// DslSettingsPagesTest (the way to the address page, addresses typed box by box).

#include "app/SetupPageTestSupport.h"

#include "app/pages/DSLISPListPageState.h"
#include "app/pages/DSLRegionPageState.h"
#include "app/pages/DSLSettingsPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/DSLTypePageState.h"
#include "app/pages/DslPageSupport.h"
#include "app/pages/ModemRouterChoicePageState.h"
#include "app/pages/SetupPages.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"
#include "support/RecordingZinqHost.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <fstream>
#include <sstream>

namespace dsltest {

inline constexpr const char* kConnecting = "DidezezingPageStateIdentifier";
inline constexpr const char* kModemChoice = "ModemRouterChoicePageStateIdentifier";
inline constexpr const char* kRegion = "DSLRegionPageStateIdentifier";
inline constexpr const char* kIspList = "DSLISPListPageStateIdentifier";
inline constexpr const char* kSettings = "DSLSettingsPageStateIdentifier";
inline constexpr const char* kType = "DSLTypePageStateIdentifier";
inline constexpr const char* kStatic = "DSLStaticSettingsPageStateIdentifier";

// The wizard's content file of one language in a window of its own.
class ContentWindow : public wizard::WizardPageWindow {
public:
    ContentWindow(const testsupport::TempRoot& root, int lcid) {
        std::ifstream in(std::string(RS_BINARY_DIR) + "/resources/lcid/" + std::to_string(lcid) +
                             "/VazavevAduroro.zinq",
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        root.writeFile("/tmp/wizard/VazavevAduroro.zinq", bytes.str());
        parser_ = ZinqParser::parserWithHost(host);
        host->bindings["layout_direction"] = lcid == 1037 ? "RightToLeft" : "LeftToRight";
        tree = parser_->loadFile("/tmp/wizard/VazavevAduroro.zinq");
    }
    void scheduleUpdate() override { ++updates; }
    std::shared_ptr<ZinqElement> findElementWithPath(const std::vector<std::string>& idPath) override {
        return tree ? tree->findElementWithIdPath(idPath) : nullptr;
    }
    void commitInputControls() override {}
    void setDeferUpdate(bool) override {}
    void showPaneWithId(const std::optional<std::string>&) override {}
    std::shared_ptr<ZinqHost> zinqHost() override { return host; }

    std::shared_ptr<ZinqElement> element(const std::string& id) { return findElementWithPath({id}); }

    std::shared_ptr<testsupport::RecordingZinqHost> host = std::make_shared<testsupport::RecordingZinqHost>();
    std::shared_ptr<ZinqElement> tree;
    int updates = 0;

private:
    std::shared_ptr<ZinqParser> parser_;
};

// What the worker read after the page answered the DSL question.
struct DslAnswer {
    std::atomic<bool> answered{false};
    std::map<std::string, mac::Value> values;
};

class DslPageTest : public apptest::SetupPageTest {
protected:
    explicit DslPageTest(int lcid = 1033) {
        ZinqInitialize();
        window = std::make_shared<ContentWindow>(root_, lcid);
        addDslPage<SetupWizardState>(kConnecting);
        addDslPage<ModemRouterChoicePageState>(kModemChoice);
        addDslPage<DSLRegionPageState>(kRegion);
        addDslPage<DSLISPListPageState>(kIspList);
        addDslPage<DSLSettingsPageState>(kSettings);
        addDslPage<DSLTypePageState>(kType);
        addDslPage<DSLStaticSettingsPageState>(kStatic);
        navigate = true;
    }
    ~DslPageTest() override {
        finishRun();
        ZinqTerminate();
    }

    template <typename Page> std::shared_ptr<Page> addDslPage(const std::string& identifier) {
        const SetupPage* row = SetupPageWithIdentifier(identifier);
        auto page = addPage<Page>(identifier, row ? row->pane : std::string("Page"));
        page->setTeskWizard(window);
        return page;
    }

    // A run whose chain asks the DSL question (the region list built first, as the worker does) and
    // keeps what the pages answered; the wizard shows the question's page.
    void askDslQuestion(bool firstTime = true, bool skipCredentials = false) {
        userClickedNext();
        enter(pages.at(kConnecting));
        auto answer = answer_;
        VazavevAduroroThreadObject::globalObject()->setResourceLoader(HSResourceLoader::resourceLoader());
        startWorker([answer, firstTime, skipCredentials](VazavevAduroroThreadObject& w) {
            initListOfRegions(w);
            w.setBoolThreadValue(firstTime, WorkerKey::kFirstTime);
            w.setBoolThreadValue(skipCredentials, WorkerKey::kSkipCredentials);
            const bool taken = w.ask(kHSCNeedDSLSettings);
            for (const char* key :
                 {WorkerKey::kDslSettingsVpi, WorkerKey::kDslSettingsVci, WorkerKey::kDslSettingsMux,
                  WorkerKey::kDslSettingsType, WorkerKey::kDslSettingsIp, WorkerKey::kDslSettingsSubnet,
                  WorkerKey::kDslSettingsGateway, WorkerKey::kDslSettingsDNS, WorkerKey::kIspSelected}) {
                const std::any value = w.threadObjectForKey(key);
                if (const auto* v = std::any_cast<mac::Value>(&value))
                    answer->values[key] = *v;
            }
            answer->answered = taken;
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        });
        const std::string first = firstTime ? kRegion : kSettings;
        EXPECT_TRUE(pumpUntil([this, first] { return current == pages.at(first) && workerWaits(); }));
    }
    // Ends the run (cancelled when the worker still waits) and readies a new one; the window keeps its
    // elements, as the wizard's does.
    void finishRun() {
        if (runningWorker && !ended.load())
            runningWorker->signalCANCEL();
        endWorker();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        ended = false;
        answer_ = std::make_shared<DslAnswer>();
        // What the ended run posted while no page listened is not the next run's.
        NotificationReceiver::globalReceiver().reset();
        pages.at(kConnecting)->configure();
    }
    // The worker took the answer and its chain ended.
    bool workerAnswered() {
        return pumpUntil([this] { return ended.load(); }) && answer_->answered;
    }
    bool workerWaits() { return runningWorker && runningWorker->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }
    mac::Value answered(const char* key) {
        const auto it = answer_->values.find(key);
        return it == answer_->values.end() ? mac::Value() : it->second;
    }
    std::string currentId() { return current ? current->stateIdentifier() : std::string(); }

    // The user's actions on the current page, each one event of the main loop and what it queued.
    void event(std::function<void()> fn) {
        mac::MainLoop::main().perform(std::move(fn), false);
        mac::MainLoop::main().drain();
    }
    void press(const std::string& knownButton) {
        auto button = window->element(knownButton + "Button");
        ASSERT_TRUE(button);
        auto page = current;
        event([page, button] { page->handleControlHit(button); });
    }
    void hit(const std::string& id) {
        auto element = window->element(id);
        ASSERT_TRUE(element) << id;
        auto page = current;
        event([page, element] { page->handleControlHit(element); });
    }
    // Selects the list's row showing the text; false when no row has it.
    bool selectRow(const std::string& listId, const std::string& text) {
        auto list = window->element(listId);
        const auto rows = list ? list->children() : std::vector<std::shared_ptr<ZinqElement>>{};
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->stringValueForProperty("Text") == text) {
                list->setValueForProperty(std::to_string(i), "SelectedIndex");
                hit(listId);
                return true;
            }
        return false;
    }
    std::vector<std::string> rowTexts(const std::string& listId) {
        std::vector<std::string> texts;
        if (auto list = window->element(listId))
            for (const auto& row : list->children())
                texts.push_back(row->stringValueForProperty("Text"));
        return texts;
    }
    void check(const std::string& checkBoxId, bool checked) {
        window->element(checkBoxId)->setValueForProperty(std::string(checked ? "true" : "false"), "Checked");
        hit(checkBoxId);
    }
    // Types the text into the box as the edit field does, asking the page first; false when refused.
    bool type(const std::string& id, const std::string& text) {
        auto box = window->element(id);
        if (!box || !current->canElementChangeTextTo(box, text))
            return false;
        box->setValueForProperty(text, "Text");
        return true;
    }
    std::string binding(const std::string& name) { return current->valueForBinding(name).value_or(""); }
    std::string property(const std::string& id, const std::string& name) {
        auto element = window->element(id);
        return element ? element->stringValueForProperty(name) : std::string("(none)");
    }
    bool boolProperty(const std::string& id, const std::string& name) {
        auto element = window->element(id);
        return element && element->boolValueForProperty(name);
    }
    int intProperty(const std::string& id, const std::string& name) {
        auto element = window->element(id);
        return element ? element->intValueForProperty(name) : -100;
    }

    std::shared_ptr<ContentWindow> window;
    std::shared_ptr<DslAnswer> answer_ = std::make_shared<DslAnswer>();
};

class DslRegionPagesTest : public DslPageTest {};

class DslSettingsPagesTest : public DslPageTest {
protected:
    // From the line settings page (a repeated question) to the fixed-address page: the line typed in,
    // IPoA chosen.
    void reachStaticPage() {
        askDslQuestion(false);
        ASSERT_TRUE(type("DSLSettingsVPIEditBox", "8"));
        ASSERT_TRUE(type("DSLSettingsVCIEditBox", "35"));
        press("Next");
        ASSERT_EQ(currentId(), kType);
        window->element("DSLTypeIPoARadioButton")->setValueForProperty(std::string("true"), "Selected");
        window->element("DSLTypePPPoERadioButton")->setValueForProperty(std::string("false"), "Selected");
        window->element("DSLType1483RoutedRadioButton")->setValueForProperty(std::string("false"), "Selected");
        press("Next");
        ASSERT_EQ(currentId(), kStatic);
    }
    void typeAddress(const std::string& row, const std::string& dotted) {
        std::stringstream parts(dotted);
        std::string part;
        for (int i = 1; std::getline(parts, part, '.'); ++i)
            ASSERT_TRUE(type("DSLStaticSettings" + row + "Byte" + std::to_string(i), part));
    }
};

} // namespace dsltest
