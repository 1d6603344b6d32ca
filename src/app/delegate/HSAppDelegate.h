#pragma once
// The set-up application's outermost layer: the program's entry checks and argument rewriting, and the
// application delegate that brings every service up in a fixed order, titles the menus, gates the main
// wizard behind the licence agreement and tears everything down in a fixed order at quit.
//
// The wizard controller and the licence window are made by the wizard's hosts; the delegate asks for
// them through HSShellWizardController and HSLicenceWindow, and gets them from the factories it is
// given. Main thread only.

#include "app/delegate/HSWizardControllerDelegateBase.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConfigFile;
class HSTestMenu;
namespace wizard {
class WizardController;
}

// What the application shell asks of the wizard controller.
class HSShellWizardController {
public:
    virtual ~HSShellWizardController() = default;
    virtual void loadMainWizardUI() = 0;
    virtual void loadLocalizedResources() = 0;
    // The current page's answer to a quit request.
    virtual mac::TerminateReply applicationShouldTerminate() = 0;
    virtual std::shared_ptr<wizard::Bindings> globalBindings() = 0;
    // The framework's controller behind it (the Test menu inspects its window); none by default.
    virtual std::shared_ptr<wizard::WizardController> frameworkController() { return nullptr; }
};

// The licence window as the shell drives it (the window itself posts the three notifications below).
class HSLicenceWindow {
public:
    virtual ~HSLicenceWindow() = default;
    virtual void setRootBinding(const std::string& value, const std::string& name) = 0;
    virtual void initLanguageDropDownWithLcid(int lcid, bool doesLanguagePreferenceExist) = 0;
    virtual void showWindowCentered() = 0;
    virtual void invalidate() = 0;
};

inline constexpr const char* kEULAFinishedViewingNotification = "EULAFinishedViewingNotification";
inline constexpr const char* kLanguageChangedNotification = "LanguageChangedNotification";
inline constexpr const char* kPersistLanguageNotification = "PersistLanguageNotification";

class HSAppDelegate : public mac::ApplicationDelegate, public std::enable_shared_from_this<HSAppDelegate> {
public:
    using ControllerFactory = std::function<std::shared_ptr<HSShellWizardController>(
        const std::shared_ptr<HSWizardControllerDelegateBase>& delegate)>;
    // The window from the frame and content markup URLs and the controller as host; none when it
    // cannot be made.
    using LicenceWindowFactory = std::function<std::shared_ptr<HSLicenceWindow>(
        const std::string& frameURL, const std::string& contentURL, const std::shared_ptr<HSShellWizardController>&)>;

    HSAppDelegate(ControllerFactory controllerFactory, LicenceWindowFactory licenceWindowFactory);
    ~HSAppDelegate() override;

    // Program entry, before the application starts.
    // "/xml" becomes "-xml"; "/mode" or "mode" becomes "-mode", and a following argument that begins
    // with "-" loses that dash to its second character. Every argument is examined once, in order.
    static void rewriteArguments(std::vector<std::string>& arguments);
    // The log level a "GlobalTrace" switch value names (exact words; anything else is Error).
    static int logLevelForTrace(const std::optional<std::string>& trace);
    // The refusal checks in their order; false after the first that fails (its message in the system log).
    static bool passesStartupChecks(::ResourceLoader& strings);

    // Application delegate.
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }
    mac::TerminateReply applicationShouldTerminate() override;
    void applicationDidHide() override;
    void applicationDidUnhide() override;
    void applicationWillTerminate() override;

    // Ctrl-C (SIGINT, SIGTERM) reached the application: it does what Cancel does where the user is. The
    // licence: declined, the application quits. A page while the worker's chain runs: the cancel confirmed,
    // the router put back on the cancelling page, then the application quits (a further Ctrl-C lets the
    // restore finish). Anywhere else the application quits as its Quit command does.
    enum class InterruptAnswer { Quitting, Cancelling, StillCancelling };
    InterruptAnswer interruptRun();

    // Menu actions.
    void orderFrontAboutPanel();
    void reloadZinq();

    // The standard main menu: the application menu and the Edit menu, titled from the string table.
    static std::shared_ptr<mac::Menu> makeMainMenu();
    void initMenus();
    // Adds the developer's Test menu to the main menu (once).
    void initTest();
    const std::shared_ptr<HSTestMenu>& testMenu() const { return testMenu_; }
    virtual void launchMainWizard();

    // Licence gate.
    bool showEULA();
    bool needShowEULA();
    void reloadEULA();
    void finishedViewingEULA(std::optional<bool> accepted);
    void languageChanged(std::optional<int> lcid);
    virtual void persistLanguage(std::optional<int> lcid);

    bool needWaitForAcceptEULA() const { return needWaitForAcceptEULA_; }
    bool terminateOnHide() const { return terminateOnHide_; }
    const std::shared_ptr<HSShellWizardController>& wizardController() const { return wizardController_; }
    const std::shared_ptr<HSWizardControllerDelegateBase>& wizardControllerDelegate() const {
        return controllerDelegate_;
    }
    const std::shared_ptr<HSLicenceWindow>& eulaWizard() const { return eulaWizard_; }

protected:
    // Where the updater's build of the shell differs (the set-up application's answers here).
    // The log's three name parts at config.xml's "GlobalTrace" level.
    virtual void initLogging();
    // The wizard's delegate, before it is given the config file, the loader and the bindings.
    virtual std::shared_ptr<HSWizardControllerDelegateBase> initContollerDelegate();
    virtual std::shared_ptr<HSBindings> createBindings();
    // Clean-up of a removed install, then the licence gate; false: shut down.
    virtual bool preLaunchSpecificProcedure();
    virtual void initCommonMetrics();

    void beginWizard();
    void termLibraries();
    void removeNotificationObservers();
    const std::shared_ptr<ConfigFile>& configFile() const { return configFile_; }

private:
    bool validateHelperTool();
    void initLibraries();
    void initAssertionHandler();
    void initConfigFile();
    void initWizardController();
    void setProcessName();
    void replyYesToTerminate();
    void closeEULA();
    void observeEULANotifications(bool observe);

    ControllerFactory controllerFactory_;
    LicenceWindowFactory licenceWindowFactory_;
    std::shared_ptr<ConfigFile> configFile_;
    std::shared_ptr<HSResourceLoader> resourceLoader_;
    std::shared_ptr<HSShellWizardController> wizardController_;
    std::shared_ptr<HSWizardControllerDelegateBase> controllerDelegate_;
    std::shared_ptr<HSLicenceWindow> eulaWizard_;
    std::shared_ptr<HSTestMenu> testMenu_;
    std::vector<mac::ObserverToken> eulaObservers_;
    bool terminateOnHide_ = false;
    bool zinqInited_ = false;
    bool needWaitForAcceptEULA_ = false;
};
