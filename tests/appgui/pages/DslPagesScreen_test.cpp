// The DSL pages on a real screen: the wizard's content file as the build writes it in a wizard window,
// the pages wired as the wizard wires them, a worker asking the DSL question; every step by XTest
// clicks and keys, a screenshot of each page in gui-screenshots/; the line page's fields in one column in each
// language.

#include "app/SetupPageTestSupport.h"
#include "appshell/AppTestSupport.h"

#include "app/pages/DSLISPListPageState.h"
#include "app/pages/DSLRegionPageState.h"
#include "app/pages/DSLSettingsPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/DSLTypePageState.h"
#include "app/pages/ModemRouterChoicePageState.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "setup/worker/DslRegionLists.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"
#include "support/ScriptedSteps.h"
#include "wizard/WizardHostTestSupport.h"
#include "wizard/controller/WizardController.h"
#include "zinq/element/ZinqElement.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

using macgtk::test::XvfbDisplay;

// The worker's chain for the screen: the region list, then the DSL question; what it read is kept.
class DslQuestionSteps : public testsupport::ScriptedSteps {
public:
    // The base takes this lambda before the members below are built, so the lambda must not run
    // during construction. It runs once a worker that was given these steps is started.
    DslQuestionSteps() : ScriptedSteps([this](Worker& w) { return askDslQuestion(w); }) {}
    // Written on the worker's thread and read on the test's, hence atomic. It stays false when the
    // question is cancelled, and TearDown uses it to tell whether a worker may still be waiting
    // for an answer.
    std::atomic<bool> answered{false};
    // Plain values without a lock: the worker writes them, and the test reads them only after it
    // has seen ended_ turn true.
    mac::Value dns, vpi;

private:
    // Returns kVAErrorCancelled whether or not the question was answered, so the return value says
    // nothing about the outcome. Look at answered for that.
    VazavevAduroroErrorCode askDslQuestion(Worker& w) {
        initListOfRegions(w);
        w.setBoolThreadValue(true, WorkerKey::kFirstTime);
        // The worker's thread waits here while the test clicks its way through the region,
        // provider, line, type and address pages.
        const bool taken = w.ask(kHSCNeedDSLSettings);
        for (auto [key, into] :
             {std::pair{WorkerKey::kDslSettingsDNS, &dns}, std::pair{WorkerKey::kDslSettingsVpi, &vpi}}) {
            // The pointer form of any_cast gives null for a missing key or another type. The
            // member then keeps its default value, and the test's comparison fails instead of an
            // exception leaving the worker's thread.
            const std::any value = w.threadObjectForKey(key);
            if (const auto* v = std::any_cast<mac::Value>(&value))
                *into = *v;
        }
        // Stored after both values have been copied, so a reader that sees true also finds dns and
        // vpi filled in.
        answered = taken;
        return kVAErrorCancelled;
    }
};

constexpr const char* kInstructions = "HotspotInstructionsPageStateIdentifier";

// Gives the controller all it needs for these pages: frame and content files, button bindings,
// session models and the page states. The fixture must set host and rightToLeft before it creates
// the controller, because registeredStates and bindings read them when called.
class DslScreenDelegate : public wizard::WizardDelegate {
public:
    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override { return HSResourceLoader::resourceLoader(); }
    std::optional<std::string> zinqFrameFile() override {
        // This is the frame markup that SetUp writes into the resources folder under the same
        // name, so the two names must stay equal.
        return resourceLoader()->urlForResource("TestWizardFrame", "zinq");
    }
    std::optional<std::string> zinqContentFile() override {
        // The loader looks this up for its current language, so the same name leads to the
        // English, German or Hebrew file depending on the lcid set in SetUp.
        return resourceLoader()->urlForResource("VazavevAduroro", "zinq");
    }
    // The buttons bound as the set-up wizard binds them: the pages' "NextButtonEnabled" and "BackButtonEnabled".
    std::optional<bool> shouldInstallButtonBindings() override { return true; }
    // Prefix and suffix together make a binding's name: "NextButton" with "Visible" gives
    // "NextButtonVisible", which must match the key in bindings().
    std::optional<std::string> bindingPrefixForNextButton() override { return std::string("NextButton"); }
    std::optional<std::string> bindingPrefixForBackButton() override { return std::string("BackButton"); }
    std::optional<bool> buttonsUseEnabledBinding() override { return true; }
    std::optional<std::string> bindingSuffixForVisible() override { return std::string("Visible"); }
    std::optional<std::string> bindingSuffixForEnabled() override { return std::string("Enabled"); }
    std::shared_ptr<wizard::Bindings> bindings() override {
        // A fresh table for each call, so values changed in one wizard do not reach the next. The
        // direction is taken from rightToLeft at the moment of the call.
        auto table = std::make_shared<wizard::Bindings>();
        table->setValuesForBindings({{"NextButtonVisible", "true"},
                                     {"BackButtonVisible", "true"},
                                     {"NextButtonText", "Next"},
                                     {"BackButtonText", "Back"},
                                     {"CancelButtonText", "Cancel"},
                                     {"layout_direction", rightToLeft ? "RightToLeft" : "LeftToRight"}});
        return table;
    }
    // The reversible and the persistent model come from the same file; the entity names below pick
    // the part that each one uses.
    std::optional<mac::ObjectModel> reversibleObjectModel() override { return model(); }
    std::optional<mac::ObjectModel> persistentObjectModel() override { return model(); }
    std::optional<std::string> reversibleObjectEntityName() override { return std::string("Reversible"); }
    std::optional<std::string> persistentObjectEntityName() override { return std::string("Persistent"); }
    std::optional<StateMap> registeredStates() override {
        StateMap map;
        // Each page gets its host before it is registered, and its own identifier is the key. Two
        // pages with one identifier would leave just the later one in the map.
        auto add = [&](std::shared_ptr<SetupWizardState> page) {
            page->setHost(host);
            map[page->stateIdentifier()] = page;
        };
        add(std::make_shared<ModemRouterChoicePageState>("ModemRouterChoicePageStateIdentifier",
                                                         "ModemRouterChoicePage"));
        // The instructions page stands for the connecting page: the question arrives while it shows.
        add(std::make_shared<SetupWizardState>(kInstructions, std::string("HotspotInstructionsPage")));
        add(std::make_shared<DSLRegionPageState>("DSLRegionPageStateIdentifier", "DSLRegionPage"));
        add(std::make_shared<DSLISPListPageState>("DSLISPListPageStateIdentifier", "DSLISPListPage"));
        add(std::make_shared<DSLSettingsPageState>("DSLSettingsPageStateIdentifier", "DSLSettingsPage"));
        add(std::make_shared<DSLTypePageState>("DSLTypePageStateIdentifier", "DSLTypePage"));
        add(std::make_shared<DSLStaticSettingsPageState>("DSLStaticSettingsPageStateIdentifier",
                                                         "DSLStaticSettingsPage"));
        return map;
    }
    // Must be the identifier of a page added in registeredStates.
    std::optional<std::string> initialStateIdentifier() override {
        return std::string("ModemRouterChoicePageStateIdentifier");
    }

    std::shared_ptr<HSWizardHost> host;
    bool rightToLeft = false;

private:
    // Reads the model file again on each call. If the file yields no plist, the result is nullopt.
    static std::optional<mac::ObjectModel> model() {
        std::string error;
        const auto plist = mac::readPlistFile(apptest::resourcesFolder() / "session.mom", &error);
        return plist ? mac::ObjectModel::fromPlist(*plist, &error) : std::nullopt;
    }
};

// Reads in binary mode because pictures pass through here as well as markup. A file that cannot be
// opened gives an empty string, so its copy in the resources folder would be empty too.
std::string builtFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The fixture of both tests. SetUp prepares resources, backend and controller but shows nothing;
// the window's peer appears once a test loads the wizard. The robot then drives that window on the
// test's thread while the worker, started by startWorker, waits on its own. TearDown ends the
// worker before it takes the window and controller apart.
class DslPagesScreenTest : public apptest::AppTest {
protected:
    void SetUp() override {
        // A fatal failure here skips the test's body but not TearDown, which then finds worker_,
        // peer_ and controller_ still null.
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        const std::string resources = mac::Bundle::main()->resourcePath();
        root_.writeFile(resources + "/TestWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
        const std::filesystem::path built(RS_BINARY_DIR);
        // All three languages are written whichever one is under test; setLcid below decides which
        // is used.
        for (const char* lcid : {"1033", "1031", "1037"})
            root_.writeFile(resources + "/lcid/" + lcid + "/VazavevAduroro.zinq",
                            builtFile(built / "resources/lcid" / lcid / "VazavevAduroro.zinq"));
        // The pictures go straight into the resources folder under their bare file names.
        for (const auto& picture : std::filesystem::directory_iterator(built / "resources/pictures"))
            root_.writeFile(resources + "/" + picture.path().filename().string(), builtFile(picture.path()));
        // The receiver and the worker object are shared by the whole process. They are cleared
        // here and again in TearDown, so that an earlier test's state cannot leak into this one.
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        ZinqInitialize();
        driver_ = std::make_unique<macgtk::GLibLoopDriver>(mac::MainLoop::main());
        delegate_ = std::make_shared<DslScreenDelegate>();
        // 1037 is Hebrew, the one right-to-left language among those tested. The flag has to be
        // set before the controller asks the delegate for its bindings.
        delegate_->rightToLeft = lcid_ == 1037;
        HSResourceLoader::resourceLoader()->setLcid(lcid_);
        // The controller's session for the pages; nothing else is asked on these pages.
        auto host = std::make_shared<apptest::SetupPageHost>();
        // The order matters: the host must be in the delegate before the controller is created,
        // since the pages get it in registeredStates, while the host's session can only be filled
        // in afterwards because the controller owns that data. The session is a bare pointer and
        // must not be used after controller_ is reset.
        delegate_->host = host;
        controller_ = wizard::WizardController::createWithDelegate(delegate_);
        host->session = controller_->sessionData().get();
        // Until the wizard shows its window there is no peer_, so the helpers below and the
        // robot's canvas function check it for null.
        controller_->setWindowShownObserver([this](wizard::TeskWizard& shown) {
            peer_ = std::make_unique<macgtk::GtkWindowPeer>(shown.window());
            peer_->show();
        });
    }
    void TearDown() override {
        // A test that stopped halfway leaves the worker waiting in its question. Cancelling
        // releases it, without which the wait below would run to its limit.
        if (worker_ && !steps_->answered.load())
            worker_->signalCANCEL();
        // The thread's end handler writes to ended_ through this fixture, so the fixture has to
        // outlive the worker's run.
        if (worker_)
            robot.waitFor([this] { return ended_.load(); }, 120000);
        // Detached before the controller goes, so that a late notification finds no delegate.
        NotificationReceiver::globalReceiver().setDelegate(nullptr);
        // The peer was built on the controller's window and therefore goes first.
        peer_.reset();
        controller_.reset();
        driver_.reset();
        ZinqTerminate();
        mac::Backend::setCurrent(nullptr);
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        // The loader is shared between tests; without this a German or Hebrew run would leave its
        // language to the next test.
        HSResourceLoader::resourceLoader()->setLcid(1033);
    }

    // Waits for two paints of the window after now (the layout of a page change comes first), then keeps a
    // screenshot.
    bool painted() {
        for (int i = 0; i < 2; ++i) {
            // The count is taken afresh for each pass, so the second pass needs a paint later than
            // the one that ended the first.
            const int before = peer_ ? peer_->frames() : 0;
            // A window with nothing new to show might not paint at all, and the frame count would
            // never rise.
            if (peer_)
                gtk_widget_queue_draw(peer_->canvas());
            if (!robot.waitFor([&] { return peer_ && peer_->frames() > before; }))
                return false;
        }
        return true;
    }
    // Clicks a check box's or radio button's box (the left end of the element) through XTest.
    bool clickBox(const std::string& elementId) {
        if (!robot.waitForShown(elementId))
            return false;
        const std::optional<GdkRectangle> frame = robot.frameOnCanvas(elementId);
        if (!frame)
            return false;
        // Seven pixels in from the left edge and halfway down: an element at x 40, y 100 with
        // height 20 is clicked at 47, 110.
        macgtk::test::clickAt(peer_->canvas(), frame->x + 7, frame->y + frame->height / 2);
        return true;
    }
    // Types an address's four parts of three digits: a click into the first box, then each box takes the
    // focus on its own once the one before holds three digits.
    bool typeAddress(const std::string& row, const std::vector<std::string>& parts) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Boxes are numbered from one: row "IP" with i = 0 gives "DSLStaticSettingsIPByte1".
            const std::string id = "DSLStaticSettings" + row + "Byte" + std::to_string(i + 1);
            if (i == 0 && !robot.click(id))
                return false;
            // Only the first box is clicked. Waiting for the focus before typing keeps digits out
            // of the previous box, and makes the helper fail if the page does not hand the focus
            // on. A part shorter than three digits, such as "10", would therefore stall the next
            // round unless it is the last.
            if (!robot.waitFor([&] { return robot.find(id)->isFocused(); }))
                return false;
            robot.type(parts[i]);
            if (!robot.waitFor([&] { return robot.find(id)->stringValueForProperty("Text") == parts[i]; }))
                return false;
        }
        return true;
    }
    bool shot(const std::string& name) { return painted() && robot.screenshot(name).has_value(); }
    // Gives an empty string while there is no current page, so a wait that compares identifiers
    // simply goes on.
    std::string currentId() {
        auto page = controller_->currentState();
        return page ? page->stateIdentifier() : std::string();
    }
    bool reach(const std::string& identifier, const std::string& pane) {
        // The controller's state, the pane on screen and the paint are waited for in turn, since a
        // page can be current before its pane can be clicked.
        return robot.waitFor([&] { return currentId() == identifier; }) && robot.waitForShown(pane) && painted();
    }
    void startWorker() {
        auto page = std::dynamic_pointer_cast<SetupWizardState>(controller_->currentState());
        // On failure this leaves only startWorker, not the calling test, and worker_ stays null.
        ASSERT_TRUE(page);
        page->setPersistentValue(mac::Value(true), kUserClickedNextOnFirstPageKey);
        worker_ = VazavevAduroroThreadObject::globalObject();
        worker_->setResourceLoader(HSResourceLoader::resourceLoader());
        worker_->setSteps(steps_);
        // Set before the thread starts, so that even a very short run cannot end unnoticed.
        worker_->setThreadEndHandler([this] { ended_ = true; });
        worker_->startThread();
    }

    // The language the pages are shown in.
    int lcid_ = 1033;
    std::unique_ptr<macgtk::GLibLoopDriver> driver_;
    std::shared_ptr<DslScreenDelegate> delegate_;
    std::shared_ptr<wizard::WizardController> controller_;
    std::unique_ptr<macgtk::GtkWindowPeer> peer_;
    // The fixture keeps its own share of the steps, so the values read by the worker are still
    // there after its thread has ended.
    std::shared_ptr<DslQuestionSteps> steps_ = std::make_shared<DslQuestionSteps>();
    std::shared_ptr<VazavevAduroroThreadObject> worker_;
    std::atomic<bool> ended_{false};
    // Both functions look up the current objects on each call, because the robot is built before
    // the controller and the peer exist. They give null before the window is shown and after
    // TearDown.
    testsupport::GuiRobot robot{[this] {
                                    return controller_ && controller_->teskWizard()
                                               ? controller_->teskWizard()->rootElement()
                                               : nullptr;
                                },
                                [this] { return peer_ ? peer_->canvas() : nullptr; }};
};

TEST_F(DslPagesScreenTest, theDslQuestionAnsweredPageByPageByClicksAndKeys) {
    // Queued on the main loop instead of being called directly; the loading happens while reach
    // waits.
    mac::MainLoop::main().perform([this] { controller_->loadMainWizardUI(); }, false);
    ASSERT_TRUE(reach("ModemRouterChoicePageStateIdentifier", "ModemRouterChoicePage")) << robot.lastProblem();
    ASSERT_TRUE(clickBox("ModemRouterChoiceRouter")) << robot.lastProblem();
    // The click travels through the X server and is handled later, so the selection is confirmed
    // before Next is pressed.
    ASSERT_TRUE(
        robot.waitFor([this] { return robot.find("ModemRouterChoiceRouter")->boolValueForProperty("Selected"); }));
    EXPECT_TRUE(shot("dsl-modem-router-choice.png"));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return currentId() == kInstructions; }));
    EXPECT_EQ(controller_->globalBindings()->valueForBinding("RouterType").value_or(""), "DSLRouterRJ45");

    startWorker();
    ASSERT_TRUE(reach("DSLRegionPageStateIdentifier", "DslRegionsListBox")) << robot.lastProblem();
    // The list starts at the top: Argentina is the first row; a double click acts as Next.
    ASSERT_TRUE(robot.waitFor([this] { return robot.find("DslRegionsListBox")->childCount() == 61; }));
    EXPECT_TRUE(shot("dsl-region.png"));
    auto firstRow = robot.find("DslRegionsListBox")->childAtIndex(0);
    // The robot finds elements by Id, so the row is given one here. The value comes first and the
    // property's name second.
    firstRow->setValueForProperty(std::string("FirstRegionRow"), "Id");
    ASSERT_TRUE(robot.doubleClick("FirstRegionRow")) << robot.lastProblem();
    ASSERT_TRUE(reach("DSLISPListPageStateIdentifier", "DslIspsListBox")) << robot.lastProblem();
    EXPECT_TRUE(shot("dsl-provider-list.png"));
    EXPECT_GT(robot.find("DslIspsListBox")->childCount(), 0);

    // Not listed: the region's usual line fills the line page.
    ASSERT_TRUE(clickBox("DslIspsCheckbox")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return robot.find("DslIspsCheckbox")->boolValueForProperty("Checked"); }));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(reach("DSLSettingsPageStateIdentifier", "DSLSettingsVPIEditBox")) << robot.lastProblem();
    EXPECT_FALSE(robot.find("DSLSettingsVPIEditBox")->stringValueForProperty("Text").empty());
    // Letters never reach the box.
    ASSERT_TRUE(robot.typeInto("DSLSettingsVCIEditBox", "x4")) << robot.lastProblem();
    auto vci = [this] { return robot.find("DSLSettingsVCIEditBox")->stringValueForProperty("Text"); };
    // Keys are handled in order, so once the 4 has arrived the x has been dealt with too. Only
    // then does its absence mean anything.
    EXPECT_TRUE(robot.waitFor([&] { return vci().find('4') != std::string::npos; })) << vci();
    EXPECT_EQ(vci().find('x'), std::string::npos) << vci();
    EXPECT_TRUE(shot("dsl-line-settings.png"));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();

    ASSERT_TRUE(reach("DSLTypePageStateIdentifier", "DSLTypeIPoARadioButton")) << robot.lastProblem();
    ASSERT_TRUE(clickBox("DSLTypeIPoARadioButton")) << robot.lastProblem();
    ASSERT_TRUE(
        robot.waitFor([this] { return robot.find("DSLTypeIPoARadioButton")->boolValueForProperty("Selected"); }));
    EXPECT_TRUE(shot("dsl-type.png"));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();

    // The addresses typed in one go: the focus moves on after each third digit.
    ASSERT_TRUE(reach("DSLStaticSettingsPageStateIdentifier", "DSLStaticSettingsIPByte1")) << robot.lastProblem();
    // Short numbers are padded with zeros, "001" for 1, because the focus moves on only after a
    // third digit.
    ASSERT_TRUE(typeAddress("IP", {"192", "168", "001", "010"})) << robot.lastProblem();
    ASSERT_TRUE(typeAddress("Subnet", {"255", "255", "255", "000"})) << robot.lastProblem();
    ASSERT_TRUE(typeAddress("Gateway", {"192", "168", "001", "001"})) << robot.lastProblem();
    ASSERT_TRUE(typeAddress("DNS", {"127", "000", "000", "001"})) << robot.lastProblem();
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    // A loopback DNS server is refused with its message.
    ASSERT_TRUE(robot.waitFor(
        [this] { return controller_->currentState()->bindings()->valueForBinding("StaticDNSIPInvalid") == "true"; }));
    EXPECT_TRUE(shot("dsl-fixed-addresses-dns-refused.png"));
    // The refusal must also keep the answer back: the worker is still waiting at this point.
    EXPECT_FALSE(steps_->answered.load());
    ASSERT_TRUE(robot.click("DSLStaticSettingsDNSByte1")) << robot.lastProblem();
    // The click may put the caret anywhere in "127". End followed by three BackSpaces empties the
    // box from any position, and the two digits typed next leave the focus in it.
    robot.key(0xff57); // End
    for (int i = 0; i < 3; ++i)
        robot.key(0xff08); // BackSpace
    robot.type("10");
    ASSERT_TRUE(robot.waitFor([this] {
        return robot.find("DSLStaticSettingsDNSByte1")->stringValueForProperty("Text") == "10";
    })) << robot.find("DSLStaticSettingsDNSByte1")->stringValueForProperty("Text");
    EXPECT_TRUE(shot("dsl-fixed-addresses.png"));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    // Besides ending the flow, this wait is what makes dns and vpi ready to read.
    ASSERT_TRUE(robot.waitFor([this] { return ended_.load(); }, 120000));
    EXPECT_TRUE(steps_->answered.load());
    // The address's first part sits in the lowest byte: 0x0A is 10, then 00, 00 and 01 in the
    // highest, which makes 16777226 in decimal.
    EXPECT_EQ(steps_->dns, mac::Value(0x0100000ALL)); // 10.0.0.1
    // The test never types into the VPI box, so this is the value the page filled in for the first
    // region, carried through to the worker.
    EXPECT_EQ(steps_->vpi, mac::Value(8));
}

// The line page's fields stand in one column in each language: the VPI and VCI boxes and the multiplexing drop-down
// start at one edge (the left, the right in Hebrew), however wide the language's labels are. Kept as
// dsl-line-settings-column-<lcid>.png.
class DslLineColumnTest : public DslPagesScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Must come before the base's SetUp, which reads lcid_ for both the loader's language and
        // the layout direction.
        lcid_ = GetParam();
        DslPagesScreenTest::SetUp();
    }
};

TEST_P(DslLineColumnTest, theLinePagesFieldsStandInOneColumn) {
    mac::MainLoop::main().perform([this] { controller_->loadMainWizardUI(); }, false);
    ASSERT_TRUE(reach("ModemRouterChoicePageStateIdentifier", "ModemRouterChoicePage")) << robot.lastProblem();
    ASSERT_TRUE(clickBox("ModemRouterChoiceRouter")) << robot.lastProblem();
    ASSERT_TRUE(
        robot.waitFor([this] { return robot.find("ModemRouterChoiceRouter")->boolValueForProperty("Selected"); }));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return currentId() == kInstructions; }));
    startWorker();
    ASSERT_TRUE(reach("DSLRegionPageStateIdentifier", "DslRegionsListBox")) << robot.lastProblem();
    // Any filled list will do here, as only the first row is used; the exact count is checked in
    // the test above.
    ASSERT_TRUE(robot.waitFor([this] { return robot.find("DslRegionsListBox")->childCount() > 0; }));
    robot.find("DslRegionsListBox")->childAtIndex(0)->setValueForProperty(std::string("FirstRegionRow"), "Id");
    ASSERT_TRUE(robot.doubleClick("FirstRegionRow")) << robot.lastProblem();
    ASSERT_TRUE(reach("DSLISPListPageStateIdentifier", "DslIspsListBox")) << robot.lastProblem();
    ASSERT_TRUE(clickBox("DslIspsCheckbox")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return robot.find("DslIspsCheckbox")->boolValueForProperty("Checked"); }));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(reach("DSLSettingsPageStateIdentifier", "DSLSettingsMUXDropDown")) << robot.lastProblem();
    EXPECT_TRUE(shot("dsl-line-settings-column-" + std::to_string(lcid_) + ".png"));

    // Where each field starts: its left edge, or its right edge on a right-to-left page.
    const bool rightToLeft = lcid_ == 1037;
    std::vector<std::pair<std::string, int>> starts;
    for (const char* field : {"DSLSettingsVPIEditBox", "DSLSettingsVCIEditBox", "DSLSettingsMUXDropDown"}) {
        const std::optional<GdkRectangle> frame = robot.frameOnCanvas(field);
        ASSERT_TRUE(frame) << field;
        // A field at x 200 with width 60 starts at 200 on a left-to-right page and at 260 on a
        // right-to-left one.
        starts.emplace_back(field, rightToLeft ? frame->x + frame->width : frame->x);
    }
    // The VPI box was added first and is the reference, with no tolerance: a field at 212 against
    // 200 fails and reports 12 pixels. A negative number means the field starts further left.
    for (const auto& [field, start] : starts)
        EXPECT_EQ(start, starts.front().second)
            << field << " starts " << start - starts.front().second << " pixels from the VPI box";
}

// Windows language numbers for English, German and Hebrew. The number becomes the end of each
// test's name, as in "/1031". A new language also needs its content file copied in SetUp.
INSTANTIATE_TEST_SUITE_P(Languages, DslLineColumnTest, ::testing::Values(1033, 1031, 1037),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
