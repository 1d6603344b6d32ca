#pragma once
// The licence-agreement window: a wizard window of its own (the dialog frame joined with the licence
// content) in which the user picks the interface language, may read the whole agreement and the
// additional licence information, ticks the acceptance box and presses Ok, or cancels. It tells the
// application delegate through the three notifications; the Ok button stays disabled (the window's root
// binding NextButtonEnabled "false") until the box is ticked. The main wizard's controller hosts it: every
// host call but the control hits goes there. Main thread only.

#include "appshell/HSAppDelegateBase.h"
#include "wizard/hosts/LanguageDropdown.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/host/ZinqHost.h"

#include <memory>

class HSEULAWizard : public HSLicenceWindow, public ZinqHost, public std::enable_shared_from_this<HSEULAWizard> {
public:
    static constexpr const char* kLanguageDropdownId = "LanguageSelectionDropDown";

    // None when the frame or the content does not load.
    static std::shared_ptr<HSEULAWizard> hseulawizardWithFrame(const std::string& frameURL,
                                                               const std::string& contentURL,
                                                               const std::shared_ptr<ZinqHost>& host);
    ~HSEULAWizard() override;

    const std::shared_ptr<wizard::TeskWizard>& teskWizard() const { return wizard_; }
    wizard::LanguageDropdown& languageDropdown() { return languageDropdown_; }

    // HSLicenceWindow.
    void setRootBinding(const std::string& value, const std::string& name) override;
    // Fills the drop-down with the installed languages, the given one selected; hidden when a language
    // preference is kept or only one language is installed.
    void initLanguageDropDownWithLcid(int lcid, bool doesLanguagePreferenceExist) override;
    void showWindowCentered() override;
    void invalidate() override;

    void show();
    void hide();
    // A one-shot markup sheet over this window; the callback (when given) hears the button that closed it.
    void runEasyTeskSheet(const std::string& name, std::function<void(const std::shared_ptr<ZinqElement>&)> callback);
    void notifyFinishedViewingEULA(bool accepted);
    void notifyLanguageChanged(int lcid);
    void notifyPersistLanguage(int lcid);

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
    void scheduleUpdate() override;

private:
    HSEULAWizard() = default;

    std::shared_ptr<ZinqHost> host_;
    std::shared_ptr<wizard::TeskWizard> wizard_;
    wizard::LanguageDropdown languageDropdown_;
};

// The factory the entry gives the application delegate: the licence window hosted by the wizard shell's
// controller.
std::shared_ptr<HSLicenceWindow> HSMakeLicenceWindow(const std::string& frameURL, const std::string& contentURL,
                                                     const std::shared_ptr<HSShellWizardController>& controller);
