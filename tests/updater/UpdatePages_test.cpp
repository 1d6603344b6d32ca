// The updater's pages and wizard delegate without their screens: the licence prompt passed over or
// answered, the installation, the launch of the installed tool or the failure state, the delegate's
// answers and the bindings; and a whole update, from the package the pre-set-up download unpacked to
// the launched management tool.

#include "UpdaterWorld.h"
#include "app/bindings/SetupBindings.h"
#include "appshell/HSResourceLoader.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "setup/update/PreemptiveUpdateThreads.h"
#include "setup/update/UpdateWorld.h"
#include "updater/wizard/UpdateBindings.h"
#include "updater/wizard/UpdatePages.h"
#include "updater/wizard/UpdateWizardControllerDelegate.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/navigation/WizardNotifications.h"
#include "wizard/session/WizardSession.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace updatertest {
namespace {

// Lets the pages ask their host for sheets with no window present. A requested sheet's file name
// is kept in sheets and a null sheet is returned, so the state and the callback handed in are left
// unused.
class PageHostStandIn : public HSWizardHost {
public:
    wizard::WizardSessionData* sessionData() override { return nullptr; }
    // Buttons read as visible; a question about another property gets false.
    bool actionButtonProperty(const std::string& name) override { return name == "Visible"; }
    std::shared_ptr<wizard::EasyTeskSheet>
    runEasyTeskSheet(const std::string& file, HSWizardState&,
                     std::function<void(const std::shared_ptr<ZinqElement>&)>) override {
        sheets.push_back(file);
        return nullptr;
    }
    std::shared_ptr<wizard::TeskSheet> makeAdvancedSettingsWarningSheet() override { return nullptr; }
    // Confirmations are answered yes at once, so a page that asks does not wait for a user.
    bool runConfirmationAlert(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return true;
    }

    std::vector<std::string> sheets;
};

// The update's bundle carries the shipped string tables; the pages run with the updater's build values.
class UpdatePagesTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so this check keeps
        // the rest from running on a half-built world.
        if (HasFatalFailure())
            return;
        // The string tables go into the bundle before the shared loader is dropped, so that the
        // loader made next finds them.
        layout_.bundleResources();
        HSResourceLoader::resetSharedLoader();
        ApplyUpdaterBuild();
        ZinqInitialize();
        mac::Application::shared().reset();
        // The callback holds this fixture's address while the default centre lives on after the
        // test. The token is therefore kept and handed back in TearDown, or a later notification
        // would reach a destroyed object.
        advances_ = mac::NotificationCenter::defaultCenter().addObserver(wizard::kWizardShouldAdvanceNotification,
                                                                         [this](const auto&) { ++advances; });
        // The casts give both elements one type; a braced list of two different pointer types
        // could not be deduced for the loop.
        for (const auto& page :
             {std::static_pointer_cast<HSWizardState>(prompt), std::static_pointer_cast<HSWizardState>(progress)}) {
            page->setBindings(wizard::Bindings::bindings());
            page->bindings()->setParent(global);
            page->setResourceLoader(HSResourceLoader::resourceLoader());
            page->setHost(host);
        }
    }
    // Most of what is undone here belongs to the process and not to the fixture, so a later test
    // would inherit it. The base class comes last because its own set-up came first.
    void TearDown() override {
        mac::NotificationCenter::defaultCenter().removeObserver(advances_);
        // One row of the failure test turns attendance off. Restoring it here also covers a test
        // body that stopped early on an assertion.
        SetUpdaterWizardAttended(true);
        ZinqTerminate();
        mac::Application::shared().reset();
        SetApplicationBuild(ApplicationBuild::Setup);
        HSResourceLoader::resetSharedLoader();
        UpdaterFixture::TearDown();
    }

    void storeHash(const std::optional<std::string>& hash) {
        HSStoredPreferences::storedPreferences()->setLastEULAHash(hash);
    }
    std::optional<std::string> storedHash() { return HSStoredPreferences::storedPreferences()->lastEULAHash(); }
    // A binding without a value reads as "(none)", which shows in a failed comparison as text that
    // no test expects.
    std::string binding(const std::shared_ptr<HSWizardState>& page, const std::string& name) {
        return page->valueForBinding(name).value_or("(none)");
    }
    // The pairs are written name first, while setValueForProperty takes the value first, hence the
    // swapped arguments below. The parser has no host, so the element belongs to no screen.
    std::shared_ptr<ZinqElement> element(const char* kind, const char* elementId,
                                         std::initializer_list<std::pair<const char*, const char*>> properties = {}) {
        auto made = ZinqParser::parserWithHost(nullptr)->createElement(kind);
        made->setValueForProperty(elementId, "Id");
        for (const auto& [name, value] : properties)
            made->setValueForProperty(value, name);
        return made;
    }
    // The progress page entered and run until the installer thread's callback.
    void install() {
        progress->prepareWithSessionData(session);
        progress->run();
        // The main loop has not been served yet, so the page must still hold its thread. Were it
        // null already, the wait below would be met at once, without proof that an installation
        // had started.
        ASSERT_NE(progress->worker(), nullptr);
        // The page lets its thread go when the thread reports.
        ASSERT_TRUE(serveUntil([&] { return progress->worker() == nullptr; }));
    }

    wizard::WizardSession session;
    std::shared_ptr<wizard::Bindings> global = wizard::Bindings::bindings();
    std::shared_ptr<UpdatePromptState> prompt = std::make_shared<UpdatePromptState>(kUpdatePromptStateIdentifier);
    std::shared_ptr<UpdateProgressState> progress =
        std::make_shared<UpdateProgressState>(kUpdateProgressStateIdentifier);
    std::shared_ptr<PageHostStandIn> host = std::make_shared<PageHostStandIn>();
    mac::ObserverToken advances_{};
    int advances = 0;
};

// Two conditions have to hold together: the bundle names a hash, and the stored one equals it.
// "eula-2012-01" against the bundle's hash shows the page, and so does the right stored hash when
// the bundle names none.
TEST_F(UpdatePagesTest, ThePromptIsPassedOverExactlyWhenTheBundlesAgreementWasAcceptedBefore) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
        bool bundleHasHash;
        bool passedOver;
    } cases[] = {
        {"first start", std::nullopt, true, false},
        {"an earlier agreement", std::string("eula-2012-01"), true, false},
        {"the bundle's agreement", std::string(kEulaHash), true, true},
        {"a bundle without a hash", std::string(kEulaHash), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout_.writeInfo(kUpdateBundle, "2.0", c.bundleHasHash ? kEulaHash : nullptr);
        // The reset stands between the new Info.plist and the stored hash, so that each row works
        // from its own bundle and its own preferences instead of those of the row before.
        resetProcessState();
        storeHash(c.stored);
        prompt->prepareWithSessionData(session);
        // Next starts disabled in the passed-over row too. Passing over rests on
        // shouldAdvanceImmediately and not on a box that counts as ticked.
        EXPECT_EQ(binding(prompt, "NextButtonEnabled"), "false");
        EXPECT_EQ(binding(prompt, "Working"), "false");
        // The installed product's model, not a set-up key's.
        EXPECT_EQ(binding(prompt, "ModelName"), "Vd52");
        EXPECT_EQ(prompt->nextStateIdentifier(), std::optional<std::string>(kUpdateProgressStateIdentifier));
        EXPECT_EQ(prompt->shouldAdvanceImmediately(), c.passedOver);
    }
}

TEST_F(UpdatePagesTest, TheBoxEnablesNextAndOnlyATickedBoxLetsNextStoreTheAgreement) {
    storeHash(std::nullopt);
    prompt->prepareWithSessionData(session);
    const auto box = element("CheckBox", "AcceptedEula");
    const auto next = element("Button", "NextButton", {{"KnownButton", "Next"}});
    // A result of true from handleControlHit means the page kept the hit, false that it goes on to
    // the wizard. Ticked, Next is passed on; unticked again, it is kept; ticked once more, it is
    // passed on, so the last state counts and not the first tick.
    const struct {
        const char* checked;
        const char* nextEnabled;
        bool nextSwallowed;
    } steps[] = {{"true", "true", false}, {"false", "false", true}, {"true", "true", false}};
    // Next before any tick does not reach the wizard.
    EXPECT_TRUE(prompt->handleControlHit(next));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.checked);
        // The property is set before the hit because the page takes the new state from the element
        // when the hit arrives.
        box->setValueForProperty(step.checked, "Checked");
        EXPECT_TRUE(prompt->handleControlHit(box));
        EXPECT_EQ(binding(prompt, "NextButtonEnabled"), step.nextEnabled);
        EXPECT_EQ(prompt->handleControlHit(next), step.nextSwallowed);
    }
    // Two Next hits have been let through by now and the store is still empty: handling the button
    // writes nothing, that is left to the commit.
    EXPECT_EQ(storedHash(), std::nullopt);
    // Leaving by Next commits the page: the agreement is stored (and so again when it is passed over).
    prompt->commitToSessionData(session);
    EXPECT_EQ(storedHash(), std::optional<std::string>(kEulaHash));
    // Entering the page again starts with the box's answer forgotten.
    prompt->prepareWithSessionData(session);
    // The answer is cleared although the agreement was stored a moment ago; the stored hash and
    // the box's state are kept apart.
    EXPECT_FALSE(prompt->accepted());
}

TEST_F(UpdatePagesTest, ThePromptsLinksShowTheAgreementSheetAndLeaveOtherControlsToTheWizard) {
    EXPECT_TRUE(prompt->handleControlHit(element("HyperLink", "ViewEula")));
    // The host returned a null sheet and the hit still counted as handled, so the result does not
    // depend on a sheet having opened. The additional licence link below is refused here and
    // answered by the wizard's delegate instead.
    EXPECT_EQ(host->sheets, std::vector<std::string>{"ViewEula.zinq"});
    EXPECT_FALSE(prompt->handleControlHit(element("HyperLink", "AdditionalLicenseInfo")));
    EXPECT_FALSE(prompt->handleControlHit(element("Button", "CancelButton", {{"KnownButton", "Cancel"}})));
}

TEST_F(UpdatePagesTest, AnInstalledUpdateLaunchesTheToolAndEndsTheWizard) {
    install();
    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    EXPECT_EQ(binding(progress, "Working"), "false");
    EXPECT_EQ(binding(progress, "UpdateFailed"), "false");
    // Both buttons stay collapsed after success, since the page leaves by its own advance and
    // needs no click.
    EXPECT_EQ(binding(progress, "CancelButtonCollapsed"), "true");
    EXPECT_EQ(binding(progress, "NextButtonCollapsed"), "true");
    // The page names no next page: the automatic advance ends the wizard.
    EXPECT_EQ(advances, 1);
    EXPECT_EQ(progress->nextStateIdentifier(), std::nullopt);
    EXPECT_FALSE(progress->failed());
    EXPECT_EQ(mac::Application::shared().exitStatus(), 0);
}

TEST_F(UpdatePagesTest, AFailedInstallationShowsTheFailureLaunchesNothingAndEndsWithStatusOne) {
    // The two rows fail at different steps, and after both the old tool must still be in place.
    // They also differ in attendance, which decides whether the application stays open afterwards.
    const struct {
        const char* name;
        std::function<void()> inject;
        const char* logged;
        bool attended;
    } cases[] = {
        {"no installed settings to merge", [this] { fs::remove(root_.host(kInstalledSettings)); },
         "Failed to load settings file at", true},
        // A link that leads out of the platform root: the bundle's copy refuses it.
        {"the bundle's copy fails",
         [this] {
             // A symbolic link stores its target as plain text and needs no existing file there,
             // so it can point far above the test's root.
             fs::create_symlink("../../../../../../../../../../../../etc",
                                root_.host(kUpdateBundle + "/Contents/Escape"));
         },
         "Failed to copy file from", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row deleted the installed settings. They have to be back for the second row,
        // or it would not be the copy alone that fails. The link made by the second row stays in
        // the bundle, so a row added after it would meet that link too.
        layout_.installedProduct();
        c.inject();
        // The journal, the application and the advance count are cleared for each row, so that the
        // checks for no launch, no advance and the exit status speak of this installation alone.
        mac::Journal::clear();
        mac::Application::shared().reset();
        advances = 0;
        // Attendance is set before the page runs because it is consulted when the failure is
        // reported.
        SetUpdaterWizardAttended(c.attended);
        install();
        EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
        EXPECT_TRUE(launchedApplications().empty());
        EXPECT_TRUE(log_->contains(c.logged));
        EXPECT_TRUE(log_->contains("The update was not installed: the management tool is not launched"));
        EXPECT_TRUE(progress->failed());
        EXPECT_EQ(binding(progress, "Working"), "false");
        EXPECT_EQ(binding(progress, "UpdateFailed"), "true");
        // The Cancel button comes back as Close; the page stays.
        EXPECT_EQ(binding(progress, "CancelButtonCollapsed"), "false");
        EXPECT_EQ(binding(progress, "CancelButtonText"), "Close");
        EXPECT_EQ(advances, 0);
        // The status is set as soon as the failure is known, also in the attended row, where the
        // application is still running and has yet to be closed.
        EXPECT_EQ(mac::Application::shared().exitStatus(), kUpdateFailedExitStatus);
        // Shown until the user closes it; without a screen the updater ends at once.
        const auto& application = mac::Application::shared();
        // Ending may still be under way when the wait returns, so either state counts as ended.
        // The attended row expects neither of them, the unattended row one of the two.
        EXPECT_EQ(application.hasTerminated() || application.isTerminating(), !c.attended);
    }
}

TEST_F(UpdatePagesTest, TheDelegateAnswersWithTheUpdatersFilesPagesAndControlHits) {
    UpdateWizardControllerDelegate delegate;
    delegate.setResourceLoader(HSResourceLoader::resourceLoader());
    // The loader can only give a location for a file that exists. The content does not matter, as
    // the test compares the location and does not build the wizard from it.
    root_.writeFile(kUpdateBundle + "/Contents/Resources/lcid/1033/Update.zinq", "<TeskWizard/>");
    EXPECT_EQ(delegate.zinqContentFile(),
              HSResourceLoader::resourceLoader()->urlForResource("Update", "zinq").value_or("(none)"));
    EXPECT_EQ(delegate.zinqAdditionalContentURLs(), std::nullopt);
    EXPECT_EQ(delegate.initialStateIdentifier(), std::optional<std::string>(kUpdatePromptStateIdentifier));
    EXPECT_NE(std::dynamic_pointer_cast<UpdateBindings>(delegate.bindings()), nullptr);

    const auto pages = delegate.registeredStates();
    const struct {
        const char* identifier;
        const char* pane;
    } table[] = {{kUpdatePromptStateIdentifier, "PromptPage"}, {kUpdateProgressStateIdentifier, "ProgressPage"}};
    // The count together with a lookup of each identifier shows that these two pages are
    // registered and no others.
    ASSERT_EQ(pages.size(), std::size(table));
    for (const auto& row : table) {
        SCOPED_TRACE(row.identifier);
        // The entry is asserted before at() is used, which would throw for a missing key.
        ASSERT_EQ(pages.count(row.identifier), 1u);
        EXPECT_EQ(pages.at(row.identifier)->zinqViewID(), std::optional<std::string>(row.pane));
    }

    // The installed model's additional licence notice, from the update's Legal folder.
    EXPECT_TRUE(delegate.handleControlHit(element("HyperLink", "AdditionalLicenseInfo")));
    const auto opened = mac::Journal::entries(mac::kWorkspaceOpenFileJournalKind);
    ASSERT_EQ(opened.size(), 1u);
    // The installed model "Vd52" leads to "vd52.license.notice.pdf": the file name carries the
    // model in lower case.
    EXPECT_NE(opened.front()["Path"].asString().find(kUpdateRoot + "/Legal/vd52.license.notice.pdf"),
              std::string::npos);
    EXPECT_FALSE(mac::Application::shared().hasTerminated());
    for (const char* known : {"Cancel", "Close"}) {
        SCOPED_TRACE(known);
        // Without this reset the ending caused by "Cancel" would still be visible in the "Close"
        // round and would pass its check.
        mac::Application::shared().reset();
        // The Id is the same in both rounds, so the rounds differ in KnownButton alone.
        EXPECT_TRUE(delegate.handleControlHit(element("Button", "Quit", {{"KnownButton", known}})));
        EXPECT_TRUE(mac::Application::shared().hasTerminated() || mac::Application::shared().isTerminating());
    }
}

TEST_F(UpdatePagesTest, TheBindingsAreTheUpdatersInEveryLanguage) {
    const struct {
        int lcid;
        const char* cancel;
        const char* direction;
    } cases[] = {{1033, "Cancel", "LeftToRight"}, {1031, "Abbrechen", "LeftToRight"}, {1037, "ביטול", "RightToLeft"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcid);
        auto loader = HSResourceLoader::resourceLoader();
        loader->setLcid(c.lcid);
        // A new object per language keeps values of the row before from standing in for ones that
        // were not set.
        UpdateBindings bindings;
        bindings.resetWithResourceLoader(*loader);
        EXPECT_EQ(bindings.valueForBinding("Mode"), std::optional<std::string>("Update"));
        EXPECT_EQ(bindings.valueForBinding("CancelButtonText"), std::optional<std::string>(c.cancel));
        // This is the value before a page takes over; the progress page later collapses the button
        // in its own bindings.
        EXPECT_EQ(bindings.valueForBinding("CancelButtonCollapsed"), std::optional<std::string>("false"));
        EXPECT_EQ(bindings.valueForBinding("layout_direction"), std::optional<std::string>(c.direction));
    }
    // The set-up application's build of the same table says "Rurarud".
    SetApplicationBuild(ApplicationBuild::Setup);
    // The build is switched before these bindings are filled, since the mode is worked out during
    // the reset.
    SetupBindings setup;
    setup.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(setup.valueForBinding("Mode"), std::optional<std::string>("Rurarud"));
}

// A whole update: the pre-set-up download unpacks the maker's package into the Update folder, whose
// application then runs as the updater and installs itself.
class WholeUpdateTest : public updatetest::UpdateFixture {};

// The test plays both programs in turn. The download thread leaves an unpacked bundle behind; the
// process then takes that bundle as its own, forgets its earlier state and walks the two pages.
// Nothing is copied by hand between the halves, so the layout one side writes is the layout the
// other side reads.
TEST_F(WholeUpdateTest, AnUnpackedUpdateInstallsItselfAndLaunchesTheInstalledTool) {
    UpdaterLayout layout(root_);
    layout.installedProduct();
    const mac::Value info = mac::Value::dictionary(
        {{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "2.0"}, {"HSEulaHash", kEulaHash}});
    updatetest::Items application = {{"Rurarud.app/Contents/Info.plist", mac::serializePlist(info)},
                                     {"Rurarud.app/Contents/MacOS/Lantrove", "new tool"}};
    // These items lie next to the application in the package and each has its own destination: the
    // Windows program goes to the product's cache, the settings are merged into the installed
    // ones, and the notice goes to the legal notices.
    const updatetest::Items besideIt = {{"Rurarud.exe", "windows program"},
                                        {"Settings/Settings.xml", kUpdateSettingsText},
                                        {"Legal/vd52.license.notice.pdf", "notice"}};
    publishPackage(application, updatetest::kIdentity, besideIt);
    // The checksum is computed from the published file, so publishPackage has to come first.
    auto download = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(
        "http://download.tarvolk.lan/" + std::string(updatetest::kPackageName),
        sim::files::crc32(*sim::files::read(updatetest::kPackageName)));
    // Completion and success are separate questions: a thread that gives up also completes.
    ASSERT_TRUE(updatetest::runToCompletion(download));
    ASSERT_TRUE(download->succeeded());
    ASSERT_EQ(root_.readFile(kUpdateBundle + "/Contents/MacOS/Lantrove"), "new tool");

    // The updater starts from the unpacked bundle, its agreement accepted before.
    mac::Bundle::setMainBundlePath(kUpdateBundle);
    // The bundle path is already switched, so what is read after the reset comes from the unpacked
    // bundle. The hash is stored after the reset, so that it belongs to the updater's run.
    resetProcessState();
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
    UpdaterLog log;
    mac::Journal::clear();
    auto prompt = std::make_shared<UpdatePromptState>(kUpdatePromptStateIdentifier);
    auto progress = std::make_shared<UpdateProgressState>(kUpdateProgressStateIdentifier);
    // Bindings are enough here. No sheet is requested on this path, so the pages get no host.
    for (const auto& page :
         {std::static_pointer_cast<HSWizardState>(prompt), std::static_pointer_cast<HSWizardState>(progress)})
        page->setBindings(wizard::Bindings::bindings());
    wizard::WizardSession session;
    // The steps follow the wizard's order for a page that is passed over: prepare, ask, commit,
    // then enter the next page.
    prompt->prepareWithSessionData(session);
    ASSERT_TRUE(prompt->shouldAdvanceImmediately());
    prompt->commitToSessionData(session);
    progress->prepareWithSessionData(session);
    progress->run();
    ASSERT_TRUE(updatetest::serveUntil([&] { return progress->worker() == nullptr; }));

    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(root_.readFile(kCachedWindowsProgram), "windows program");
    // The package brings settings of its own, yet the installed password survives: the files are
    // merged, not replaced.
    EXPECT_NE(root_.readFile(kInstalledSettings).find("AdminPassword=\"installed-admin\""), std::string::npos);
    EXPECT_EQ(root_.readFile(kLegalNotices + "/vd52.license.notice.pdf"), "notice");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    EXPECT_TRUE(log.contains("Copied file from " + kUpdateBundle + " to " + kProductBundle));
}

} // namespace
} // namespace updatertest
