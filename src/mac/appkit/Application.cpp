/*
 * Holds the state of the one shared application and carries its events between the delegate, an
 * optional peer that shows things, and the journal. Without a peer the calls still change state
 * and make their journal entries. Termination may take two stages: the delegate's reply completes
 * it at once, leaves it pending until a later answer, or drops it. The launch and hide notices
 * reach the delegate through the main loop, the others by direct call.
 */
#include "mac/appkit/Application.h"

#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"

#include <atomic>

namespace mac {

namespace {
// Kept outside the Application object: reset leaves it as it is, and resetForTests clears it.
std::atomic<bool> applicationIsActive{false};

// Searches depth first and returns the first match. An item with a submenu is only searched
// through, its own key equivalent is not compared. The pointer belongs to the menu, so it is good
// only while the menu keeps the item.
MenuItem* itemWithKeyEquivalent(const Menu& menu, const std::string& key) {
    for (const auto& item : menu.items()) {
        if (item->submenu()) {
            if (MenuItem* found = itemWithKeyEquivalent(*item->submenu(), key))
                return found;
        } else if (!item->isSeparatorItem() && item->keyEquivalent() == key) {
            return item.get();
        }
    }
    return nullptr;
}
} // namespace

Application& Application::shared() {
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static Application* application = new Application();
    return *application;
}

void Application::setPeer(ApplicationPeer* peer) {
    peer_ = peer;
    // A menu set before the peer is handed over now, so the two may be set in either order.
    if (peer_ && mainMenu_)
        peer_->mainMenuChanged(mainMenu_);
}

void Application::finishLaunching() {
    MainLoop::main().perform(
        [this] {
            // Looked up when the loop runs this, so a delegate set after finishLaunching but
            // before that pass still hears it.
            if (auto d = delegate())
                d->applicationDidFinishLaunching();
        },
        false);
}

void Application::terminate() {
    if (terminated_)
        return;
    const auto d = delegate();
    // Without a delegate the answer is Now. Later only sets the pending flag, and the application
    // runs on until replyToApplicationShouldTerminate; any other reply changes nothing, so
    // terminate can be asked again.
    const TerminateReply reply = d ? d->applicationShouldTerminate() : TerminateReply::Now;
    if (reply == TerminateReply::Now)
        completeTermination();
    else if (reply == TerminateReply::Later)
        pendingTerminate_ = true;
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate) {
    // An answer counts only while a Later is pending, and only once, since the flag is cleared
    // before acting on it.
    if (!pendingTerminate_)
        return;
    pendingTerminate_ = false;
    if (shouldTerminate)
        completeTermination();
}

void Application::completeTermination() {
    if (terminated_)
        return;
    pendingTerminate_ = false;
    // The delegate hears first, then the notification's observers; the journal entry and the peer
    // follow with the exit status, and the loop is stopped last.
    if (auto d = delegate())
        d->applicationWillTerminate();
    NotificationCenter::defaultCenter().post(kWillTerminateNotification);
    terminated_ = true;
    Journal::record("ApplicationTerminate", Value::dictionary({{"Status", exitStatus_}}));
    if (peer_)
        peer_->terminated(exitStatus_);
    MainLoop::main().stop();
}

void Application::hide() {
    if (hidden_)
        return;
    hidden_ = true;
    Journal::record("ApplicationHide");
    if (peer_)
        peer_->setHidden(true);
    // The delegate hears it once the windows are gone, as on the platform: on the loop's next pass.
    MainLoop::main().perform(
        [this] {
            if (auto d = delegate())
                d->applicationDidHide();
        },
        false);
}

void Application::unhide() {
    if (!hidden_)
        return;
    hidden_ = false;
    if (peer_)
        peer_->setHidden(false);
    // Called directly, after the peer has been told, so the delegate has heard it before unhide
    // returns, unlike with hide.
    if (auto d = delegate())
        d->applicationDidUnhide();
}

void Application::setProcessName(const std::string& name) {
    processName_ = name;
    Journal::record("SetProcessName", Value::dictionary({{"Name", name}}));
}

void Application::setFrontProcess() {
    front_ = true;
    Journal::record("SetFrontProcess");
}

void Application::orderFrontStandardAboutPanel(const std::string& applicationName) {
    Journal::record("ApplicationAbout", Value::dictionary({{"ApplicationName", applicationName}}));
    if (peer_)
        peer_->showAboutPanel(applicationName);
}

int Application::runModalAlert(const AlertContent& alert) {
    // With no peer to show it, the alert is answered as if its first button had been chosen.
    return peer_ ? peer_->runModalAlert(alert) : kAlertFirstButton;
}

void Application::setMainMenu(std::shared_ptr<Menu> menu) {
    mainMenu_ = std::move(menu);
    mainMenuChanged();
}

void Application::mainMenuChanged() {
    if (peer_ && mainMenu_)
        peer_->mainMenuChanged(mainMenu_);
}

bool Application::performKeyEquivalent(const Event& event) {
    // Only Command is tested: other modifiers held with it make no difference to the match.
    if (!(event.modifierFlags & kCommandKeyMask) || !mainMenu_ || event.charactersIgnoringModifiers.empty())
        return false;
    // The item may replace the menu (a language change retitles it): keep it alive while it runs.
    const std::shared_ptr<Menu> menu = mainMenu_;
    MenuItem* item = itemWithKeyEquivalent(*menu, event.charactersIgnoringModifiers);
    if (!item)
        return false;
    item->perform();
    // True says that a matching item was performed, whatever its action did.
    return true;
}

// Puts the shared object back to its starting state. The peer is not owned, so its pointer is only
// dropped.
void Application::reset() {
    delegate_.reset();
    peer_ = nullptr;
    mainMenu_.reset();
    processName_.clear();
    hidden_ = front_ = pendingTerminate_ = terminated_ = false;
    exitStatus_ = 0;
}

void Application::activateIgnoringOtherApps(bool flag) {
    applicationIsActive = true;
    Journal::record(kApplicationActivateJournalKind, Value::dictionary({{"IgnoringOtherApps", flag}}));
}

bool Application::isActive() {
    return applicationIsActive;
}

void Application::resetForTests() {
    applicationIsActive = false;
}

} // namespace mac
