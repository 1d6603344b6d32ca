// The application object headless: the terminate handshake with its three answers, hiding with the
// delegate's did-hide on the next pass, and what it journals.

#include <gtest/gtest.h>

#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/TextField.h"
#include "mac/appkit/Window.h"
#include "support/TempRoot.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Answers the quit question with whatever reply the test has set, and records the calls by name in
// the order they come.
class ScriptedAppDelegate : public mac::ApplicationDelegate {
public:
    mac::TerminateReply applicationShouldTerminate() override {
        events.push_back("shouldTerminate");
        return reply;
    }
    void applicationDidHide() override { events.push_back("didHide"); }
    void applicationDidUnhide() override { events.push_back("didUnhide"); }
    void applicationWillTerminate() override { events.push_back("willTerminate"); }

    mac::TerminateReply reply = mac::TerminateReply::Now;
    std::vector<std::string> events;
};

// The application and the main loop are shared by the whole process, so both are reset before and
// after a test; otherwise a queued call or a hidden state would leak into the next one.
class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        application.reset();
        application.setDelegate(delegate);
    }
    // This body runs before the members are destroyed, so the delegate and the temporary root are
    // still there while the application and the loop are reset.
    ~ApplicationTest() override {
        application.reset();
        mac::MainLoop::main().reset();
    }

    // Declared first, so the root is in place before the fixture fetches the application, and is
    // removed after the other members are gone.
    testsupport::TempRoot root_;
    mac::Application& application = mac::Application::shared();
    std::shared_ptr<ScriptedAppDelegate> delegate = std::make_shared<ScriptedAppDelegate>();
};

TEST_F(ApplicationTest, theDelegatesAnswerDecidesTheQuit) {
    // The later answer is used only with the Later reply. Without one the application is left
    // waiting, and so has not terminated.
    const struct {
        mac::TerminateReply reply;
        std::optional<bool> laterAnswer;
        bool terminated;
    } cases[] = {
        {mac::TerminateReply::Now, std::nullopt, true},    {mac::TerminateReply::Cancel, std::nullopt, false},
        {mac::TerminateReply::Later, std::nullopt, false}, {mac::TerminateReply::Later, true, true},
        {mac::TerminateReply::Later, false, false},
    };
    // The platform's will-terminate notification follows the delegate's call, so that what lives for the
    // application's run (the helper's controller) ends with it.
    const mac::ObserverToken observer = mac::NotificationCenter::defaultCenter().addObserver(
        mac::kWillTerminateNotification,
        [this](const mac::Notification&) { delegate->events.push_back("willTerminateNotification"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reply));
        // The application is the same object in each round, so what the last case left behind has
        // to go before the next reply is tried; the delegate is then set again.
        application.reset();
        application.setDelegate(delegate);
        delegate->events.clear();
        delegate->reply = c.reply;
        application.terminate();
        // Only Later leaves the quit pending when terminate() returns: Now has already gone
        // through and Cancel has dropped it.
        EXPECT_EQ(application.isTerminating(), c.reply == mac::TerminateReply::Later);
        if (c.laterAnswer)
            application.replyToApplicationShouldTerminate(*c.laterAnswer);
        EXPECT_EQ(application.hasTerminated(), c.terminated);
        if (c.terminated) {
            ASSERT_GE(delegate->events.size(), 2u);
            // The question was recorded first, so just the last two events are compared. The size
            // check before it keeps end() - 2 inside the list.
            EXPECT_EQ(std::vector<std::string>(delegate->events.end() - 2, delegate->events.end()),
                      (std::vector<std::string>{"willTerminate", "willTerminateNotification"}));
        } else {
            // After a refusal, or while no answer has come, the question is still the last thing
            // the delegate heard.
            EXPECT_EQ(delegate->events.back(), "shouldTerminate");
        }
    }
    // The handler captures the fixture, while the notification center outlives it, so the observer
    // must be removed before the test ends.
    mac::NotificationCenter::defaultCenter().removeObserver(observer);
    // A reply nobody waits for changes nothing.
    application.reset();
    application.replyToApplicationShouldTerminate(true);
    EXPECT_FALSE(application.hasTerminated());
}

TEST_F(ApplicationTest, hidingTellsTheDelegateOnTheNextPass) {
    application.hide();
    // The hidden flag changes at once; only the delegate's call waits for the main loop to be
    // drained.
    EXPECT_TRUE(application.isHidden());
    EXPECT_TRUE(delegate->events.empty());
    mac::MainLoop::main().drain();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"didHide"});
    // Hiding an application that is already hidden queues no second call, so the count stays at 1
    // after another drain.
    application.hide();
    mac::MainLoop::main().drain();
    EXPECT_EQ(delegate->events.size(), 1u);
    application.unhide();
    // Unlike hiding, unhiding reaches the delegate without a pass of the loop.
    EXPECT_EQ(delegate->events.back(), "didUnhide");
    // Two calls to hide() were made, but only the one that changed something is journalled.
    EXPECT_EQ(mac::Journal::entries("ApplicationHide").size(), 1u);
}

TEST_F(ApplicationTest, processNameFrontAndAboutAreJournalled) {
    application.setProcessName("Tarvolk Rurarud");
    application.setFrontProcess();
    application.orderFrontStandardAboutPanel("Tarvolk Rurarud");
    EXPECT_EQ(application.processName(), "Tarvolk Rurarud");
    EXPECT_TRUE(application.isFrontProcess());
    // Asserted rather than expected, because front() on an empty list would be undefined.
    ASSERT_EQ(mac::Journal::entries("ApplicationAbout").size(), 1u);
    EXPECT_EQ(mac::Journal::entries("ApplicationAbout").front()["ApplicationName"].asString(), "Tarvolk Rurarud");
    EXPECT_EQ(mac::Journal::entries("SetFrontProcess").size(), 1u);
}

TEST_F(ApplicationTest, menuItemsRunTheirActions) {
    auto menu = std::make_shared<mac::Menu>("Setup");
    int quits = 0;
    menu->addItem(std::make_shared<mac::MenuItem>(
        "Quit", [&quits](mac::MenuItem&) { ++quits; }, "q"));
    menu->addItem(mac::MenuItem::separatorItem());
    menu->itemAtIndex(0)->perform();
    // Performing the separator does nothing, so the counter stays at the 1 that Quit gave it.
    menu->itemAtIndex(1)->perform();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    // The menu holds items 0 and 1; an index past the end gives null.
    EXPECT_EQ(menu->itemAtIndex(2), nullptr);
}

// Command-Q quits from the keyboard whatever has the focus, a text field being typed in included: the window
// offers a key with Command to the main menu's key equivalents (in its submenus) after its own views'.
TEST_F(ApplicationTest, commandKeysRunTheMainMenusKeyEquivalents) {
    std::vector<std::string> performed;
    // Builds an item that notes its title when performed. The title is captured as a pointer,
    // which is fine for the string literals passed here but would dangle for a temporary string.
    auto item = [&performed](const char* title, const char* key) {
        return std::make_shared<mac::MenuItem>(
            title, [&performed, title](mac::MenuItem&) { performed.push_back(title); }, key);
    };
    auto appMenu = std::make_shared<mac::Menu>("Setup");
    appMenu->addItem(item("Hide", "h"));
    appMenu->addItem(mac::MenuItem::separatorItem());
    appMenu->addItem(item("Quit", "q"));
    auto editMenu = std::make_shared<mac::Menu>("Edit");
    // The empty key equivalent is here for the last case, where an event with no characters must
    // not match it.
    editMenu->addItem(item("Select All", ""));
    auto mainMenu = std::make_shared<mac::Menu>();
    // Each menu hangs under a holder item of the main menu, so a key is found only if the search
    // goes down into the submenus.
    for (const auto& menu : {appMenu, editMenu}) {
        auto holder = std::make_shared<mac::MenuItem>(menu->title());
        holder->setSubmenu(menu);
        mainMenu->addItem(holder);
    }
    application.setMainMenu(mainMenu);

    auto window = mac::Window::create(mac::Rect::make(0, 0, 300, 100), mac::kTitledWindowMask);
    auto field = std::make_shared<mac::TextField>(mac::Rect::make(10, 10, 100, 22));
    window->contentView()->addSubview(field);
    // With the focus in the field, a key that no menu item takes is typed there, which is how the
    // cases tell the two routes apart.
    window->makeFirstResponder(field);
    const auto press = [&](const std::string& key, unsigned modifiers) {
        window->sendEvent(mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, modifiers, 0,
                                                       window->windowNumber(), key, key, false, 0));
    };
    const struct {
        const char* key;
        unsigned modifiers;
        std::vector<std::string> performed;
        const char* typed;
    } cases[] = {
        {"q", mac::kCommandKeyMask, {"Quit"}, ""},
        {"h", mac::kCommandKeyMask, {"Hide"}, ""},
        {"q", 0, {}, "q"},                  // without Command the field takes the key
        {"", mac::kCommandKeyMask, {}, ""}, // an item without a key is never pressed by one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        performed.clear();
        field->setStringValue("");
        press(c.key, c.modifiers);
        EXPECT_EQ(performed, c.performed);
        EXPECT_EQ(field->stringValue(), c.typed);
        // The same event given straight to the application returns whether an item took it. It
        // comes after the comparisons because it can perform the item again; the next round clears
        // the list.
        EXPECT_EQ(application.performKeyEquivalent(mac::Event::keyEventWithType(
                      mac::Event::Type::KeyDown, {}, c.modifiers, 0, 0, c.key, c.key, false, 0)),
                  !c.performed.empty());
    }
}

} // namespace
