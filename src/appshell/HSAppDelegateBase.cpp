/*
 * Brings up the shared services of an application delegate, puts a licence gate before the main
 * wizard and lets a quit hide the application first. applicationDidFinishLaunching runs the steps
 * in order, since later ones use the config file, resource loader and controller that earlier ones
 * stored. While the licence is open, needWaitForAcceptEULA_ holds back the wizard, and
 * notifications from the licence window lead to finishedViewingEULA, languageChanged or
 * persistLanguage. terminateOnHide_ links a delayed quit to the hide that completes it.
 */
#include "appshell/HSAppDelegateBase.h"

#include "appshell/HSTestMenu.h"

#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/ThreadDictionary.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibSCSession.h"
#include "platform/util/TeskAssertionHandler.h"
#include "platform/xml/ConfigFile.h"
#include "services/AlertPanels.h"
#include "services/HSStoredPreferences.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/controller/WizardController.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

constexpr int kHelperAttempts = 3;
constexpr unsigned kLicenceWindowFailedTitle = 10207;
constexpr unsigned kLicenceWindowFailedMessage = 10208;
constexpr const char* kTitlePlaceholder = "@@Title@@";

// String ids for one menu, position by position: 0 marks a separator, whose item is skipped.
// withTitle tells whether the texts may hold the title placeholder.
struct MenuTitles {
    std::vector<unsigned> ids;
    bool withTitle;
};

// The order and length of these lists must match what makeMainMenu builds: seven entries for the
// application menu and seven for Edit, separators counted. An item added there without an id here
// makes initMenus stop at that menu.
const MenuTitles kMenuTitles[] = {
    {{10080, 0, 10081, 10082, 10083, 0, 10084}, true},
    {{10085, 10086, 10087, 10088, 10089, 0, 10090}, false},
};
// The menu bar's own title of the second menu ("Edit"); the first menu is the application's and bears its name.
constexpr unsigned kEditMenuTitle = 10097;

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. "About @@Title@@" with "Setup" matches at 6, becomes "About Setup"
// and is searched on from 11. The searched text must not be empty, or the loop would find a match
// at every step.
std::string replacedAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, and the match is
// exact: an int payload asked for as bool yields nullopt. The handlers then choose their own
// default.
template <typename T> std::optional<T> objectOf(const mac::Notification& notification) {
    if (const T* value = std::any_cast<T>(&notification.object))
        return *value;
    return std::nullopt;
}

} // namespace

// Either factory may be empty: without the first there is no wizard controller, and without the
// second reloadEULA takes its failure path.
HSAppDelegateBase::HSAppDelegateBase(ControllerFactory controllerFactory, LicenceWindowFactory licenceWindowFactory)
    : controllerFactory_(std::move(controllerFactory)), licenceWindowFactory_(std::move(licenceWindowFactory)) {}

// By now weak_from_this would give an expired pointer; passing false removes the observers and
// returns before that point.
HSAppDelegateBase::~HSAppDelegateBase() {
    observeEULANotifications(false);
}

void HSAppDelegateBase::applicationDidFinishLaunching() {
    zinqInited_ = needWaitForAcceptEULA_ = terminateOnHide_ = false;
    // The helper is checked before anything else is brought up, so on this exit zinqInited_ is
    // still false and termLibraries has nothing to end.
    if (!validateHelperTool()) {
        mac::Application::shared().terminate();
        return;
    }
    initLibraries();
    initAssertionHandler();
    // The config file must be loaded before the log is opened, because the trace level comes from
    // it. The loader follows, ahead of the wizard controller and the menus, which both use it.
    initConfigFile();
    initLogging();
    resourceLoader_ = HSResourceLoader::resourceLoader();
    initWizardController();
    initMenus();
    if (!preLaunchSpecificProcedure()) {
        TeskLog(kTeskLogInfo, "Launch specific procedure indicated shutdown");
        mac::Application::shared().terminate();
        return;
    }
    initCommonMetrics();
    setProcessName();
    if (wizardController_)
        if (auto global = wizardController_->globalBindings())
            global->setValueForBinding(std::string("Router"), "RouterType");
    // With the licence still open the launch ends here, and finishedViewingEULA starts the main
    // wizard after acceptance.
    if (HSStoredPreferences::storedPreferences() && !needWaitForAcceptEULA_)
        launchMainWizard();
}

bool HSAppDelegateBase::validateHelperTool() {
    auto helper = SMJobBlessAppController::helperAppController();
    // Stops at the first success: answers of false, false, true use all three attempts and still
    // pass, while a third false ends the launch.
    for (int attempt = 0; attempt < kHelperAttempts; ++attempt)
        if (helper->isValid(true))
            return true;
    return false;
}

void HSAppDelegateBase::initLibraries() {
    TeskLibInitialize();
    ZinqInitialize();
    zinqInited_ = true;
}

void HSAppDelegateBase::initAssertionHandler() {
    // The handler is stored per thread, so it serves only the thread that runs the launch.
    mac::ThreadDictionary::current()->set("NSAssertionHandler", std::make_shared<TeskAssertionHandler>());
}

void HSAppDelegateBase::initConfigFile() {
    const auto bundle = mac::Bundle::main();
    const auto path = bundle ? bundle->pathForResource("config", "xml") : std::nullopt;
    // Without a main bundle or its config.xml, the config is built from empty data instead of a
    // file, and the launch goes on.
    configFile_ = path ? ConfigFile::initWithPath(*path) : ConfigFile::initWithConfigData("");
}

void HSAppDelegateBase::initWizardController() {
    // The delegate gets its config, loader and bindings before the factory sees it, so a
    // controller can use them from its construction on.
    controllerDelegate_ = initContollerDelegate();
    controllerDelegate_->setConfigFile(configFile_);
    controllerDelegate_->setResourceLoader(resourceLoader_);
    controllerDelegate_->setBindings(createBindings());
    if (controllerFactory_)
        wizardController_ = controllerFactory_(controllerDelegate_);
}

std::shared_ptr<mac::Menu> HSAppDelegateBase::makeMainMenu() {
    auto mainMenu = std::make_shared<mac::Menu>();
    auto& application = mac::Application::shared();
    auto item = [](const char* title, std::function<void(mac::MenuItem&)> action = {}, const char* key = "") {
        return std::make_shared<mac::MenuItem>(title, std::move(action), key);
    };
    auto appMenu = std::make_shared<mac::Menu>("Setup");
    // This method is static and has no instance to capture, so the delegate is looked up when the
    // item is chosen. If it is of another type, the cast gives null and nothing happens.
    appMenu->addItem(item("About", [](mac::MenuItem&) {
        if (auto delegate = std::dynamic_pointer_cast<HSAppDelegateBase>(mac::Application::shared().delegate()))
            delegate->orderFrontAboutPanel();
    }));
    appMenu->addItem(mac::MenuItem::separatorItem());
    appMenu->addItem(item(
        "Hide", [&application](mac::MenuItem&) { application.hide(); }, "h"));
    appMenu->addItem(item("Hide Others"));
    appMenu->addItem(item("Show All", [&application](mac::MenuItem&) { application.unhide(); }));
    appMenu->addItem(mac::MenuItem::separatorItem());
    appMenu->addItem(item(
        "Quit", [&application](mac::MenuItem&) { application.terminate(); }, "q"));
    auto editMenu = std::make_shared<mac::Menu>("Edit");
    for (const char* title : {"Undo", "Cut", "Copy", "Paste", "Delete"})
        editMenu->addItem(item(title));
    editMenu->addItem(mac::MenuItem::separatorItem());
    editMenu->addItem(item("Select All"));
    // Each menu hangs under an item of the bar. The order matters: initMenus finds the application
    // menu at index 0 and Edit at index 1.
    for (const auto& menu : {appMenu, editMenu}) {
        auto holder = item(menu->title().c_str());
        holder->setSubmenu(menu);
        mainMenu->addItem(holder);
    }
    return mainMenu;
}

// Can be called again after a language change, since it overwrites titles in place by position and
// rebuilds nothing.
void HSAppDelegateBase::initMenus() {
    auto& application = mac::Application::shared();
    const auto mainMenu = application.mainMenu();
    if (!mainMenu || !resourceLoader_)
        return;
    // Menu items get this name unchanged, while the bar gets it without trailing spaces: for
    // "Setup " the last other character is at 4, so five characters are kept. A name of spaces
    // alone gives npos + 1, which is 0, and so an empty title.
    const std::string title = GetProductDisplayName(true);
    for (std::size_t index = 0; index < std::size(kMenuTitles); ++index) {
        const auto holder = mainMenu->itemAtIndex(index);
        const auto menu = holder ? holder->submenu() : nullptr;
        const MenuTitles& titles = kMenuTitles[index];
        // A menu that is not the one expected keeps its titles, and so do the menus after it.
        if (!menu || menu->numberOfItems() != titles.ids.size())
            break;
        for (std::size_t i = 0; i < titles.ids.size(); ++i) {
            if (titles.ids[i] == 0)
                continue;
            std::string text = resourceLoader_->localizedStringForID(titles.ids[i]).value_or(std::string());
            if (titles.withTitle)
                text = replacedAll(text, kTitlePlaceholder, title);
            menu->itemAtIndex(i)->setTitle(text);
        }
        // The bar shows the menus' own titles in the same language as their items.
        holder->setTitle(index == 0 ? title.substr(0, title.find_last_not_of(' ') + 1)
                                    : resourceLoader_->localizedStringForID(kEditMenuTitle).value_or(menu->title()));
    }
    // Reached after an early break too, so menus that were already retitled are shown.
    application.mainMenuChanged();
}

// testMenu_ doubles as the mark that the menu was added, so a second call does nothing. The menu
// goes at the end, which keeps the two indexes initMenus relies on.
void HSAppDelegateBase::initTest() {
    auto& application = mac::Application::shared();
    const auto mainMenu = application.mainMenu();
    if (!mainMenu || testMenu_)
        return;
    testMenu_ = std::make_shared<HSTestMenu>(resourceLoader_ ? resourceLoader_ : HSResourceLoader::resourceLoader(),
                                             wizardController_ ? wizardController_->frameworkController() : nullptr);
    auto holder = std::make_shared<mac::MenuItem>("Test");
    holder->setSubmenu(testMenu_->makeMenu());
    mainMenu->addItem(holder);
    application.mainMenuChanged();
}

void HSAppDelegateBase::setProcessName() {
    auto& application = mac::Application::shared();
    application.setProcessName(GetProductDisplayName(true));
    application.setFrontProcess();
}

void HSAppDelegateBase::beginWizard() {
    if (wizardController_)
        wizardController_->loadMainWizardUI();
}

// The wizard controller is asked first, and any answer but Now is passed on unchanged. Otherwise a
// visible application is hidden and Later is returned; the positive reply then comes from
// applicationDidHide or from the delayed call.
mac::TerminateReply HSAppDelegateBase::applicationShouldTerminate() {
    if (wizardController_) {
        const mac::TerminateReply reply = wizardController_->applicationShouldTerminate();
        if (reply != mac::TerminateReply::Now)
            return reply;
    }
    auto& application = mac::Application::shared();
    // Nothing is left to hide, or a quit is already under way: a second request during the hide
    // gets Now at once.
    if (application.isHidden() || terminateOnHide_)
        return mac::TerminateReply::Now;
    TeskLog(kTeskLogVerbose, "applicationShouldTerminate -- delaying terminate until \"later\"");
    terminateOnHide_ = true;
    application.hide();
    std::weak_ptr<HSAppDelegateBase> self = weak_from_this();
    // While a Later answer is pending, AppKit runs the loop in the modal panel mode, so the call
    // is scheduled for that mode. It is filed under this object, which lets
    // removeNotificationObservers cancel it, and the weak pointer keeps it from prolonging the
    // delegate's life.
    mac::MainLoop::main().performAfterDelay(
        0,
        [self] {
            if (auto delegate = self.lock())
                delegate->replyYesToTerminate();
        },
        {mac::kModalPanelRunLoopMode}, this);
    return mac::TerminateReply::Later;
}

void HSAppDelegateBase::replyYesToTerminate() {
    mac::Application::shared().replyToApplicationShouldTerminate(true);
}

void HSAppDelegateBase::applicationDidHide() {
    TeskLog(kTeskLogVerbose, "applicationDidHide");
    // The flag tells a hide that belongs to a quit from one chosen in the menu, which must not end
    // the application.
    if (terminateOnHide_) {
        TeskLog(kTeskLogVerbose, "replyToApplicationShouldTerminate:");
        mac::Application::shared().replyToApplicationShouldTerminate(true);
        terminateOnHide_ = false;
    }
}

void HSAppDelegateBase::applicationDidUnhide() {
    TeskLog(kTeskLogVerbose, "applicationDidUnhide");
}

void HSAppDelegateBase::removeNotificationObservers() {
    observeEULANotifications(false);
    mac::MainLoop::main().cancelPerforms(this);
}

void HSAppDelegateBase::termLibraries() {
    // Makes a repeated call harmless, as well as one after a launch that ended before
    // initLibraries.
    if (!zinqInited_)
        return;
    ZinqTerminate();
    zinqInited_ = false;
}

void HSAppDelegateBase::orderFrontAboutPanel() {
    mac::Application::shared().orderFrontStandardAboutPanel(GetProductDisplayName(true));
}

void HSAppDelegateBase::reloadZinq() {
    // The loader is told first, so the interface loaded next takes its texts in the new language.
    if (resourceLoader_)
        resourceLoader_->lcidChanged();
    if (wizardController_)
        wizardController_->loadMainWizardUI();
}

bool HSAppDelegateBase::needShowEULA() {
    return !IsEulaHashCurrent();
}

// True lets the launch go on, with or without a licence window. Whether the main wizard must wait
// is told by needWaitForAcceptEULA_, not by this result.
bool HSAppDelegateBase::showEULA() {
    needWaitForAcceptEULA_ = false;
    if (!needShowEULA())
        return true;
    reloadEULA();
    needWaitForAcceptEULA_ = true;
    observeEULANotifications(true);
    return true;
}

void HSAppDelegateBase::closeEULA() {
    // The window is invalidated, not just released, because others may still hold it: a click
    // being handled in HSEULAWizard keeps it alive until the handler returns.
    if (eulaWizard_)
        eulaWizard_->invalidate();
    eulaWizard_.reset();
}

// Builds a new window rather than changing the open one, so it serves both the first display and a
// change of language.
void HSAppDelegateBase::reloadEULA() {
    closeEULA();
    if (wizardController_)
        wizardController_->loadLocalizedResources();
    const auto frame = resourceLoader_ ? resourceLoader_->urlForResource("TeskDialogFrame", "zinq") : std::nullopt;
    const auto content = resourceLoader_ ? resourceLoader_->urlForResource("Eula", "zinq") : std::nullopt;
    if (frame && content && licenceWindowFactory_)
        eulaWizard_ = licenceWindowFactory_(*frame, *content, wizardController_);
    if (!eulaWizard_) {
        // Without its window the user could only quit: say so and end with a failure.
        TeskLog(kTeskLogError, "The licence window could not be created (frame %@, content %@)",
                frame.value_or("missing"), content.value_or("missing"));
        ShowAlertPanel(*resourceLoader_,
                       resourceLoader_->localizedStringForID(kLicenceWindowFailedTitle).value_or("Tarvolk Rurarud"),
                       resourceLoader_->localizedStringForID(kLicenceWindowFailedMessage).value_or(std::string()),
                       resourceLoader_->localizedStringForID(1u).value_or("OK"));
        auto& application = mac::Application::shared();
        // HSApplicationEnd later answers this status, so it has to be set before terminate.
        application.setExitStatus(1);
        observeEULANotifications(false);
        needWaitForAcceptEULA_ = false;
        // With the flag already set, applicationShouldTerminate skips hiding and answers Now,
        // provided the wizard controller agrees.
        terminateOnHide_ = true;
        application.terminate();
        return;
    }
    const auto preferences = HSStoredPreferences::storedPreferences();
    if (preferences && preferences->getSkipPreemptiveUpdateCheck())
        eulaWizard_->setRootBinding("DidezezSkipUpdate", "Mode");
    // A stored language preference, any value but 0, makes the window hide its language drop-down.
    eulaWizard_->initLanguageDropDownWithLcid(resourceLoader_ ? resourceLoader_->lcid() : 1033,
                                              preferences && preferences->getLanguagePreference() != 0);
    eulaWizard_->showWindowCentered();
}

void HSAppDelegateBase::observeEULANotifications(bool observe) {
    auto& center = mac::NotificationCenter::defaultCenter();
    // Old observers go first in both cases, so observing twice does not deliver a notification
    // twice.
    for (auto token : eulaObservers_)
        center.removeObserver(token);
    eulaObservers_.clear();
    if (!observe)
        return;
    std::weak_ptr<HSAppDelegateBase> self = weak_from_this();
    eulaObservers_.push_back(center.addObserver(kEULAFinishedViewingNotification, [self](const auto& notification) {
        if (auto delegate = self.lock())
            delegate->finishedViewingEULA(objectOf<bool>(notification));
    }));
    eulaObservers_.push_back(center.addObserver(kLanguageChangedNotification, [self](const auto& notification) {
        if (auto delegate = self.lock())
            delegate->languageChanged(objectOf<int>(notification));
    }));
    eulaObservers_.push_back(center.addObserver(kPersistLanguageNotification, [self](const auto& notification) {
        if (auto delegate = self.lock())
            delegate->persistLanguage(objectOf<int>(notification));
    }));
}

// The observers and the flag are cleared before anything else, so a repeated notification cannot
// launch the wizard or quit a second time. A missing or wrongly typed answer counts as a refusal.
// On acceptance the hash is stored before the wizard starts.
void HSAppDelegateBase::finishedViewingEULA(std::optional<bool> accepted) {
    observeEULANotifications(false);
    if (!needWaitForAcceptEULA_)
        return;
    needWaitForAcceptEULA_ = false;
    closeEULA();
    if (accepted.value_or(false)) {
        StoreEulaHash();
        launchMainWizard();
    } else {
        TeskLog(kTeskLogInfo, "EULA not accepted");
        mac::Application::shared().terminate();
    }
}

// The loader must switch first, since the menus and the new licence window both read their texts
// through it. The choice is not stored here; that waits for persistLanguage.
void HSAppDelegateBase::languageChanged(std::optional<int> lcid) {
    if (resourceLoader_)
        resourceLoader_->setLcid(lcid.value_or(1033));
    initMenus();
    reloadEULA();
}
