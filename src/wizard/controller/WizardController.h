#pragma once
// The wizard engine: asks its delegate for everything that makes the wizard an application's wizard, builds
// the session, the state navigator and each page's bindings, loads the wizard window from markup and routes
// the window's control hits: the current page first, then Next and Back, then the language drop-down, then
// the delegate. It hosts the window's tree through the TeskWizard (which forwards every host call here).
//
// A delegate that gives no session models, primary entity names or pages cannot make a wizard: the controller
// writes an Error line, stays unusable and shows no window. The delegate is held weakly. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wizard/bindings/Bindings.h"
#include "wizard/controller/WizardDelegate.h"
#include "wizard/hosts/LanguageDropdown.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/navigation/StateNavigator.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/session/WizardSession.h"
#include "wizard/state/WizardPageHosts.h"
#include "zinq/host/ZinqHost.h"

namespace mac {
class Window;
}

namespace wizard {

enum class TerminateReply { Cancel, Now };

class WizardController : public ZinqHost,
                         public WizardPageController,
                         public std::enable_shared_from_this<WizardController> {
public:
    static std::shared_ptr<WizardController> createWithDelegate(const std::shared_ptr<WizardDelegate>& delegate);
    WizardController() = default;
    ~WizardController() override;
    WizardController(const WizardController&) = delete;
    WizardController& operator=(const WizardController&) = delete;

    // False when the delegate gave no session models, entity names or pages.
    bool isUsable() const { return usable_; }
    // (Re)builds the window and starts at the initial page.
    void loadMainWizardUI();
    void loadLocalizedResources();
    TerminateReply applicationShouldTerminate();

    const std::shared_ptr<ResourceLoader>& resourceLoader() const { return resourceLoader_; }
    void setResourceLoader(std::shared_ptr<ResourceLoader> loader);
    const std::shared_ptr<WizardSession>& sessionData() const { return session_; }
    const std::shared_ptr<Bindings>& globalBindings() const { return globalBindings_; }
    std::shared_ptr<WizardState> currentState() const;
    const std::shared_ptr<TeskWizard>& teskWizard() const { return teskWizard_; }
    std::shared_ptr<mac::Window> window() const;
    std::shared_ptr<ZinqElement> Zinq() const;
    LanguageDropdown& languageDropdown() { return languageDropdown_; }

    std::optional<std::string> pathForResource(const std::string& name, const std::string& type);
    std::optional<std::string> urlForResource(const std::string& name, const std::string& type);
    std::optional<std::string> localizedStringForID(unsigned stringId);
    std::optional<std::string> controlTitleStringForID(unsigned stringId);

    std::string bindingForNextButtonVisible();
    std::string bindingForBackButtonVisible();
    std::optional<std::string> stateIdentifierForError(const std::string& error);

    // Told after each (re)built window is shown, so that a display can put the new window on screen.
    void setWindowShownObserver(std::function<void(TeskWizard&)> observer) { windowShown_ = std::move(observer); }
    // Told of each new window once it is built, before its first page is entered (a display fits it then).
    void setWindowBuiltObserver(std::function<void(TeskWizard&)> observer) { windowBuilt_ = std::move(observer); }
    // How the application is asked to quit when the wizard runs out of pages (terminate:).
    void setTerminateHandler(std::function<void()> handler) { terminate_ = std::move(handler); }

    // WizardPageController.
    bool buttonsUseEnabledBinding() override;
    std::string bindingForNextButtonEnabled() override;
    std::string bindingForNextButtonDisabled() override;
    std::string bindingForBackButtonEnabled() override;
    std::string bindingForBackButtonDisabled() override;

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override;
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;
    bool handleKeystroke(const std::string& keystroke, const std::shared_ptr<ZinqElement>& inElement) override;
    bool canElement(const std::shared_ptr<ZinqElement>& element, const std::string& changeTextTo) override;
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) override;
    void scheduleUpdate() override {}

private:
    void initialize();
    void adoptTeskWizard(std::shared_ptr<TeskWizard> wizard);
    void installButtonBindings();
    std::string nextPrefix();
    std::string backPrefix();
    std::string suffixForVisible();
    std::string suffixForEnabled();
    std::string suffixForDisabled();

    std::weak_ptr<WizardDelegate> delegate_;
    std::shared_ptr<ResourceLoader> resourceLoader_;
    std::shared_ptr<Bindings> globalBindings_;
    std::unique_ptr<StateNavigator> navigator_;
    std::shared_ptr<WizardSession> session_;
    LanguageDropdown languageDropdown_;
    std::shared_ptr<TeskWizard> teskWizard_;
    std::function<void(TeskWizard&)> windowShown_;
    std::function<void(TeskWizard&)> windowBuilt_;
    std::function<void()> terminate_;
    bool usable_ = false;
};

} // namespace wizard
