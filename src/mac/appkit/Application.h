#pragma once
// NSApplication in small, as the set-up application's shell uses it: one application object with a
// delegate, the terminate handshake (the delegate answers Now, Cancel or Later; a Later is completed by
// replyToApplicationShouldTerminate), hiding with its did-hide and did-unhide calls, the process name
// and the front process, the standard About panel and a main menu of titled items.
//
// A display backend shows the menu, hides the windows and shows the About panel through an
// ApplicationPeer; without one the application keeps the state and journals what it was asked
// ("ApplicationHide", "ApplicationAbout", "SetFrontProcess", "SetProcessName"). A modal alert is shown by the
// peer and answered by the user; without one its first button is taken at once (the caller journals it).
// Main thread only.

#include "mac/appkit/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mac {

inline constexpr const char* kApplicationActivateJournalKind = "ApplicationActivate";
// Posted on the default notification centre once the delegate has heard applicationWillTerminate, as the
// platform does: what lives for the application's whole run (the privileged helper's controller) ends with it.
inline constexpr const char* kWillTerminateNotification = "NSApplicationWillTerminateNotification";

enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };

class MenuItem;

class Menu {
public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    std::size_t numberOfItems() const { return items_.size(); }
    std::shared_ptr<MenuItem> itemAtIndex(std::size_t index) const {
        return index < items_.size() ? items_[index] : nullptr;
    }
    void addItem(std::shared_ptr<MenuItem> item) { items_.push_back(std::move(item)); }

private:
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
};

enum class MenuItemState { Off, On, Mixed };

class MenuItem {
public:
    MenuItem(std::string title, std::function<void(MenuItem&)> action = {}, std::string keyEquivalent = {})
        : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}
    static std::shared_ptr<MenuItem> separatorItem() {
        auto item = std::make_shared<MenuItem>("");
        item->separator_ = true;
        return item;
    }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool isSeparatorItem() const { return separator_; }
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    MenuItemState state() const { return state_; }
    void setState(MenuItemState state) { state_ = state; }
    const std::shared_ptr<Menu>& submenu() const { return submenu_; }
    void setSubmenu(std::shared_ptr<Menu> submenu) { submenu_ = std::move(submenu); }
    // Runs the item's action (a click or its key equivalent).
    void perform() {
        if (action_)
            action_(*this);
    }

private:
    std::string title_;
    std::function<void(MenuItem&)> action_;
    std::string keyEquivalent_;
    bool separator_ = false;
    int tag_ = 0;
    MenuItemState state_ = MenuItemState::Off;
    std::shared_ptr<Menu> submenu_;
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::Now; }
    virtual void applicationDidHide() {}
    virtual void applicationDidUnhide() {}
    virtual void applicationWillTerminate() {}
};

// What a display backend does for the application.
// What a modal alert shows: its window's title, the bold title, the message (or a wider accessory text)
// and its buttons, the first the default; the text runs right to left when asked.
struct AlertContent {
    std::string windowTitle;
    std::string title;
    std::string message;
    std::string accessoryText;
    std::vector<std::string> buttons;
    bool rightToLeft = false;
};
// NSAlertFirstButtonReturn: the answer for the first button; the next ones count up from it.
inline constexpr int kAlertFirstButton = 1000;

class ApplicationPeer {
public:
    virtual ~ApplicationPeer() = default;
    // Shows the alert until the user picks a button; the answer counts from kAlertFirstButton.
    virtual int runModalAlert(const AlertContent& /*alert*/) { return kAlertFirstButton; }
    virtual void mainMenuChanged(const std::shared_ptr<Menu>& menu) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void showAboutPanel(const std::string& applicationName) = 0;
    virtual void terminated(int status) = 0;
};

class Application {
public:
    // The one application object.
    static Application& shared();

    void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setPeer(ApplicationPeer* peer);
    ApplicationPeer* peer() const { return peer_; }

    // Tells the delegate that launching finished, on the main loop's next pass.
    void finishLaunching();
    // Asks the delegate; Now terminates, Later waits for the reply, Cancel goes on.
    void terminate();
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool isTerminating() const { return pendingTerminate_; }
    bool hasTerminated() const { return terminated_; }
    // The status the application ends with (0 unless set).
    int exitStatus() const { return exitStatus_; }
    void setExitStatus(int status) { exitStatus_ = status; }

    void hide();
    void unhide();
    bool isHidden() const { return hidden_; }

    void setProcessName(const std::string& name);
    const std::string& processName() const { return processName_; }
    void setFrontProcess();
    bool isFrontProcess() const { return front_; }
    void orderFrontStandardAboutPanel(const std::string& applicationName);
    // The alert on screen through the peer, waiting for the user; without a peer, the first button.
    int runModalAlert(const AlertContent& alert);

    const std::shared_ptr<Menu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<Menu> menu);
    // The menu's titles changed: the peer shows them again.
    void mainMenuChanged();
    // A key pressed with Command (Control on the display) runs the main menu's item whose key equivalent it is,
    // in any submenu, before a text field sees it; false when no item has that key.
    bool performKeyEquivalent(const Event& event);

    // Forgets everything (tests).
    void reset();

    // activateIgnoringOtherApps:, for the window hosts. Journalled as "ApplicationActivate" with
    // "IgnoringOtherApps".
    static void activateIgnoringOtherApps(bool flag);
    // Whether the process was brought to the front since it started (or since resetForTests).
    static bool isActive();
    static void resetForTests();

private:
    void completeTermination();

    std::weak_ptr<ApplicationDelegate> delegate_;
    ApplicationPeer* peer_ = nullptr;
    std::shared_ptr<Menu> mainMenu_;
    std::string processName_;
    bool hidden_ = false;
    bool front_ = false;
    bool pendingTerminate_ = false;
    bool terminated_ = false;
    int exitStatus_ = 0;
};

} // namespace mac
