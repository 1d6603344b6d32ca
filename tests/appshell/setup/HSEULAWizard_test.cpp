// The licence window headless, from the shipped markup: Ok follows the acceptance box, the answers and the
// languages reach the application delegate through the three notifications (the kept language only when the
// user could choose it), a language choice is announced after the drop-down's own event, and a window whose
// markup is missing is not made.

#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupWizardControllerDelegate.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWizardShell.h"
#include "mac/NotificationCenter.h"
#include "mac/SystemLog.h"
#include "mac/appkit/Window.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

// Works the licence window as a user would, by setting properties on its elements and passing the
// elements to controlHit, then compares the notifications that were posted. The fixture turns each
// of them into a line of text in one list, so a single comparison checks names, values and order.
// open() must succeed before the other helpers are used, as they reach the elements through the
// window it stores. A language change appears in the list only after the main loop has been
// drained.
class HSEULAWizardTest : public apptest::AppTest {
protected:
    void SetUp() override {
        // The markup library is started before anything is loaded from markup, and TearDown ends
        // it last.
        ZinqInitialize();
        auto delegate = std::make_shared<SetupWizardControllerDelegate>();
        delegate->setResourceLoader(HSResourceLoader::resourceLoader());
        shell = HSWizardShell::create(delegate);
        // A fatal failure in SetUp keeps the test body from running without a shell.
        ASSERT_TRUE(shell);
        delegate_ = delegate;
        for (const char* name :
             {kEULAFinishedViewingNotification, kLanguageChangedNotification, kPersistLanguageNotification})
            mac::NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const mac::Notification& note) {
                    // The pointer form of any_cast gives null for another type instead of
                    // throwing. A language id is thus written as its number, an answer as YES or
                    // NO, and anything else as a question mark.
                    const int* number = std::any_cast<int>(&note.object);
                    const bool* yes = std::any_cast<bool>(&note.object);
                    notes.push_back(note.name + " " +
                                    (number ? std::to_string(*number)
                                     : yes  ? (*yes ? "YES" : "NO")
                                            : "?"));
                },
                this);
    }
    // Taken down in order: the observers go first so that closing adds no notes, then the window
    // before the shell it was made with. Work still queued runs while the markup library is up,
    // and only then is that library ended.
    void TearDown() override {
        mac::NotificationCenter::defaultCenter().removeObservers(this);
        // The window is null when a test's last open() failed.
        if (window)
            window->invalidate();
        window.reset();
        shell.reset();
        mac::MainLoop::main().drain();
        ZinqTerminate();
    }

    std::shared_ptr<HSEULAWizard> open(bool languageKept = false, const std::string& content = "Eula") {
        const auto& loader = HSResourceLoader::resourceLoader();
        // A resource that is not found becomes an empty address, so the missing file is left to
        // HSMakeLicenceWindow to deal with.
        auto made = HSMakeLicenceWindow(loader->urlForResource("TeskDialogFrame", "zinq").value_or(""),
                                        loader->urlForResource(content, "zinq").value_or(""), shell);
        // The stored window is replaced on each call, and a failed call leaves it null, so the
        // helpers never act on an earlier window.
        window = std::dynamic_pointer_cast<HSEULAWizard>(made);
        if (window) {
            window->initLanguageDropDownWithLcid(loader->lcid(), languageKept);
            window->showWindowCentered();
        }
        return window;
    }
    std::shared_ptr<ZinqElement> element(const std::string& elementId) {
        return window->teskWizard()->rootElement()->findElementWithId(elementId);
    }
    bool okDisabled() { return element("OkButton")->boolPropertyWithName("Disabled"); }
    void hit(const std::string& elementId) { window->controlHit(element(elementId)); }
    // Selects the language in the drop-down as the user's choice would.
    void choose(int lcid) {
        // The drop-down is not searched by name: each index is selected in turn and the window is
        // asked which language that means. The matching index stays selected. No event is sent, so
        // the caller follows with a hit on the drop-down.
        const auto dropDown = element(HSEULAWizard::kLanguageDropdownId);
        for (int index = 0; index < dropDown->childCount(); ++index) {
            dropDown->setProperty(std::to_string(index), "SelectedIndex");
            if (window->languageDropdown().lcidForCurrentSelection() == lcid)
                return;
        }
        // FAIL leaves only this helper, not the test that called it, and the last index tried
        // stays selected.
        FAIL() << "no language " << lcid;
    }

    std::shared_ptr<SetupWizardControllerDelegate> delegate_;
    std::shared_ptr<HSWizardShell> shell;
    std::shared_ptr<HSEULAWizard> window;
    std::vector<std::string> notes;
};

TEST_F(HSEULAWizardTest, okFollowsTheAcceptanceBox) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(okDisabled());
    const auto box = element("AcceptedEula");
    // The third round checks that the button can be enabled again after the box was cleared.
    for (const bool ticked : {true, false, true}) {
        SCOPED_TRACE(ticked);
        // Setting the property only changes the box. The hit that follows is what tells the window
        // of it, as a click would.
        box->setProperty(ticked ? "true" : "false", "Checked");
        hit("AcceptedEula");
        EXPECT_EQ(okDisabled(), !ticked);
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(HSEULAWizardTest, theAnswersReachTheDelegateWithTheLanguageOnlyWhenItCouldBeChosen) {
    struct Case {
        const char* name;
        bool languageKept;
        const char* button;
        std::vector<std::string> expected;
    } const cases[] = {
        {"ok, languages shown",
         false,
         "OkButton",
         {"PersistLanguageNotification 1033", "EULAFinishedViewingNotification YES"}},
        {"ok, a kept language", true, "OkButton", {"EULAFinishedViewingNotification YES"}},
        {"cancel", false, "CancelButton", {"EULAFinishedViewingNotification NO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all rows, so the notes of the row before are dropped.
        notes.clear();
        ASSERT_TRUE(open(c.languageKept));
        // A kept language collapses the drop-down, yet the list behind it still has its three
        // languages.
        EXPECT_EQ(window->languageDropdown().isCollapsed(), c.languageKept);
        EXPECT_EQ(window->languageDropdown().supportedLanguageCount(), 3);
        hit(c.button);
        // The order matters too: the language is announced before the answer. Cancel announces no
        // language, even though the user could have chosen one.
        EXPECT_EQ(notes, c.expected);
        // The next row stores its own window in the same member, so this one is closed while it
        // can still be reached.
        window->invalidate();
    }
}

TEST_F(HSEULAWizardTest, theLastLanguageChosenIsAnnouncedAfterTheDropDownsEventAndKept) {
    ASSERT_TRUE(open());
    choose(1031);
    hit(HSEULAWizard::kLanguageDropdownId);
    // The hit itself posts nothing, because the announcement waits in the main loop until the
    // drop-down's event is over.
    EXPECT_TRUE(notes.empty());
    mac::MainLoop::main().drain();
    choose(1037);
    hit(HSEULAWizard::kLanguageDropdownId);
    mac::MainLoop::main().drain();
    hit("OkButton");
    // Each change is announced, but only the last choice, 1037, is persisted, and not before Ok.
    EXPECT_EQ(notes,
              (std::vector<std::string>{"LanguageChangedNotification 1031", "LanguageChangedNotification 1037",
                                        "PersistLanguageNotification 1037", "EULAFinishedViewingNotification YES"}));
}

TEST_F(HSEULAWizardTest, theAgreementOpensInASheetAndTheAdditionalInformationIsLogged) {
    ASSERT_TRUE(open());
    hit("ViewEula");
    const auto sheet = window->teskWizard()->window()->attachedSheet();
    ASSERT_TRUE(sheet);
    // The sheet with the agreement is still attached here, and the hit goes to the window beneath
    // it.
    hit("AdditionalLicenseInfo");
    EXPECT_NE(root_.readFile(mac::SystemLog::logFileMacPath()).find("HSEULAWizard: Launching additional license info"),
              std::string::npos);
    // Reading the texts is not an answer, so nothing has been posted.
    EXPECT_TRUE(notes.empty());
}

TEST_F(HSEULAWizardTest, aWindowWhoseMarkupIsMissingIsNotMade) {
    EXPECT_FALSE(open(false, "NoSuchLicence"));
    // The same call with the real name succeeds, so the failure above comes from the missing
    // content and not from the shell or the frame.
    EXPECT_TRUE(open(false, "Eula"));
}

} // namespace
