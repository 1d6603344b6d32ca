// The pre-set-up update page in a headless wizard against the maker's update service, in virtual time:
// the skipped check, the quiet two seconds, no offer, a package launched (and the application quitting
// without a prompt), packages that must not be launched, a failed or stalled download, and the next
// page by the router model.

#include "app/pages/PagesTestSupport.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "mac/appkit/Application.h"
#include "platform/setup/InstallLocations.h"
#include "setup/update/HTTPDownloadRequest.h"
#include "setup/update/UpdateWorld.h"
#include "support/ServeMainLoop.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace updatetest;

constexpr const char* kUpdatePage = "HotspotPreemptiveUpdatePageStateIdentifier";
constexpr const char* kInstructionsPage = "HotspotInstructionsPageStateIdentifier";
constexpr const char* kModemRouterChoicePage = "ModemRouterChoicePageStateIdentifier";

// The application asks the wizard's current page before it quits, as the set-up application does.
class QuitAsksThePage : public mac::ApplicationDelegate {
public:
    explicit QuitAsksThePage(pagestest::PagesWizard& wizard) : wizard_(wizard) {}
    mac::TerminateReply applicationShouldTerminate() override {
        auto page = wizard_.navigator.currentState();
        const bool yes = !page || page->applicationShouldTerminate();
        answers.push_back(yes);
        return yes ? mac::TerminateReply::Now : mac::TerminateReply::Cancel;
    }
    std::vector<bool> answers;

private:
    pagestest::PagesWizard& wizard_;
};

class UpdatePageTest : public UpdateFixture {
protected:
    UpdatePageTest() : UpdateFixture(apptest::withShippedResources(updateWorld())) {}

    void SetUp() override {
        UpdateFixture::SetUp();
        if (HasFatalFailure())
            return;
        mac::Application::shared().reset();
        HSResourceLoader::resetSharedLoader();
        HSStoredPreferences::resetSharedPreferences();
        freshWizard();
        pagestest::writeSiblingSettings(root_, "Vd52", false);
    }
    // A wizard as the application makes it, and an application that has not quit.
    void freshWizard() {
        quit_.reset();
        wizard_.reset();
        mac::Application::shared().reset();
        wizard_ = std::make_unique<pagestest::PagesWizard>();
        quit_ = std::make_shared<QuitAsksThePage>(*wizard_);
        mac::Application::shared().setDelegate(quit_);
    }
    void TearDown() override {
        wizard_.reset();
        mac::Application::shared().reset();
        HSResourceLoader::resetSharedLoader();
        HSSettings::resetSharedSettings();
        UpdateFixture::TearDown();
    }

    std::shared_ptr<HotspotPreemptiveUpdatePageState> page() {
        return wizard_->page<HotspotPreemptiveUpdatePageState>(kUpdatePage);
    }
    bool onPage() const { return wizard_->current() == kUpdatePage; }
    // Lets the page's two quiet seconds pass, then serves the main loop (virtual time moves only through
    // the background threads' own waits) until the page is left or the application has quit; quit
    // requests are made on the way, one per second of virtual time.
    void runPage() {
        auto done = [&] { return !onPage() || mac::Application::shared().hasTerminated(); };
        if (!page()->checkThread())
            mac::MainLoop::main().runUntil(mac::Clock::monotonicMs() + HotspotPreemptiveUpdatePageState::kCheckDelayMs);
        std::uint64_t askedAt = 0;
        ASSERT_TRUE(testsupport::serveMainLoopUntil([&] {
            if (!done() && mac::Clock::monotonicMs() >= askedAt + 1000) {
                askedAt = mac::Clock::monotonicMs();
                mac::Application::shared().terminate();
            }
            return done();
        }));
    }
    std::vector<std::string> launched() const {
        std::vector<std::string> paths;
        for (const mac::Value& entry : mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind))
            paths.push_back(entry["Path"].asString());
        return paths;
    }
    bool skipPreference() { return HSStoredPreferences::storedPreferences()->getSkipPreemptiveUpdateCheck(); }

    std::unique_ptr<pagestest::PagesWizard> wizard_;
    std::shared_ptr<QuitAsksThePage> quit_;
};

TEST_F(UpdatePageTest, theSkipPreferenceSkipsTheCheckOnceAndMovesOnAtOnce) {
    publishPackage(signedApplication());
    HSStoredPreferences::storedPreferences()->setSkipPreemptiveUpdateCheck(true);
    wizard_->start(kUpdatePage);
    EXPECT_EQ(wizard_->current(), kInstructionsPage);
    EXPECT_FALSE(skipPreference());
    EXPECT_TRUE(log_->contains("Skipping preemptive update check"));
    EXPECT_TRUE(maker_->requests("SoftwareUpdate").empty());
}

TEST_F(UpdatePageTest, theCheckStartsTwoSecondsAfterThePageShows) {
    wizard_->start(kUpdatePage);
    for (const char* binding : {"NextButtonEnabled", "BackButtonEnabled", "AllowUserToClose", "DownloadingUpdate"})
        EXPECT_EQ(wizard_->binding(binding), "false") << binding;
    const std::uint64_t shown = mac::Clock::monotonicMs();
    mac::MainLoop::main().runUntil(shown + HotspotPreemptiveUpdatePageState::kCheckDelayMs - 1);
    EXPECT_FALSE(page()->checkThread());
    EXPECT_TRUE(onPage());
    runPage();
    EXPECT_EQ(maker_->requests("SoftwareUpdate").size(), 1u);
}

// A package whose application carries the running application's signature is launched and the
// application quits without asking; every other outcome moves on to the next page with the running
// application, refusing to quit while the page is current.
TEST_F(UpdatePageTest, outcomesOfTheCheckAndTheDownload) {
    enum class Package { None, Rurarud, SetupOnly, Unsigned, OtherIdentity };
    struct Case {
        const char* name;
        const char* model; // nullptr: the key names none
        Package package;
        std::optional<simmaker::FaultKind> downloadFault;
        const char* launchedBundle; // nullptr: nothing launched
        const char* next;
        const char* downloading;
    };
    const Case cases[] = {
        {"an offered package with Rurarud.app", "Vd52", Package::Rurarud, {}, "Rurarud.app", nullptr, "true"},
        {"an offered package with only Setup.app", "Vd52", Package::SetupOnly, {}, "Setup.app", nullptr, "true"},
        {"no offer for the model", "Vd51", Package::Rurarud, {}, nullptr, kInstructionsPage, "false"},
        {"no model on the key", nullptr, Package::Rurarud, {}, nullptr, kInstructionsPage, "false"},
        {"a DSL model", "Pz31", Package::None, {}, nullptr, kModemRouterChoicePage, "false"},
        {"an unsigned package", "Vd52", Package::Unsigned, {}, nullptr, kInstructionsPage, "true"},
        {"a package signed by another", "Vd52", Package::OtherIdentity, {}, nullptr, kInstructionsPage, "true"},
        {"a download answered with not found", "Vd52", Package::Rurarud, simmaker::FaultKind::NotFound, nullptr,
         kInstructionsPage, "true"},
        {"a download cut short", "Vd52", Package::Rurarud, simmaker::FaultKind::Truncate, nullptr, kInstructionsPage,
         "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        maker_->clearFaults();
        std::filesystem::remove_all(root_.host(kUpdateFolder));
        freshWizard();
        HSStoredPreferences::storedPreferences()->setSkipPreemptiveUpdateCheck(false);
        if (c.model)
            pagestest::writeSiblingSettings(root_, c.model, false);
        else
            pagestest::writeSiblingSettings(root_, "", false);
        switch (c.package) {
        case Package::None:
        case Package::Rurarud:
            publishPackage(signedApplication());
            break;
        case Package::SetupOnly:
            publishPackage(signedApplication("Setup.app"));
            break;
        case Package::Unsigned:
            publishPackage(signedApplication(), "");
            break;
        case Package::OtherIdentity:
            publishPackage(signedApplication(), "Someone Else");
            break;
        }
        if (c.downloadFault)
            maker_->addFault({.service = "Download", .call = 0, .kind = *c.downloadFault});

        wizard_->start(kUpdatePage);
        runPage();

        EXPECT_EQ(page()->bindings()->valueForBinding("DownloadingUpdate"), c.downloading);
        if (c.launchedBundle) {
            EXPECT_EQ(launched(), std::vector<std::string>{kUpdateFolder + "/" + c.launchedBundle});
            EXPECT_TRUE(page()->launchedPreemptiveUpdate());
            EXPECT_TRUE(skipPreference()) << "the launched application skips its own check once";
            EXPECT_TRUE(log_->contains("Launched preemptive update"));
            ASSERT_FALSE(quit_->answers.empty());
            EXPECT_TRUE(quit_->answers.back()) << "the page lets the application quit";
            EXPECT_TRUE(mac::Application::shared().hasTerminated());
            EXPECT_TRUE(onPage());
            page()->exit();
        } else {
            EXPECT_TRUE(launched().empty());
            EXPECT_EQ(wizard_->current(), c.next);
            EXPECT_FALSE(mac::Application::shared().hasTerminated());
            EXPECT_FALSE(skipPreference());
        }
        for (std::size_t i = 0; i + 1 < quit_->answers.size(); ++i)
            EXPECT_FALSE(quit_->answers[i]) << "quit refused while the page is current, request " << i;
    }
}

// The download thread waits for the transfer with no way to stop it, and the page refuses to quit
// meanwhile: a server that stops answering must still let the set-up go on, by the download's time-out.
TEST_F(UpdatePageTest, aStalledDownloadEndsByItsTimeOutAndTheSetUpGoesOn) {
    publishPackage(signedApplication());
    maker_->addFault({.service = "Download", .call = 0, .kind = simmaker::FaultKind::Stall, .stallMs = 3600 * 1000});
    wizard_->start(kUpdatePage);
    const std::uint64_t shown = mac::Clock::monotonicMs();
    runPage();
    const std::uint64_t took = mac::Clock::monotonicMs() - shown;
    EXPECT_EQ(wizard_->current(), kInstructionsPage);
    EXPECT_GE(took, static_cast<std::uint64_t>(HTTPDownloadRequest::kTimeoutSeconds * 1000));
    EXPECT_LT(took, static_cast<std::uint64_t>(HTTPDownloadRequest::kTimeoutSeconds * 1000) + 30000);
    EXPECT_TRUE(launched().empty());
    EXPECT_FALSE(mac::Application::shared().hasTerminated());
    ASSERT_FALSE(quit_->answers.empty());
    for (bool answer : quit_->answers)
        EXPECT_FALSE(answer);
}

// The unpacked application is launched only while its signature holds, checked again at the launch:
// the Update folder may have been changed since the download checked it.
TEST_F(UpdatePageTest, onlyAnApplicationSignedLikeTheRunningOneIsLaunched) {
    struct Case {
        const char* name;
        const char* bundle;
        const char* identity; // "": unsigned
        bool changedAfterSigning;
        bool launches;
    };
    const Case cases[] = {
        {"signed Rurarud.app", "Rurarud.app", kIdentity, false, true},
        {"signed Setup.app alone", "Setup.app", kIdentity, false, true},
        {"unsigned Rurarud.app", "Rurarud.app", "", false, false},
        {"Rurarud.app signed by another", "Rurarud.app", "Someone Else", false, false},
        {"Rurarud.app changed after signing", "Rurarud.app", kIdentity, true, false},
    };
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Launch";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        std::filesystem::remove_all(root_.host(folder));
        for (const auto& [relative, contents] : signedApplication(c.bundle)) {
            if (contents.rfind("->", 0) == 0) {
                std::filesystem::create_directories(root_.host(folder + "/" + relative).parent_path());
                std::filesystem::create_symlink(contents.substr(2), root_.host(folder + "/" + relative));
            } else {
                root_.writeFile(folder + "/" + relative, contents);
            }
        }
        if (*c.identity)
            sim::signBundle(root_.path(), folder + "/" + c.bundle, c.identity);
        if (c.changedAfterSigning)
            root_.writeFile(folder + "/" + c.bundle + "/Contents/MacOS/Rurarud", "#!/bin/sh\necho changed\n");
        EXPECT_EQ(page()->launchTool(folder), c.launches);
        EXPECT_EQ(launched().size(), c.launches ? 1u : 0u);
    }
    // An empty folder has nothing to launch.
    std::filesystem::remove_all(root_.host(folder));
    std::filesystem::create_directories(root_.host(folder));
    EXPECT_FALSE(page()->launchTool(folder));
}

// The update's application really started, in the small update world (whose running bundle is quick to
// verify).
class UpdateLaunchRace : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        if (HasFatalFailure())
            return;
        mac::WorldState::write(mac::kWorkspaceWorldDocument, mac::Value::dictionary({{"StartsApplications", true}}));
        std::filesystem::create_directories(root_.host("/private/tmp"));
    }

    // A program that says it ran, in the file the test reads afterwards.
    static std::string program(const std::string& word) {
        return "#!/bin/sh\necho " + word + " >> \"$RS_PLATFORM_ROOT/private/tmp/started\"\n";
    }
    // Writes the file beside the bundle, then renames it over the executable.
    static void replace(const std::filesystem::path& spare, const std::filesystem::path& executable,
                        const std::string& bytes) {
        const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        if (fd < 0)
            return;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        if (written)
            ::rename(spare.c_str(), executable.c_str());
    }
};

// A writer of the Update folder, racing the launch, swaps the application's executable for one the
// signature does not cover and back, again and again: what starts is the checked program, or nothing.
TEST_F(UpdateLaunchRace, aSwappedExecutableNeverStartsInPlaceOfTheCheckedOne) {
    Items items = signedApplication();
    items["Rurarud.app/Contents/MacOS/Rurarud"] = program("checked");
    for (const auto& [relative, contents] : items) {
        const auto host = root_.host(kUpdateFolder + "/" + relative);
        std::filesystem::create_directories(host.parent_path());
        if (contents.rfind("->", 0) == 0)
            std::filesystem::create_symlink(contents.substr(2), host);
        else
            root_.writeFile(kUpdateFolder + "/" + relative, contents);
    }
    const auto executable = root_.host(kUpdateFolder + "/Rurarud.app/Contents/MacOS/Rurarud");
    std::filesystem::permissions(executable, static_cast<std::filesystem::perms>(0755));
    sim::signBundle(root_.path(), kUpdateFolder + "/Rurarud.app", kIdentity);
    mac::Journal::clear();

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const auto spare = root_.host(kUpdateFolder + "/spare");
        while (!stop) {
            replace(spare, executable, program("swapped"));
            replace(spare, executable, program("checked"));
        }
    });
    HotspotPreemptiveUpdatePageState page("HotspotPreemptiveUpdatePageStateIdentifier", "HotspotPreemptiveUpdatePage");
    std::size_t launches = 0;
    for (int attempt = 0; attempt < 60; ++attempt)
        launches += page.launchTool(kUpdateFolder) ? 1 : 0;
    stop = true;
    writer.join();
    // Once the writer has stopped, the checked program starts.
    EXPECT_TRUE(page.launchTool(kUpdateFolder));
    ++launches;

    const auto started = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
    ASSERT_EQ(started.size(), launches);
    for (const mac::Value& entry : started) {
        const auto pid = static_cast<pid_t>(entry["ProcessIdentifier"].asInteger(0));
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::string said = root_.readFile("/private/tmp/started");
    std::size_t checked = 0;
    for (std::size_t at = said.find("checked\n"); at != std::string::npos; at = said.find("checked\n", at + 1))
        ++checked;
    EXPECT_EQ(said.find("swapped"), std::string::npos) << said;
    EXPECT_EQ(checked, launches) << said;
}

} // namespace
