#pragma once
// What the application delegates of Setup and of the Updater share: the services brought up in a fixed
// order, the menus and their titles, the licence gate in front of the main wizard and the quit that
// hides first. The steps where the two programs differ (the log's name, the wizard's delegate and
// bindings, what runs before the wizard and how it is launched, the start metrics, the kept language,
// the tear-down) are each program's own: HSAppDelegate for Setup, UpdaterAppDelegate for the Updater.
//
// The wizard controller and the licence window are made by the wizard's hosts; the delegate asks for
// them through HSShellWizardController and HSLicenceWindow, and gets them from the factories it is
// given. Main thread only.

#include "appshell/HSWizardControllerDelegateBase.h"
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

class HSAppDelegateBase : public mac::ApplicationDelegate, public std::enable_shared_from_this<HSAppDelegateBase> {
public:
    using ControllerFactory = std::function<std::shared_ptr<HSShellWizardController>(
        const std::shared_ptr<HSWizardControllerDelegateBase>& delegate)>;
    // The window from the frame and content markup URLs and the controller as host; none when it
    // cannot be made.
    using LicenceWindowFactory = std::function<std::shared_ptr<HSLicenceWindow>(
        const std::string& frameURL, const std::string& contentURL, const std::shared_ptr<HSShellWizardController>&)>;

    HSAppDelegateBase(ControllerFactory controllerFactory, LicenceWindowFactory licenceWindowFactory);
    ~HSAppDelegateBase() override;

    // Application delegate.
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }
    mac::TerminateReply applicationShouldTerminate() override;
    void applicationDidHide() override;
    void applicationDidUnhide() override;
    // The tear-down in the program's order.
    void applicationWillTerminate() override = 0;

    // Menu actions.
    void orderFrontAboutPanel();
    void reloadZinq();

    // The standard main menu: the application menu and the Edit menu, titled from the string table.
    static std::shared_ptr<mac::Menu> makeMainMenu();
    void initMenus();
    // Adds the developer's Test menu to the main menu (once).
    void initTest();
    const std::shared_ptr<HSTestMenu>& testMenu() const { return testMenu_; }
    virtual void launchMainWizard() = 0;

    // Licence gate.
    bool showEULA();
    bool needShowEULA();
    void reloadEULA();
    void finishedViewingEULA(std::optional<bool> accepted);
    void languageChanged(std::optional<int> lcid);
    // The language the user chose in the licence window, kept.
    virtual void persistLanguage(std::optional<int> lcid) = 0;

    bool needWaitForAcceptEULA() const { return needWaitForAcceptEULA_; }
    bool terminateOnHide() const { return terminateOnHide_; }
    const std::shared_ptr<HSShellWizardController>& wizardController() const { return wizardController_; }
    const std::shared_ptr<HSWizardControllerDelegateBase>& wizardControllerDelegate() const {
        return controllerDelegate_;
    }
    const std::shared_ptr<HSLicenceWindow>& eulaWizard() const { return eulaWizard_; }

protected:
    // Where the two programs differ.
    // Opens the log (its three name parts) at config.xml's "GlobalTrace" level.
    virtual void initLogging() = 0;
    // The wizard's delegate, before it is given the config file, the loader and the bindings.
    virtual std::shared_ptr<HSWizardControllerDelegateBase> initContollerDelegate() = 0;
    virtual std::shared_ptr<HSBindings> createBindings() = 0;
    // What runs before the wizard (the licence gate among it); false: shut down.
    virtual bool preLaunchSpecificProcedure() = 0;
    virtual void initCommonMetrics() = 0;

    void beginWizard();
    void termLibraries();
    void removeNotificationObservers();
    const std::shared_ptr<ConfigFile>& configFile() const { return configFile_; }
    const std::shared_ptr<HSResourceLoader>& resourceLoader() const { return resourceLoader_; }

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
