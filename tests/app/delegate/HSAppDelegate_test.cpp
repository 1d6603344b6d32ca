// The application delegate: argument rewriting and the log level before start, the start-up with its
// licence gate, the menus' titles, the deferred quit and the tear-down.

#include "appshell/AppTestSupport.h"

#include "app/bindings/SetupBindings.h"
#include "app/delegate/HSAppDelegate.h"
#include "engine/UsageMetrics.h"
#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/LicenceAgreement.h"
#include "support/HelperFixture.h"

namespace {

TEST(ArgumentRewriting, slashOptionsBecomeDashOptions) {
    struct Case {
        std::vector<std::string> in, out;
    };
    // A known option gets a dash whether it came with a slash or bare, and "/xmlx" shows that the
    // whole word must match. After mode, a follower that starts with a dash has that dash replaced
    // by its second character: "-x" becomes "xx", while a lone "-" has no second character and
    // stays. After xml the follower is left as it is.
    const Case cases[] = {
        {{"Setup", "/mode", "-x"}, {"Setup", "-mode", "xx"}},
        {{"Setup", "/xml", "/tmp/settings.xml"}, {"Setup", "-xml", "/tmp/settings.xml"}},
        {{"Setup", "mode", "-"}, {"Setup", "-mode", "-"}},
        {{"Setup", "/mode"}, {"Setup", "-mode"}},
        {{"/xml", "-xml", "/xmlx"}, {"-xml", "-xml", "/xmlx"}},
        // The rewritten follower is examined in its own turn.
        {{"mode", "-mode", "-y"}, {"-mode", "mmode", "-y"}},
    };
    for (const auto& c : cases) {
        // The rewriting is done in place and the table is const, so each case works on a copy.
        auto arguments = c.in;
        HSAppDelegate::rewriteArguments(arguments);
        EXPECT_EQ(arguments, c.out);
    }
}

// The comparison is case-sensitive: "Verbose" falls back to the error level just as an unknown
// word or a missing one does.
TEST(LogLevel, comesFromTheExactTraceWord) {
    const std::pair<std::optional<std::string>, int> cases[] = {
        {"off", kTeskLogGlobal}, {"error", kTeskLogError},      {"warning", kTeskLogWarning},
        {"info", kTeskLogInfo},  {"verbose", kTeskLogVerbose},  {"Verbose", kTeskLogError},
        {"loud", kTeskLogError}, {std::nullopt, kTeskLogError},
    };
    for (const auto& [trace, level] : cases) {
        SCOPED_TRACE(trace.value_or("(none)"));
        EXPECT_EQ(HSAppDelegate::logLevelForTrace(trace), level);
    }
}

// Stands in for the wizard's controller. It writes into the same list as the licence window, so
// one vector shows the order of calls across both. The list is held by reference and must outlive
// this object.
class RecordingController : public HSShellWizardController {
public:
    explicit RecordingController(std::vector<std::string>& events) : events_(events) {}
    void loadMainWizardUI() override { events_.push_back("loadMainWizardUI"); }
    void loadLocalizedResources() override { events_.push_back("loadLocalizedResources"); }
    mac::TerminateReply applicationShouldTerminate() override { return reply; }
    std::shared_ptr<wizard::Bindings> globalBindings() override { return global; }

    // The answer to the quit question; a test sets Cancel to play a page that refuses.
    mac::TerminateReply reply = mac::TerminateReply::Now;
    // Kept here so that a test can read what start-up put into the global bindings, such as
    // RouterType.
    std::shared_ptr<wizard::Bindings> global = wizard::Bindings::bindings();

private:
    std::vector<std::string>& events_;
};

class RecordingLicenceWindow : public HSLicenceWindow {
public:
    explicit RecordingLicenceWindow(std::vector<std::string>& events) : events_(events) {}
    void setRootBinding(const std::string& value, const std::string& name) override {
        events_.push_back("bind " + name + "=" + value);
    }
    // Records the language and the flag in one text: 1033 with false gives "languages 1033 open".
    void initLanguageDropDownWithLcid(int lcid, bool exists) override {
        events_.push_back("languages " + std::to_string(lcid) + (exists ? " kept" : " open"));
    }
    void showWindowCentered() override { events_.push_back("showLicence"); }
    void invalidate() override { events_.push_back("closeLicence"); }

private:
    std::vector<std::string>& events_;
};

// Starting up validates the privileged helper: the cases share one installed helper.
class HSAppDelegateTest : public simhelper::SharedHelperFixture {
protected:
    HSAppDelegateTest() : SharedHelperFixture(apptest::worldWith()) {}
    // The main loop, the application, the preferences and the resource loader are shared by the
    // whole process, so they are reset before a new delegate is made; otherwise a case would see
    // what the one before it left.
    void SetUp() override {
        SharedHelperFixture::SetUp();
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::Application::shared().reset();
        HSStoredPreferences::resetSharedPreferences();
        HSResourceLoader::resetSharedLoader();
        log_ = std::make_unique<testsupport::AppLog>();
        // The delegate is given two factories instead of real windows. The first also keeps the
        // controller in the fixture, so a test can read its bindings or change its reply after the
        // launch.
        delegate = std::make_shared<HSAppDelegate>(
            [this](const auto&) { return controller = std::make_shared<RecordingController>(events); },
            [this](const std::string&, const std::string&, const auto&) -> std::shared_ptr<HSLicenceWindow> {
                // A null window is how the factory reports failure; the delegate has to cope with
                // it.
                if (!windowsCanBeMade)
                    return nullptr;
                return std::make_shared<RecordingLicenceWindow>(events);
            });
        mac::Application::shared().setDelegate(delegate);
        mac::Application::shared().setMainMenu(HSAppDelegate::makeMainMenu());
        // The window's markup comes with the wizard's hosts; the stand-in window needs only the files.
        for (const char* markup : {"TeskDialogFrame.zinq", "Eula.zinq"})
            root_.writeFile(mac::Bundle::main()->resourcePath() + "/" + markup, "<Panel/>");
    }
    // The application was handed the delegate, so it is reset before the fixture lets go of it.
    // The base is torn down last, as it was set up first.
    void TearDown() override {
        mac::Application::shared().reset();
        delegate.reset();
        HSResourceLoader::resetSharedLoader();
        HSStoredPreferences::resetSharedPreferences();
        mac::MainLoop::main().reset();
        SharedHelperFixture::TearDown();
    }
    // The helper belongs to the whole suite, so it is ended once after the last case and not in
    // TearDown.
    static void TearDownTestSuite() { simhelper::SharedHelper::end(); }

    // Draining runs the work that start-up left on the main loop, so a test can check the outcome
    // straight away. Anything that start-up reads, such as the licence hash, must be in place
    // before this call.
    void launch() {
        delegate->applicationDidFinishLaunching();
        mac::MainLoop::main().drain();
    }
    // The index must name an item that has a submenu, as neither is checked. Items without a title
    // come out as empty text, hence the empty entries in the expected lists.
    std::vector<std::string> titles(std::size_t menu) {
        std::vector<std::string> out;
        for (const auto& item : mac::Application::shared().mainMenu()->itemAtIndex(menu)->submenu()->items())
            out.push_back(item->title());
        return out;
    }

    // Declared before the controller and the delegate, so it is destroyed after them; the
    // recorders hold references to it.
    std::vector<std::string> events;
    std::shared_ptr<RecordingController> controller;
    std::shared_ptr<HSAppDelegate> delegate;
    std::unique_ptr<testsupport::AppLog> log_;
    bool windowsCanBeMade = true;
};

TEST_F(HSAppDelegateTest, anAcceptedLicenceStartsTheWizardAtOnce) {
    StoreEulaHash();
    launch();
    EXPECT_FALSE(delegate->needWaitForAcceptEULA());
    // The whole list is compared, which also proves that no licence window was bound, filled or
    // shown.
    EXPECT_EQ(events, std::vector<std::string>{"loadMainWizardUI"});
    EXPECT_EQ(controller->global->valueForBinding("RouterType"), "Router");
    EXPECT_TRUE(mac::Application::shared().isFrontProcess());
    EXPECT_EQ(titles(0),
              (std::vector<std::string>{"About " + mac::Application::shared().processName(), "",
                                        "Hide " + mac::Application::shared().processName(), "Hide Others", "Show All",
                                        "", "Quit " + mac::Application::shared().processName()}));
    EXPECT_EQ(titles(1), (std::vector<std::string>{"Undo", "Cut", "Copy", "Paste", "Delete", "", "Select All"}));
}

// The set-up key's model name is UTF-8 text: a letter beyond ASCII reaches the start metrics and the
// bindings as it stands in the key, and the model's tables still know the model by its code.
TEST_F(HSAppDelegateTest, aModelNameBeyondAsciiReachesTheMetricsAndTheBindingsWhole) {
    const std::string settingsPath = HSSettings::settingsFilePathForSiblingSettings();
    root_.writeFile(settingsPath, "<Settings ModelName=\"Rq260-\xc3\xa9\"/>");
    // The shared settings may have been read already; dropping them makes the next use read the
    // file just written.
    HSSettings::resetSharedSettings();
    StoreEulaHash();
    launch();
    std::wstring metric;
    EXPECT_TRUE(GetMetricValueText(kMetricsAppRouterSetup, kMetricKeyModelName, &metric));
    // The bytes C3 A9 are one letter in UTF-8, so the eight bytes of the name must become seven
    // wide characters. Widening byte by byte would give eight.
    EXPECT_EQ(metric, L"Rq260-\u00e9");

    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(bindings.valueForBinding("ModelName"), "Rq260-\xc3\xa9");
    EXPECT_EQ(bindings.valueForBinding("HotspotIDRevision"), "rq260");
    EXPECT_EQ(bindings.valueForBinding("PowerSwitchType"), "Rocker");
    EXPECT_EQ(bindings.valueForBinding("HasExternalAntennas"), "true");

    // The cases share one world: the next starts without a set-up key again.
    std::filesystem::remove(root_.host(settingsPath));
    HSSettings::resetSharedSettings();
}

TEST_F(HSAppDelegateTest, theLicenceWindowWaitsForItsAnswer) {
    launch();
    EXPECT_TRUE(delegate->needWaitForAcceptEULA());
    EXPECT_EQ(events, (std::vector<std::string>{"loadLocalizedResources", "languages 1033 open", "showLicence"}));
    events.clear();
    auto& center = mac::NotificationCenter::defaultCenter();
    // These numbers are Windows language identifiers: 1031 is German and 1037 is Hebrew. The menus
    // must follow each change while the licence is still waiting for its answer.
    center.post(kLanguageChangedNotification, 1031);
    EXPECT_EQ(titles(1).front(), "Widerrufen");
    center.post(kLanguageChangedNotification, 1037);
    EXPECT_EQ(titles(1).front(), "בטל פעולה");
    center.post(kPersistLanguageNotification, 1037);
    center.post(kEULAFinishedViewingNotification, true);
    // Only the last event is compared, since the wizard must come after whatever else the answer
    // sets off.
    EXPECT_EQ(events.back(), "loadMainWizardUI");
    EXPECT_TRUE(IsEulaHashCurrent());
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->getLanguagePreference(), 1037);
    EXPECT_FALSE(delegate->eulaWizard());
    // The answer is heard once.
    events.clear();
    center.post(kEULAFinishedViewingNotification, true);
    EXPECT_TRUE(events.empty());
}

TEST_F(HSAppDelegateTest, cancellingTheLicenceQuits) {
    launch();
    mac::NotificationCenter::defaultCenter().post(kEULAFinishedViewingNotification, false);
    // Both run loop modes are drained, so quit work queued for either of them gets done before the
    // checks.
    mac::MainLoop::main().drain();
    mac::MainLoop::main().drain(mac::kModalPanelRunLoopMode);
    EXPECT_TRUE(mac::Application::shared().hasTerminated());
    // Declining is the user's choice and ends with status 0, unlike the window that cannot be
    // made, which ends with 1.
    EXPECT_EQ(mac::Application::shared().exitStatus(), 0);
    EXPECT_NE(log_->text().find("EULA not accepted"), std::string::npos);
    EXPECT_FALSE(IsEulaHashCurrent());
}

TEST_F(HSAppDelegateTest, aLicenceWindowThatCannotBeMadeEndsWithAnAlertAndAFailure) {
    // Must be set before the launch, because the window is asked for during start-up.
    windowsCanBeMade = false;
    launch();
    EXPECT_TRUE(mac::Application::shared().hasTerminated());
    EXPECT_EQ(mac::Application::shared().exitStatus(), 1);
    ASSERT_EQ(mac::Journal::entries("AlertPanel").size(), 1u);
    EXPECT_EQ(mac::Journal::entries("AlertPanel").front()["Title"].asString(), "The licence agreement cannot be shown");
    EXPECT_NE(log_->text().find("The licence window could not be created"), std::string::npos);
    // Counts this one event instead of expecting an empty list, as start-up may record other steps
    // before the window fails. What matters is that the wizard does not start without an accepted
    // licence.
    EXPECT_EQ(std::count(events.begin(), events.end(), "loadMainWizardUI"), 0);
}

TEST_F(HSAppDelegateTest, quittingHidesFirstThenTearsDownInOrder) {
    StoreEulaHash();
    launch();
    // The shipped switches log at Info; the order shows in the Verbose lines.
    TeskLogSetLevel(kTeskLogVerbose);
    auto& application = mac::Application::shared();
    application.terminate();
    // Checked before the loop turns: at this point the application is hidden and terminating but
    // has not ended. The drain below lets the delayed reply through.
    EXPECT_TRUE(application.isHidden());
    EXPECT_TRUE(application.isTerminating());
    EXPECT_EQ(mac::Journal::entries("ApplicationHide").size(), 1u);
    mac::MainLoop::main().drain();
    EXPECT_TRUE(application.hasTerminated());
    const std::string log = log_->text();
    const std::vector<std::string> order = {
        "applicationShouldTerminate -- delaying terminate until \"later\"", "applicationDidHide",
        "replyToApplicationShouldTerminate:", "applicationWillTerminate", "finished cleanup from terminate"};
    // Each search starts where the previous line was found, so the lines must appear in this
    // order, though others may stand between them.
    std::size_t at = 0;
    for (const auto& line : order) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(HSAppDelegateTest, aPageThatRefusesKeepsTheApplicationAndAHiddenOneQuitsAtOnce) {
    StoreEulaHash();
    launch();
    auto& application = mac::Application::shared();
    controller->reply = mac::TerminateReply::Cancel;
    application.terminate();
    EXPECT_FALSE(application.isHidden());
    EXPECT_FALSE(application.hasTerminated());
    controller->reply = mac::TerminateReply::Now;
    // Hidden beforehand, the application has no hiding to wait for, so terminate ends it without a
    // drain.
    application.hide();
    application.terminate();
    EXPECT_TRUE(application.hasTerminated());
}

TEST_F(HSAppDelegateTest, aMenuOfAnotherLengthKeepsItsTitlesAndSoDoTheNext) {
    auto mainMenu = HSAppDelegate::makeMainMenu();
    auto first = mainMenu->itemAtIndex(0)->submenu();
    auto shorter = std::make_shared<mac::Menu>("Setup");
    // Takes all items but the last, six of the seven. Adding 1 to the index instead of subtracting
    // 1 from the unsigned count keeps the loop right for an empty menu too, where the subtraction
    // would wrap round.
    for (std::size_t i = 0; i + 1 < first->numberOfItems(); ++i)
        shorter->addItem(first->itemAtIndex(i));
    mainMenu->itemAtIndex(0)->setSubmenu(shorter);
    mac::Application::shared().setMainMenu(mainMenu);
    StoreEulaHash();
    launch();
    // The bare "About" is the title from makeMainMenu; a retitled item would carry the process
    // name after it, as in the accepted licence's test.
    EXPECT_EQ(titles(0).front(), "About");
    EXPECT_EQ(titles(1).front(), "Undo");
}

} // namespace
